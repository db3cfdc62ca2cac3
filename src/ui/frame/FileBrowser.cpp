/*
 * Runs a modal file dialog drawn anew each frame over the whole display. Opening it builds a model
 * of folder, selection and outcome; each draw polls that model, hands it the queued key presses,
 * then draws path row, places, list and footer, whose clicks and edits go back to the model.
 * Presses wait in a shared queue, and whoever acts on one removes it, so the text fields and the
 * list do not both react. The outcome is read last: draw returns nothing while browsing, an empty
 * list after a cancel, and otherwise the chosen paths, after which the model is gone until the
 * next open.
 */
#include "ui/frame/FileBrowser.h"

#include <imgui.h>
#include <imgui_internal.h>
// (after imgui.h, which it needs)
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/kit/Widgets.h"

namespace ombrix::ui::frame {
namespace {

using namespace ui::kit;

// Logical pixels.
constexpr float kCardWidth = 760, kCardHeight = 540;
constexpr float kMargin = 16;  // around the card, inside the window
constexpr float kPad = 16;
constexpr float kHeaderHeight = 48;
constexpr float kFieldHeight = 32;
// The list depends on all rows having exactly this height: the clipper, the scrolling to the
// cursor and the page size for Page Up and Page Down are computed from it.
constexpr float kRowHeight = 28;
constexpr float kPlacesWidth = 176;
constexpr float kColumnsHeight = 24;
constexpr float kNoticeHeight = 24;
// Holds a 14 px gap, 18 px for the caption and a 32 px field, which leaves 20 px below.
constexpr float kFooterHeight = 84;

// A key that the platform layer has not mapped has a negative index and counts as not pressed.
bool imguiKeyPressed(ImGuiKey key, bool repeat = true) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, repeat);
}

// The text field's first frame with the keyboard puts the caret after the text (a path typed
// over the list goes on where it began), instead of selecting it all.
int caretToEnd(ImGuiInputTextCallbackData* data) {
  auto* pending = static_cast<bool*>(data->UserData);
  // The callback runs on every frame of an edit, so the flag is cleared after the first move;
  // otherwise the caret would jump back to the end whenever the user moved it.
  if (pending && *pending) {
    data->CursorPos = data->BufTextLen;
    data->SelectionStart = data->SelectionEnd = data->CursorPos;
    *pending = false;
  }
  return 0;
}

std::string filterLabel(const FileFilter& f) {
  if (f.endings.empty()) return f.name;
  std::string patterns;
  for (const auto& e : f.endings) patterns += (patterns.empty() ? "*" : " *") + e;
  return f.name + " (" + patterns + ")";
}

// A 10 px upper-case caption on a 14 px line.
void caption(Kit& kit, ImDrawList* dl, float x, float y, std::string_view text) {
  std::string upper(text);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // the bytes of non-ASCII text can be.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  textOnLine(dl, kit.font(Weight::Medium, 10, Spacing::Wide), x, y, kit.px(14), color::kTextMuted,
             upper);
}

}  // namespace

// Removes the first queued press of this key and tells whether there was one. A second call in the
// same frame succeeds only if the key was queued twice.
bool FileBrowser::takeKey(BrowserKey key) {
  for (auto it = keys_.begin(); it != keys_.end(); ++it)
    if (it->key == key) {
      keys_.erase(it);
      return true;
    }
  return false;
}

// Starts a fresh session and replaces one that is still open. Presses queued earlier are dropped,
// so that the key that opened the browser cannot act in it.
void FileBrowser::open(Request request) {
  keys_.clear();
  model_ = std::make_unique<FileBrowserModel>(request.mode, std::move(request.filters),
                                              std::move(request.lister), request.background);
  title_ = std::move(request.title);
  recent_ = std::move(request.recentFolders);
  // An unset or empty HOME falls back to the root, which also becomes the starting folder when the
  // request names none.
  const char* home = std::getenv("HOME");
  home_ = home && *home ? home : "/";
  model_->setName(request.suggestedName);
  nameText_ = request.suggestedName;
  model_->go(request.folder.empty() ? std::filesystem::path(home_) : request.folder);
  pathKept_ = focusPath_ = pathPending_ = pathActive_ = false;
  // A save starts in its name field; an open in the list, whose keys act at once.
  focusName_ = request.mode == BrowserMode::Save;
  // The largest value stands for no listing shown yet, so the first frame treats the model's
  // listing as new.
  shownGeneration_ = ~std::uint64_t{0};
  firstFrame_ = true;
}

