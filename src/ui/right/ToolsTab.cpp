/*
 * Draws the tools one below another and turns clicks into event-bus messages or store calls,
 * without carrying out the tools' work itself. Edits to the fields are kept in screenshot_ and
 * video_, which go along with the request when its button is pressed and are reset after a gap in
 * the frame numbers. The status callback is read once in each draw that has a model, and what it
 * reports, not the click, decides whether the measuring and recording controls show as running.
 * Bookmark rows return what was clicked, and drawBookmarks passes it to the store once the list is
 * drawn.
 */
#include "ui/right/ToolsTab.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/kit/Internal.h"
#include "ui/kit/Widgets.h"

namespace ombrix::ui::right {
namespace {

using namespace ui::kit;

// A one-line note under a group: the outcome of the last request.
void note(const std::string& text, bool failed) {
  // No text means no item at all, so an idle tool takes up no extra height.
  if (text.empty()) return;
  Kit& kit = Kit::current();
  ImGui::PushFont(kit.font(Weight::Normal, 10));
  ImGui::PushStyleColor(ImGuiCol_Text, failed ? palette::kRed400Text : color::kTextMuted);
  // ImGui expects the wrap position in window coordinates, hence the cursor's x is added to the
  // width.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kit.availableWidth());
  // The message goes in as an argument and not as the format, so a percent sign in it is printed
  // literally.
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// Dashes along a line from a to b.
void dashedLine(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 color, float dash, float width) {
  const float length = std::hypot(b.x - a.x, b.y - a.y);
  // Two equal points have no direction; without this exit the next line would divide by zero.
  if (length <= 0) return;
  const ImVec2 d((b.x - a.x) / length, (b.y - a.y) / length);
  // Dash and gap are equally long, so each step is two dashes, and dash must be greater than zero
  // for the loop to advance. A length of 18 with a dash of 4 gives 0 to 4, 8 to 12 and 16 to 18,
  // the last cut at b.
  for (float t = 0; t < length; t += 2 * dash) {
    const float e = std::min(length, t + dash);
    dl->AddLine(ImVec2(a.x + d.x * t, a.y + d.y * t), ImVec2(a.x + d.x * e, a.y + d.y * e), color,
                width);
  }
}

// "Save Current View": full width, 36 high, dashed border, muted text and a plus icon; border
// and text in the accent colour under the pointer.
bool saveViewButton() {
  Kit& kit = Kit::current();
  const ImGuiID id = ImGui::GetID("Save Current View");
  const detail::Item item = detail::addItem(id, ImVec2(kit.availableWidth(), kit.px(36)));
  kit.focusable(id);
  if (item.hovered) kit.setCursor(Cursor::Hand);
  const bool activated = item.pressed || kit.activatedByKey(id);
  // Nothing is drawn when the button is clipped, but an activation, such as one by key, still
  // reaches the caller.
  if (!item.visible) return activated;
  const double now = kit.nowMs();
  // Text and border ease separately, each under its own sub-id, because they rest at different
  // colours and meet only in the accent.
  const ImU32 ink =
      kit.motion().tweenColor(subId(id, "ink"), item.hovered ? color::kAccent : color::kTextMuted,
                              now, duration::kTransitionMs);
  const ImU32 line =
      kit.motion().tweenColor(subId(id, "line"), item.hovered ? color::kAccent : color::kBorder,
                              now, duration::kTransitionMs);
  ImDrawList* dl = detail::drawList();
  const ImRect r = item.rect;
  const float rad = kit.px(6), w = kit.px(1), dash = kit.px(4);
  // Strokes are centred on their path, so moving it inward by half the width keeps the border
  // inside the item's rectangle.
  const float h = w / 2;
  // The four straight sides stop one corner radius short of each end; the arcs below fill those
  // places.
  dashedLine(dl, ImVec2(r.Min.x + rad, r.Min.y + h), ImVec2(r.Max.x - rad, r.Min.y + h), line, dash,
             w);
  dashedLine(dl, ImVec2(r.Min.x + rad, r.Max.y - h), ImVec2(r.Max.x - rad, r.Max.y - h), line, dash,
             w);
  dashedLine(dl, ImVec2(r.Min.x + h, r.Min.y + rad), ImVec2(r.Min.x + h, r.Max.y - rad), line, dash,
             w);
  dashedLine(dl, ImVec2(r.Max.x - h, r.Min.y + rad), ImVec2(r.Max.x - h, r.Max.y - rad), line, dash,
             w);
  // Arc centres clockwise from the top left, each with its start angle. ImGui's y axis points
  // down, so pi is left and 1.5 pi is up: the top-left quarter runs from pi to 1.5 pi.
  const float pi = IM_PI;
  const std::array<std::pair<ImVec2, float>, 4> corners = {{
      {ImVec2(r.Min.x + rad, r.Min.y + rad), pi},
      {ImVec2(r.Max.x - rad, r.Min.y + rad), 1.5f * pi},
      {ImVec2(r.Max.x - rad, r.Max.y - rad), 0},
      {ImVec2(r.Min.x + rad, r.Max.y - rad), 0.5f * pi},
  }};
  for (const auto& [c, start] : corners) {
    // The radius is reduced by the same half width as the sides, so the arcs meet the ends of the
    // straight lines. Unlike the sides, the arcs are solid.
    dl->PathArcTo(c, rad - h, start, start + pi / 2, 6);
    dl->PathStroke(line, 0, w);
  }
  ImFont* font = kit.font(Weight::Normal, 12);
  const std::string_view text = "Save Current View";
  const float iconSize = kit.px(14), gapPx = kit.px(8);
  const float textW = measure(font, text).x;
  // Icon, gap and text are centred as one block, so the text alone sits right of the middle.
  const float x = r.GetCenter().x - (iconSize + gapPx + textW) / 2;
  drawIcon(dl, kit.fonts().icons(14), ImVec2(x, r.GetCenter().y - iconSize / 2), iconSize, ink,
           kit.icon("plus"));
  textOnLine(dl, font, x + iconSize + gapPx, r.Min.y, r.GetHeight(), ink, text);
  detail::focusRingIfFocused(kit, item, rad);
  return activated;
}

// What was clicked in a row during this frame; None is the usual answer.
enum class RowAction { None, Apply, Remove };

// A small icon button of a bookmark row, drawn only while the pointer is over the row; it takes
// a click there even when the pointer came in on the same frame.
bool rowIconButton(const char* id, std::string_view icon, ImU32 hoverInk, ImU32 hoverFill,
                   ImVec2 at, bool shown) {
  Kit& kit = Kit::current();
  // A 12 px icon with 4 px of padding on each side.
  const float size = kit.px(12 + 8);
  ImGui::SetCursorScreenPos(at);
  // The click area is submitted even when the button is not shown, so its result does not depend
  // on the row's hover state; shown governs only the drawing.
  const bool pressed = ImGui::InvisibleButton(id, ImVec2(size, size));
  const bool hovered = ImGui::IsItemHovered();
  if (hovered) kit.setCursor(Cursor::Hand);
  if (!shown) return pressed;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (hovered) fillRect(dl, at, ImVec2(at.x + size, at.y + size), hoverFill, kit.px(4));
  drawIcon(dl, kit.fonts().icons(12), ImVec2(at.x + kit.px(4), at.y + kit.px(4)), kit.px(12),
           hovered ? hoverInk : color::kTextMuted, kit.icon(icon));
  return pressed;
}

RowAction bookmarkRow(const CameraBookmark& b, ImTextureID thumbnail) {
  Kit& kit = Kit::current();
  // Scopes the row's ids by the bookmark's id, because each row uses the same names "apply" and
  // "remove" for its buttons.
  ImGui::PushID(b.id.c_str());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Inside the list's own scrolling area, whose width already leaves the boxes' padding out.
  const float width = ImGui::GetContentRegionAvail().x;
  const float height = kit.px(8 + 28 + 8);
  const ImRect row(at, ImVec2(at.x + width, at.y + height));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The row is tested by position because its buttons lie on top of it. The flag keeps it hovered
  // while one of them is held down; otherwise the buttons would vanish during the press.
  const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                       row.Contains(ImGui::GetIO().MousePos);
  fillRect(dl, row.Min, row.Max, color::kBackground, kit.px(6));
  if (hovered) strokeRect(dl, row.Min, row.Max, color::kBorder, kit.px(6), kit.px(1));

  // The thumbnail box: the picture covers it (cut to the box's aspect), else a camera icon.
  const ImVec2 boxMin(at.x + kit.px(8), at.y + kit.px(8));
  const ImVec2 boxMax(boxMin.x + kit.px(40), boxMin.y + kit.px(28));
  fillRect(dl, boxMin, boxMax, color::kSurface, kit.px(4));
  if (thumbnail) {
    // Thumbnails are made at the box's aspect; AddImageRounded clips the corners.
    dl->AddImageRounded(thumbnail, boxMin, boxMax, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE,
                        kit.px(4));
  } else {
    drawIcon(dl, kit.fonts().icons(12),
             ImVec2((boxMin.x + boxMax.x) / 2 - kit.px(6), (boxMin.y + boxMax.y) / 2 - kit.px(6)),
             kit.px(12), color::kTextMuted, kit.icon("camera"));
  }

  // Buttons (only under the pointer) at the right, 4 apart.
  const float button = kit.px(20);
  const float buttonsW = 2 * button + kit.px(4);
  const float nameX = boxMax.x + kit.px(8);
  // Under the pointer the name gives way to the buttons: 2 * 20 + 4 for the pair and 8 more as a
  // gap, 52 px in all. A long name is thus cut shorter while hovered.
  const float nameMax = row.Max.x - kit.px(8) - (hovered ? buttonsW + kit.px(8) : 0);
  ImFont* font = kit.font(Weight::Normal, 12);
  // RenderTextEllipsis draws with ImGui's current font, so the font has to be pushed and not
  // passed.
  ImGui::PushFont(font);
  ImGui::RenderTextEllipsis(dl, ImVec2(nameX, row.Min.y + (height - kit.px(16)) / 2 + kit.px(1)),
                            ImVec2(nameMax, row.Max.y), nameMax, nameMax, b.name.c_str(), nullptr,
                            nullptr);
  ImGui::PopFont();

  RowAction action = RowAction::None;
  const float y = row.Min.y + (height - button) / 2;
  const float x = row.Max.x - kit.px(8) - buttonsW;
  if (rowIconButton("apply", "play", color::kAccent, withAlpha(color::kAccent, 0.2f), ImVec2(x, y),
                    hovered))
    action = RowAction::Apply;
  if (rowIconButton("remove", "trash-2", palette::kRed400Text,
                    withAlpha(palette::kRed500Text, 0.2f), ImVec2(x + button + kit.px(4), y),
                    hovered))
    action = RowAction::Remove;
  // The buttons have moved the cursor. Going back and claiming the full row makes the next row
  // start below this one.
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy(ImVec2(width, height));
  ImGui::PopID();
  return action;
}

}  // namespace

void ToolsTab::draw() {
  const int frame = ImGui::GetFrameCount();
  // The options survive a draw in the next frame or a second draw in the same one. If the last
  // draw was in frame 100, frames 100 and 101 keep them and frame 102 resets them.
  if (frame != lastFrame_ + 1 && frame != lastFrame_) {
    screenshot_ = {};
    video_ = {};
  }
  // Recorded before the check for a model, so the options are kept while the tab stays visible
  // without one.
  lastFrame_ = frame;

  Kit& kit = Kit::current();
  if (!store_.state().modelInfo) {
    emptyState("settings", "Load a model to use tools");
    return;
  }
  // Fetched once so that the controls below agree with each other for the whole frame.
  const ToolsStatus st = status ? status() : ToolsStatus{};

  // 12 px padding around the panel, 16 px between its sections.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kit.px(12));
  // The indent, the right inset and the spacing style pushed here are undone at the end of the
  // function; a new early return in between would have to undo them too. With zero item spacing
  // the vertical distances come from the explicit gap calls.
  ImGui::Indent(kit.px(12));
  kit.pushRightInset(kit.px(12));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));