// Returns true in the frame Enter ends the edit, and reports through activeOut whether the field
// has the keyboard. The caller must place the cursor first; width is in physical pixels, unlike
// the constants above.
bool FileBrowser::textField(const char* id, std::string& text, float width, bool takeFocus,
                            const char* hint, bool* activeOut) {
  Kit& kit = Kit::current();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImRect box(pos, ImVec2(pos.x + width, pos.y + kit.px(kFieldHeight)));
  ImFont* font = kit.font(Weight::Normal, 12);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(color::kTextPrimary));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, ImGui::ColorConvertU32ToFloat4(color::kTextMuted));
  // Half of what the font leaves of the field's height goes above the text and half below: a 12 px
  // font in 32 px gets 10 px on each side.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(kit.px(8), (kit.px(kFieldHeight) - font->FontSize) / 2));
  ImGui::PushFont(font);
  // The frame's border depends on whether the field is active, which is known only after the input
  // has run. The text therefore goes to channel 1 and the frame to channel 0, and the merge puts
  // the frame underneath.
  ImDrawListSplitter splitter;
  splitter.Split(dl, 2);
  splitter.SetCurrentChannel(dl, 1);
  ImGui::SetNextItemWidth(width);
  // Static because the focus request takes effect in a later frame than the call, and the callback
  // must still find the flag set then.
  static bool caretPending = false;
  if (takeFocus) {
    ImGui::SetKeyboardFocusHere();
    caretPending = true;
  }
  const bool entered = ImGui::InputTextWithHint(
      id, hint, &text, ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways,
      caretToEnd, &caretPending);
  const bool active = ImGui::IsItemActive();
  if (activeOut) *activeOut = active;
  splitter.SetCurrentChannel(dl, 0);
  const ImU32 border =
      kit.motion().tweenColor(ImGui::GetID("##border"), active ? color::kAccent : color::kBorder,
                              kit.nowMs(), duration::kTransitionMs);
  fillRect(dl, box.Min, box.Max, color::kBackground, kit.px(radius::k6));
  strokeRect(dl, box.Min, box.Max, border, kit.px(radius::k6), kit.px(1));
  splitter.Merge(dl);
  ImGui::PopFont();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);
  return entered;
}

// Must be called once per frame while the browser is open. A cancel is told apart from browsing by
// the optional: it holds an empty vector, not nothing.
std::optional<std::vector<std::filesystem::path>> FileBrowser::draw() {
  if (!model_) return std::nullopt;
  Kit& kit = Kit::current();
  const ImGuiIO& io = ImGui::GetIO();
  // Uses the state the fields left in the last frame, since the keys are handled before the fields
  // are drawn again.
  textActive_ = pathActive_ || nameActive_;
  FileBrowserModel& model = *model_;
  model.poll();
  // A new listing ends the keeping of typed text, and the next line then shows the model's folder.
  // Text being edited is never overwritten here.
  if (model.listingGeneration() != shownGeneration_ && !focusPath_) pathKept_ = false;
  if (!pathKept_ && !pathActive_) pathText_ = model.folder().string();

  // The window spans the display, not just the card, so clicks on the dimmed area land here and do
  // not reach the interface behind.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  if (firstFrame_) ImGui::SetNextWindowFocus();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##fileBrowser", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse);
  // Both values are read by Begin, so they are popped at once and do not leak into the child
  // window and pop-ups below.
  ImGui::PopStyleVar(2);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (firstFrame_) kit.focus(0, false);  // keys to the list, not to a control behind
  firstFrame_ = false;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 display = io.DisplaySize;
  dl->AddRectFilled(ImVec2(0, 0), display, withAlpha(color::kBlack, 0.6f));
  // The card shrinks to keep its margin in a small window: at scale 1 a display 500 px wide gives
  // a card of 468 px, which is also too narrow for the places column.
  const float cardW = std::min(kit.px(kCardWidth), display.x - 2 * kit.px(kMargin));
  const float cardH = std::min(kit.px(kCardHeight), display.y - 2 * kit.px(kMargin));
  // Rounded to whole pixels so that the one-pixel borders stay sharp.
  const ImVec2 min(std::round((display.x - cardW) / 2), std::round((display.y - cardH) / 2));
  const ImVec2 max(min.x + cardW, min.y + cardH);
  const float radius = kit.px(radius::k12);
  drawShadow(dl, min, max, radius, shadow::kPopup, kit.scale());
  drawShadow(dl, min, max, radius, shadow::kLarge, kit.scale());
  fillRect(dl, min, max, color::kSurface, radius);
  strokeRect(dl, min, max, color::kBorder, radius, kit.px(1));

  // Runs before any content is drawn, so a moved cursor or a changed name shows in this same
  // frame. It needs the window begun above, because it computes an ID in it.
  handleKeys();

  // Header: icon, title, close.
  const float pad = kit.px(kPad);
  const float headerH = kit.px(kHeaderHeight);
  drawIcon(dl, kit.fonts().icons(16), ImVec2(min.x + pad, min.y + (headerH - kit.px(16)) / 2),
           kit.px(16), color::kAccent,
           kit.icon(model.mode() == BrowserMode::Save ? "download" : "folder-open"));
  textOnLine(dl, kit.font(Weight::Semibold, 14), min.x + pad + kit.px(16 + 10), min.y, headerH,
             color::kTextPrimary, title_);
  ImGui::SetCursorScreenPos(ImVec2(max.x - kit.px(12 + 32), min.y + (headerH - kit.px(32)) / 2));
  if (button("##close", {.variant = ButtonVariant::Ghost, .size = ButtonSize::IconSm, .icon = "x"}))
    model.cancel();
  dl->AddRectFilled(ImVec2(min.x, min.y + headerH - kit.px(1)), ImVec2(max.x, min.y + headerH),
                    color::kBorder);

  const float pathTop = min.y + headerH + kit.px(12);
  drawPathRow(min.x + pad, pathTop, cardW - 2 * pad);

  // At scale 1 the body of a full-size card starts 104 px below its top (48 + 12 + 32 + 12) and
  // ends at 432 (540 - 84 - 24), which leaves 328 px.
  const float bodyTop = pathTop + kit.px(kFieldHeight + 12);
  const float footerTop = max.y - kit.px(kFooterHeight);
  const float bodyBottom = footerTop - kit.px(kNoticeHeight);
  float listLeft = min.x + pad;
  // The places column goes when the card is too narrow for it and a useful list.
  if (cardW >= kit.px(560)) {
    drawPlaces(ImVec2(listLeft, bodyTop), ImVec2(listLeft + kit.px(kPlacesWidth), bodyBottom));
    listLeft += kit.px(kPlacesWidth + 12);
  }
  drawRows(ImVec2(listLeft, bodyTop), ImVec2(max.x - pad, bodyBottom));

  // The notice line: what went wrong, or the question before replacing a file.
  const float noticeTop = bodyBottom + kit.px(4);
  std::string notice = model.notice();
  ImU32 noticeInk = palette::kRed400Text;
  const char* noticeIcon = "circle-alert";
  // The question takes the place of any notice, as the line has room for one message.
  if (model.replaceQuestion()) {
    notice = "\xe2\x80\x9c" + model.replaceQuestion()->filename().string() +
             "\xe2\x80\x9d already exists. Replace it?";
    noticeInk = color::kWarning;
    noticeIcon = "triangle-alert";
  }
  if (!notice.empty()) {
    drawIcon(dl, kit.fonts().icons(14), ImVec2(min.x + pad, noticeTop + kit.px(3)), kit.px(14),
             noticeInk, kit.icon(noticeIcon));
    ImFont* font = kit.font(Weight::Normal, 12);
    const float x = min.x + pad + kit.px(14 + 8);
    textOnLine(dl, font, x, noticeTop, kit.px(20), noticeInk,
               fitText(font, notice, max.x - pad - x));
  }

  dl->AddRectFilled(ImVec2(min.x, footerTop), ImVec2(max.x, footerTop + kit.px(1)), color::kBorder);
  drawFooter(min.x + pad, footerTop + kit.px(14), cardW - 2 * pad);

  // Modal: above the frame and its overlays (which restack themselves as they are drawn), its
  // list above it and its own drop-down above both.
  ImGui::BringWindowToDisplayFront(window);
  // The order of these calls is the stacking order: each window raised goes above those raised
  // before it.
  if (rowsWindow_) ImGui::BringWindowToDisplayFront(rowsWindow_);
  for (const ImGuiPopupData& popup : GImGui->OpenPopupStack)
    if (popup.Window) ImGui::BringWindowToDisplayFront(popup.Window);
  ImGui::End();

  // Recorded only after the rows are drawn, because they compare it with the model's value to
  // decide whether to scroll back to the top.
  shownGeneration_ = model.listingGeneration();
  // Presses that nobody took are dropped, so they cannot act in a later frame on a different
  // state.
  keys_.clear();
  if (model.outcome() == FileBrowserModel::Outcome::Browsing) return std::nullopt;
  // The paths are copied out before the model is destroyed. The local reference to the model must
  // not be used after the reset.
  std::vector<std::filesystem::path> chosen = model.outcome() == FileBrowserModel::Outcome::Chosen
                                                  ? model.chosen()
                                                  : std::vector<std::filesystem::path>{};
  model_.reset();
  return chosen;
}