  // Measurement.
  sectionTitle("Measurement");
  // ImGui takes the id from the part after ###, so the button stays the same item when its label
  // changes. The message carries the opposite of the reported state, and the label follows once
  // status reports the change.
  if (actionButton(st.measuring ? "Stop Measuring###measure" : "Measure Distance###measure",
                   "ruler", ActionVariant::Default, st.measuring))
    events_.emit("setMeasuring", !st.measuring);
  if (st.measuring) {
    gap(8);
    ImFont* font = kit.font(Weight::Normal, 10);
    const std::string_view hint = "Click two points to measure";
    const float w = measure(font, hint).x;
    // Centres the hint; when it is wider than the panel the offset is held at zero, so it does not
    // start left of the edge.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.f, (kit.availableWidth() - w) / 2));
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, color::kTextMuted);
    ImGui::TextUnformatted(hint.data(), hint.data() + hint.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
  gap(16);

  // Screenshot.
  sectionTitle("Screenshot");
  beginGroupBox("screenshot");
  {
    const float avail = kit.availableWidth();
    // Two columns 8 px apart: 208 px of width gives 100 each. The left one is narrowed by a right
    // inset of 108; the right one starts at 108 and has 100 left without an inset.
    const float half = (avail - kit.px(8)) / 2;
    const float x0 = ImGui::GetCursorPosX();
    // Each field is grouped so that SameLine treats it as a single item and puts the second column
    // level with the first one's top.
    ImGui::BeginGroup();
    kit.pushRightInset(avail - half);
    if (auto v = numberField("Width", screenshot_.width)) screenshot_.width = *v;
    kit.popRightInset();
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::SetCursorPosX(x0 + half + kit.px(8));
    ImGui::BeginGroup();
    if (auto v = numberField("Height", screenshot_.height)) screenshot_.height = *v;
    ImGui::EndGroup();
  }
  if (auto v = checkboxField("Transparent background", screenshot_.transparent))
    screenshot_.transparent = *v;
  if (actionButton("Capture", "download", ActionVariant::Primary))
    events_.emit("takeScreenshot", screenshot_);
  note(st.screenshotMessage, st.screenshotFailed);
  endGroupBox();
  gap(16);

  // Turntable Video.
  sectionTitle("Turntable Video");
  beginGroupBox("video");
  {
    const float avail = kit.availableWidth();
    // The same two-column split as for the screenshot size.
    const float half = (avail - kit.px(8)) / 2;
    const float x0 = ImGui::GetCursorPosX();
    ImGui::BeginGroup();
    kit.pushRightInset(avail - half);
    if (auto v = numberField("Duration (s)", video_.duration)) video_.duration = *v;
    kit.popRightInset();
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::SetCursorPosX(x0 + half + kit.px(8));
    ImGui::BeginGroup();
    static constexpr SelectOption kFps[] = {{"24", "24"}, {"30", "30"}, {"60", "60"}};
    // The select field works with text, so the rate is turned into a string for it and a choice
    // such as "60" is parsed back to a number.
    const std::string fps = std::to_string(video_.fps);
    if (auto v = selectField("FPS", fps, kFps)) video_.fps = parseLeadingInteger(*v);
    ImGui::EndGroup();
  }
  if (st.recording) {
    // Start and stop share the id "record", so the control keeps its identity while label, icon
    // and action change.
    if (actionButton("Stop Recording###record", "square", ActionVariant::Danger, true))
      events_.emit("stopRecording");
    // Progress: a thin bar and the frame count.
    const float w = kit.availableWidth();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // A total of zero, before the length is known, gives an empty bar instead of a division by
    // zero. Converting to float first keeps the fraction: 45 of 180 is 0.25. The clamp holds the
    // bar within its track.
    const float fraction = st.framesTotal > 0
                               ? std::clamp(float(st.framesDone) / float(st.framesTotal), 0.f, 1.f)
                               : 0.f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    fillRect(dl, at, ImVec2(at.x + w, at.y + kit.px(4)), color::kSurfaceElevated, kit.px(2));
    // Skipped at zero, where the fill would have no width.
    if (fraction > 0)
      fillRect(dl, at, ImVec2(at.x + w * fraction, at.y + kit.px(4)), color::kAccent, kit.px(2));
    ImGui::Dummy(ImVec2(w, kit.px(4)));
    note("Frame " + std::to_string(st.framesDone) + " of " + std::to_string(st.framesTotal), false);
  } else {
    if (actionButton("Start Recording###record", "video", ActionVariant::Default))
      events_.emit("startRecording", video_);
  }
  note(st.videoMessage, st.videoFailed);
  endGroupBox();
  gap(16);

  // Camera Bookmarks.
  sectionTitle("Camera Bookmarks");
  beginGroupBox("bookmarks");
  if (saveViewButton()) {
    // Numbered from the present length of the list: with three bookmarks the next is "View 4".
    const std::string name = "View " + std::to_string(store_.state().bookmarks->size() + 1);
    // Without a callback the bookmark is stored with no picture, and its row then falls back on
    // what thumbnailTexture supplies.
    store_.addBookmark(name, makeThumbnail ? makeThumbnail() : std::nullopt);
  }
  drawBookmarks();
  endGroupBox();
  gap(16);

  if (actionButton("Toggle Fullscreen", "maximize", ActionVariant::Default))
    store_.toggleFullscreen();
  gap(12);

  ImGui::PopStyleVar();
  kit.popRightInset();
  ImGui::Unindent(kit.px(12));
}

void ToolsTab::drawBookmarks() {
  // Held in a local handle taken once, so sizing and drawing use the same list.
  const Ref<std::vector<CameraBookmark>> list = store_.state().bookmarks;
  if (list->empty()) return;
  Kit& kit = Kit::current();
  const float rowH = kit.px(44), gapPx = kit.px(4);
  const float n = static_cast<float>(list->size());
  // The gaps lie between rows, one fewer than the rows, which is why an empty list leaves earlier.
  // At scale 1 two rows need 92 px and fit; three need 140, are capped at 112 and scroll.
  const float full = n * rowH + (n - 1) * gapPx;
  const float height = std::min(full, kit.px(112));
  ImGui::BeginChild("bookmarkList", ImVec2(kit.availableWidth(), height), false,
                    ImGuiWindowFlags_NoBackground);
  // Replaces the zero spacing set by draw, so ImGui itself puts the 4 px between rows that the
  // height above counts on.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, gapPx));
  // Clicks are noted as copies of the id and carried out after the loop, so the store is not asked
  // to change the bookmarks while they are being walked.
  std::optional<std::string> apply, remove;
  for (const CameraBookmark& b : *list) {
    const RowAction a = bookmarkRow(b, thumbnailTexture ? thumbnailTexture(b) : ImTextureID{});
    if (a == RowAction::Apply) apply = b.id;
    if (a == RowAction::Remove) remove = b.id;
  }
  ImGui::PopStyleVar();
  // ImGui requires EndChild whatever BeginChild returned, so the list has no early exit between
  // the two.
  ImGui::EndChild();
  if (apply) store_.applyBookmark(*apply);
  if (remove) store_.removeBookmark(*remove);
}

}  // namespace ombrix::ui::right