void FileBrowser::drawPathRow(float left, float top, float width) {
  Kit& kit = Kit::current();
  FileBrowserModel& model = *model_;
  ImGui::SetCursorScreenPos(ImVec2(left, top));
  // The root has no parent, so the button is disabled there.
  const bool atRoot = model.folder() == model.folder().root_path();
  if (button("##up", {.variant = ButtonVariant::Outline,
                      .size = ButtonSize::IconSm,
                      .icon = "arrow-up",
                      .disabled = atRoot}))
    model.up();
  tooltip("Up one folder (Backspace)", Side::Bottom);
  const float fieldLeft = left + kit.px(32 + 8);
  ImGui::SetCursorScreenPos(ImVec2(fieldLeft, top));
  // The focus request is used up here, so the field asks for the keyboard once and the user can
  // leave it afterwards.
  const bool take = std::exchange(focusPath_, false);
  // Remembered before the field is drawn, because the call overwrites it. An Enter from the queue
  // counts only for a field that was already being edited.
  const bool wasActive = pathActive_;
  bool entered =
      textField("##path", pathText_, left + width - fieldLeft, take, "Type a path", &pathActive_);
  // Enter from the window's key events, when ImGui's key state missed it.
  if (entered) {
    // ImGui has reported this Enter already; the queued copy is removed so that it is not acted on
    // a second time in this frame.
    takeKey(BrowserKey::Enter);
  } else if (wasActive && takeKey(BrowserKey::Enter)) {
    entered = true;
    ImGui::ClearActiveID();
    pathActive_ = false;
  }
  if (entered) {
    model.typePath(pathText_);
    // A path that led nowhere stays to be corrected; anywhere else the field shows the folder.
    pathKept_ = !model.notice().empty();
  }
  // Once the field has the keyboard it receives letters itself, and the key handler stops
  // collecting them.
  if (pathActive_) pathPending_ = false;
  // The path was already entered while the field still waited for the keyboard. If the field
  // becomes active in this frame after all, the edit is ended at once.
  if (std::exchange(dropPathFocus_, false) && pathActive_) {
    ImGui::ClearActiveID();
    pathActive_ = false;
  }
}

void FileBrowser::drawPlaces(ImVec2 min, ImVec2 max) {
  Kit& kit = Kit::current();
  FileBrowserModel& model = *model_;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float rowH = kit.px(kRowHeight);
  float y = min.y;
  // The chosen folder is only noted while the rows are drawn and applied at the end, so all rows
  // compare themselves with the same current folder.
  std::optional<std::string> goTo;
  auto place = [&](const std::string& path, std::string_view label, const char* icon) {
    // Entries that do not fit are left out whole; the column does not scroll.
    if (y + rowH > max.y) return;
    const ImRect rect(ImVec2(min.x, y), ImVec2(max.x, y + rowH));
    ImGui::SetCursorScreenPos(rect.Min);
    ImGui::PushID(path.c_str());
    const ImGuiID id = ImGui::GetID("place");
    ImGui::ItemSize(rect);
    ImGui::ItemAdd(rect, id);
    bool hovered = false, held = false;
    if (ImGui::ButtonBehavior(rect, id, &hovered, &held)) goTo = path;
    ImGui::PopID();
    if (hovered) kit.setCursor(Cursor::Hand);
    const bool current = model.folder() == std::filesystem::path(path);
    // The resting fill is the hover colour with zero alpha, so the fade changes only the opacity
    // and not the hue.
    const ImU32 fill = kit.motion().tweenColor(subId(id, "fill"),
                                               current   ? withAlpha(color::kAccent, 0.2f)
                                               : hovered ? color::kSurfaceHover
                                                         : withAlpha(color::kSurfaceHover, 0),
                                               kit.nowMs(), duration::kTransitionMs);
    fillRect(dl, rect.Min, rect.Max, fill, kit.px(radius::k6));
    drawIcon(dl, kit.fonts().icons(14), ImVec2(rect.Min.x + kit.px(8), y + kit.px(7)), kit.px(14),
             current ? color::kAccent : color::kTextMuted, kit.icon(icon));
    ImFont* font = kit.font(Weight::Normal, 12);
    const float x = rect.Min.x + kit.px(8 + 14 + 8);
    textOnLine(dl, font, x, y, rowH, current ? color::kTextPrimary : color::kTextSecondary,
               fitText(font, label, rect.Max.x - kit.px(8) - x));
    ImGui::SetCursorScreenPos(rect.Min);
    ImGui::Dummy(rect.GetSize());
    // No tooltip when the label is already the full path, which would only repeat it.
    if (label != path) tooltip(path, Side::Right);
    y += rowH + kit.px(2);
  };
  caption(kit, dl, min.x + kit.px(8), y, "Places");
  y += kit.px(14 + 8);
  place(home_, "Home", "house");
  // Skipped when home is the root itself, which would otherwise be listed twice.
  if (home_ != "/") place("/", "Computer", "hard-drive");
  if (!recent_.empty()) {
    y += kit.px(12);
    if (y + kit.px(22) < max.y) caption(kit, dl, min.x + kit.px(8), y, "Recent");
    y += kit.px(14 + 8);
    for (const std::string& folder : recent_) {
      // The last component is empty for the root and for a path ending in a slash; the whole path
      // is the label then.
      const std::string name = std::filesystem::path(folder).filename().string();
      place(folder, name.empty() ? folder : name, "folder-clock");
    }
  }
  if (goTo) model.go(*goTo);
}

// Draws the list's frame and captions, then the rows in a scrolling child window. The click found
// among the rows is passed to the model only after the child has ended.
void FileBrowser::drawRows(ImVec2 min, ImVec2 max) {
  Kit& kit = Kit::current();
  FileBrowserModel& model = *model_;
  const ImGuiIO& io = ImGui::GetIO();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float r = kit.px(radius::k8);
  fillRect(dl, min, max, color::kBackground, r);
  strokeRect(dl, min, max, color::kBorder, r, kit.px(1));
  // Column captions.
  const float inner = kit.px(12);
  caption(kit, dl, min.x + inner + kit.px(14 + 10), min.y + kit.px(5), "Name");
  ImFont* tabular = kit.font(Weight::Normal, 12, Spacing::Normal, Face::SansTabular);
  const float sizeRight = max.x - inner - kit.px(8);  // the scroll bar's room
  // Measured in capitals because the caption is drawn in capitals; with "Size" the right edge
  // would be off.
  caption(kit, dl, sizeRight - measure(kit.font(Weight::Medium, 10, Spacing::Wide), "SIZE").x,
          min.y + kit.px(5), "Size");
  dl->AddRectFilled(ImVec2(min.x, min.y + kit.px(kColumnsHeight)),
                    ImVec2(max.x, min.y + kit.px(kColumnsHeight + 1)), color::kBorder);

  const ImVec2 listMin(min.x + kit.px(1), min.y + kit.px(kColumnsHeight + 1));
  const ImVec2 listSize(max.x - min.x - kit.px(2), max.y - listMin.y - kit.px(1));
  // Kept for the key handler, which works out the rows per page from it in the next frame.
  rowsHeight_ = listSize.y;
  ImGui::SetCursorScreenPos(listMin);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // Without spacing the rows follow each other at exactly the row height, as the clipper and the
  // scroll arithmetic assume.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  ImGui::BeginChild("##rows", listSize, false, ImGuiWindowFlags_NoNav);
  rowsWindow_ = ImGui::GetCurrentWindow();
  const float rowH = kit.px(kRowHeight);
  if (model.listingGeneration() != shownGeneration_) ImGui::SetScrollY(0);
  // The flag is taken first, so it is used up even when there is no cursor. Scrolling only after a
  // move leaves the wheel free to take the cursor out of view.
  if (model.takeCursorMoved() && model.cursor()) {
    const float y = rowH * static_cast<float>(*model.cursor());
    const float view = ImGui::GetWindowHeight();
    if (y < ImGui::GetScrollY()) ImGui::SetScrollY(y);
    // Brings the row's lower edge to the bottom of the view. With 28 px rows and a view of 302 px,
    // row 20 starts at 560 and needs a scroll of 560 + 28 - 302 = 286.
    if (y + rowH > ImGui::GetScrollY() + view) ImGui::SetScrollY(y + rowH - view);
  }

  ImDrawList* rows = ImGui::GetWindowDrawList();
  const float width = ImGui::GetContentRegionAvail().x;
  // Acting inside the loop could change the rows while they are being read, so the loop only
  // records what was pressed and where.
  enum class Act { None, Click, Open };
  Act act = Act::None;
  std::size_t actRow = 0;
  ImGuiListClipper clipper;
  // Only the rows in view are built, which keeps a folder with thousands of entries cheap to draw.
  clipper.Begin(static_cast<int>(model.rowCount()), rowH);
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const auto index = static_cast<std::size_t>(i);
      const FolderEntry& entry = model.row(index);
      const ImVec2 pos = ImGui::GetCursorScreenPos();
      const ImRect rect(pos, ImVec2(pos.x + width, pos.y + rowH));
      ImGui::PushID(i);
      const ImGuiID id = ImGui::GetID("row");
      ImGui::ItemSize(rect);
      ImGui::ItemAdd(rect, id);
      bool hovered = false, held = false;
      // Taken on the press, so that the second press of a double click is seen in its frame.
      const bool pressed =
          ImGui::ButtonBehavior(rect, id, &hovered, &held, ImGuiButtonFlags_PressedOnClick);
      ImGui::PopID();
      // A double click overrides a plain click, since its second press also counts as pressed.
      if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        act = Act::Open;
        actRow = index;
      } else if (pressed && act == Act::None) {
        act = Act::Click;
        actRow = index;
      }
      const bool selected = model.selected(index);
      const ImU32 fill = selected  ? withAlpha(color::kAccent, 0.2f)
                         : hovered ? color::kSurfaceHover
                                   : withAlpha(color::kSurfaceHover, 0);
      rows->AddRectFilled(rect.Min, rect.Max, fill);
      // When several files can be chosen the cursor may stand on a row that is not selected, so it
      // gets its own outline. An empty cursor equals no index.
      if (model.cursor() == index && model.mode() == BrowserMode::OpenMany)
        strokeRect(rows, rect.Min, rect.Max, color::kAccentBorder, 0, kit.px(1));
      float x = rect.Min.x + inner;
      drawIcon(rows, kit.fonts().icons(14), ImVec2(x, pos.y + (rowH - kit.px(14)) / 2), kit.px(14),
               entry.folder ? color::kAccentHover : color::kTextMuted,
               kit.icon(entry.folder ? "folder" : "file"));
      x += kit.px(14 + 10);
      float right = rect.Max.x - inner;
      // Folders have no size, so their names may use the full width; a file's name stops 88 px
      // short of the right edge. A file whose size is unknown shows a dash.
      if (!entry.folder) {
        const std::string size = entry.size ? formatFileSize(*entry.size) : "\xe2\x80\x94";
        const float w = measure(tabular, size).x;
        textOnLine(rows, tabular, right - w, pos.y, rowH, color::kTextMuted, size);
        right -= kit.px(88);
      }
      ImFont* font = kit.font(entry.folder ? Weight::Medium : Weight::Normal, 12);
      textOnLine(rows, font, x, pos.y, rowH,
                 selected       ? color::kTextPrimary
                 : entry.folder ? color::kTextPrimary
                                : color::kTextSecondary,
                 fitText(font, entry.name, right - x));
    }
  }
  clipper.End();
  if (model.rowCount() == 0) {
    // Centres a block taken as 160 px high; in a shorter list the offset would be negative and is
    // held at zero.
    ImGui::SetCursorPosY(std::max(0.0f, (listSize.y - kit.px(160)) / 2));
    if (!model.folderError().empty())
      emptyState("triangle-alert", model.folderError());
    else if (model.listing())
      emptyState("loader-circle", "Reading the folder…");
    else
      emptyState("folder-open", "Nothing to show here",
                 model.filters()[model.filter()].endings.empty() ? "" : "No files of this type");
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  // A click in the list gives it the keys.
  const ImGuiID listFocus = ImGui::GetID("##rowsFocus");
  // This ID is made in the browser's window, after the child has ended. The key handler computes
  // it in the same window; made inside the child it would differ and the list would lose its keys.
  kit.focusable(listFocus);
  if (act != Act::None) kit.focus(listFocus, false);
  if (act == Act::Open) {
    model.activate(actRow);
  } else if (act == Act::Click) {
    model.click(actRow, io.KeyCtrl, io.KeyShift);
    // In a save, clicking a file offers its name in the name field; clicking a folder leaves the
    // typed name alone.
    if (model.mode() == BrowserMode::Save && !model.row(actRow).folder) nameText_ = model.name();
  }
}

void FileBrowser::drawFooter(float left, float top, float width) {
  Kit& kit = Kit::current();
  FileBrowserModel& model = *model_;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const bool saving = model.mode() == BrowserMode::Save;
  float x = left;
  const float right = left + width;
  const float fieldTop = top;

  // Buttons at the right.
  const bool asking = model.replaceQuestion().has_value();
  const char* accept = asking ? "Replace" : saving ? "Save" : "Open";
  const float acceptW = kit.px(asking ? 96 : 88), cancelW = kit.px(88);
  const float buttonsTop = fieldTop + kit.px(18);
  ImGui::SetCursorScreenPos(ImVec2(right - acceptW - kit.px(8) - cancelW, buttonsTop));
  if (button("Cancel##browser", {.variant = ButtonVariant::Secondary,
                                 .size = ButtonSize::Sm,
                                 .width = cancelW / kit.scale()})) {
    if (asking)
      model.answerReplace(false);
    else
      model.cancel();
  }
  ImGui::SetCursorScreenPos(ImVec2(right - acceptW, buttonsTop));
  if (button(std::string(accept) + "##accept",
             {.variant = asking ? ButtonVariant::Destructive : ButtonVariant::Default,
              .size = ButtonSize::Sm,
              .width = acceptW / kit.scale()})) {
    if (asking) {
      model.answerReplace(true);
    } else {
      // The field edits its own text, so the model learns the typed name only here and must have
      // it before accepting.
      if (saving) model.setName(nameText_);
      model.accept();
    }
  }
  const float fieldsRight = right - acceptW - cancelW - kit.px(8 + 24);

  // The name (a save), then the filter.
  if (saving) {
    // At scale 1 with a 728 px footer the fields get 520 px: 55 percent would be 286, so the name
    // takes its limit of 260 and the filter the remaining 248 after a 12 px gap.
    const float w = std::min(kit.px(260), (fieldsRight - x) * 0.55f);
    caption(kit, dl, x, fieldTop, "File name");
    ImGui::SetCursorScreenPos(ImVec2(x, fieldTop + kit.px(18)));
    const bool take = std::exchange(focusName_, false);
    const bool wasActive = nameActive_;
    bool entered = textField("##name", nameText_, w, take, "Name of the file", &nameActive_);
    if (entered) {
      takeKey(BrowserKey::Enter);
    } else if (wasActive && takeKey(BrowserKey::Enter)) {
      entered = true;
      ImGui::ClearActiveID();
      nameActive_ = false;
    }
    if (entered) {
      model.setName(nameText_);
      model.accept();
      // Read back so that the field shows the name the model now holds.
      nameText_ = model.name();
    }
    x += w + kit.px(12);
  }
  const auto& filters = model.filters();
  std::vector<std::string> labels, values;
  for (std::size_t i = 0; i < filters.size(); ++i) {
    labels.push_back(filterLabel(filters[i]));
    // Each option's value is the filter's index as text, which is turned back into a number when
    // one is chosen.
    values.push_back(std::to_string(i));
  }
  std::vector<SelectOption> options;
  for (std::size_t i = 0; i < filters.size(); ++i) options.push_back({values[i], labels[i]});
  const float w = std::max(kit.px(120), fieldsRight - x);
  ImGui::SetCursorScreenPos(ImVec2(x, fieldTop));
  ImGui::BeginGroup();
  // The select field fills the width available to it, so the surplus on the right is taken away to
  // leave it w pixels wide.
  kit.pushRightInset(std::max(0.0f, ImGui::GetContentRegionAvail().x - w));
  if (auto chosen = selectField("File type", values[model.filter()], std::span(options)))
    model.setFilter(static_cast<std::size_t>(std::atoi(chosen->c_str())));
  kit.popRightInset();
  ImGui::EndGroup();
}

// Hands the frame's input to the first taker in a fixed order: a field being edited, a path still
// waiting for its field, Escape, a focused control, the replace question, then the list.
void FileBrowser::handleKeys() {
  FileBrowserModel& model = *model_;
  Kit& kit = Kit::current();
  // A text field has the keys while it edits (its Enter is read where it is drawn); Escape
  // ends the edit.
  if (textActive_) {
    if (takeKey(BrowserKey::Escape)) ImGui::ClearActiveID();
    return;
  }
  ImGuiIO& io = ImGui::GetIO();
  // Letters typed before the path field has the keyboard belong to the path. They are taken
  // off the queue, so that the field does not see them again as it starts editing.
  if (pathPending_) {
    for (ImWchar c : io.InputQueueCharacters)
      if (c >= 0x20 && c < 0x7f) pathText_.push_back(static_cast<char>(c));
    io.InputQueueCharacters.resize(0);
    // Enter before the field has the keyboard ends the path all the same.
    if (takeKey(BrowserKey::Enter)) {
      model.typePath(pathText_);
      pathKept_ = !model.notice().empty();
      // The path is finished, so nothing more is collected for it and the focus request is
      // withdrawn; the flag below deals with a request that ImGui has already accepted.
      pathPending_ = focusPath_ = false;
      dropPathFocus_ = true;
      return;
    }
  }
  if (takeKey(BrowserKey::Escape)) {
    model.key(BrowserKey::Escape);
    return;
  }
  // A focused button or drop-down takes its own keys.
  if (kit.focusedId() != 0 && kit.focusedId() != ImGui::GetID("##rowsFocus")) return;
  // While the question stands only Enter, here meaning yes, and the Escape handled above have an
  // effect; other keys must not move the list beneath it.
  if (model.replaceQuestion()) {
    if (takeKey(BrowserKey::Enter)) model.answerReplace(true);
    return;
  }
  // At least one row, even before the list has been measured. A height of 302 px with 28 px rows
  // gives a page of 10.
  const std::size_t page =
      static_cast<std::size_t>(std::max(1.0f, std::floor(rowsHeight_ / kit.px(kRowHeight))));
  // In a save without a cursor Enter means the typed name, so the model gets it first. Afterwards
  // the field follows the model, whose name the key may have changed.
  auto press = [&](BrowserKey key, bool shift) {
    if (key == BrowserKey::Enter && model.mode() == BrowserMode::Save && !model.cursor())
      model.setName(nameText_);
    model.key(key, shift, page);
    if (model.mode() == BrowserMode::Save) nameText_ = model.name();
  };
  // The presses are moved to a local list, which is checked again below; the clear gives the
  // moved-from queue a definite empty state.
  const std::vector<Press> pressed = std::move(keys_);
  keys_.clear();
  for (const Press& p : pressed) {
    press(p.key, p.shift);
    // Once the browser is finished, the remaining presses must not act on the model.
    if (model.outcome() != FileBrowserModel::Outcome::Browsing) return;
  }
  const struct {
    ImGuiKey key;
    BrowserKey browserKey;
  } paging[] = {{ImGuiKey_PageUp, BrowserKey::PageUp},
                {ImGuiKey_PageDown, BrowserKey::PageDown},
                {ImGuiKey_Home, BrowserKey::Home},
                {ImGuiKey_End, BrowserKey::End}};
  for (const auto& k : paging)
    if (imguiKeyPressed(k.key)) press(k.browserKey, io.KeyShift);
  // Characters that arrive together with queued keys are not taken as typing in the list.
  if (!pressed.empty()) return;
  std::string typed;
  for (ImWchar c : io.InputQueueCharacters)
    if (c >= 0x20 && c < 0x7f) typed.push_back(static_cast<char>(c));
  // With Ctrl or Alt held, letters belong to a shortcut and not to a name.
  if (typed.empty() || io.KeyCtrl || io.KeyAlt) return;
  // A path typed over the list goes to the path field, which takes the rest of it.
  if (typed[0] == '/' || typed[0] == '~') {
    // The letters typed so far start the path, and the kept flag stops the next frame from
    // overwriting them with the folder. Until the field has the keyboard, the pending flag sends
    // further letters the same way.
    pathText_ = typed;
    pathKept_ = true;
    focusPath_ = true;
    pathPending_ = true;
    io.InputQueueCharacters.resize(0);
  } else {
    // Other letters search the list by name; the time is passed along with them.
    model.typeAhead(typed, kit.nowMs());
    if (model.mode() == BrowserMode::Save) nameText_ = model.name();
  }
}

}  // namespace ombrix::ui::frame
