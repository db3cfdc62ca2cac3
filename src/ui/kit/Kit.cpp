#include "ui/kit/Kit.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cassert>

namespace ombrix::ui::kit {
namespace {

thread_local Kit* gCurrent = nullptr;

bool keyPressed(ImGuiKey key) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, false);
}

template <typename Map>
void sweep(Map& map) {
  std::erase_if(map, [](const auto& e) { return !e.second.used; });
  for (auto& e : map) e.second.used = false;
}

}  // namespace

Kit::Kit(const FontSet& fonts, const Clock& clock, CursorSink* cursors)
    : fonts_(fonts),
      clock_(clock),
      cursors_(cursors),
      scale_(static_cast<float>(fonts.scale())),
      previous_(gCurrent) {
  gCurrent = this;
}

Kit::~Kit() {
  if (gCurrent == this) gCurrent = previous_;
}

Kit* Kit::currentOrNull() {
  return gCurrent;
}

Kit& Kit::current() {
  assert(gCurrent && "no kit::Kit for this thread");
  return *gCurrent;
}

void Kit::beginFrame() {
  gCurrent = this;
  lastOrder_ = std::move(order_);
  order_.clear();
  lastTabbable_ = std::move(tabbable_);
  tabbable_.clear();
  claimedClick_ = false;
  lettersFor_ = 0;
  insets_.clear();
  previewCountdown_ = 0;
  previewFocusId_ = 0;
  lastItem_ = 0;
  cursor_ = Cursor::Default;
  // A focused control that was not drawn last frame has gone: so has the focus.
  if (focused_ && std::find(lastOrder_.begin(), lastOrder_.end(), focused_) == lastOrder_.end())
    focused_ = 0;

  // Tab and Shift+Tab move through last frame's controls; ImGui never sees the key, so its
  // own tab stops stay out of the way.
  ImGuiIO& io = ImGui::GetIO();
  const int tab = io.KeyMap[ImGuiKey_Tab];
  if (tab < 0 || tab >= IM_ARRAYSIZE(io.KeysDown)) return;
  const bool down = io.KeysDown[tab];
  const auto n = static_cast<long>(lastOrder_.size());
  if (down && !tabWasDown_ && n > 0) {
    const auto it = std::find(lastOrder_.begin(), lastOrder_.end(), focused_);
    const long step = io.KeyShift ? n - 1 : 1;
    // From the focused control (even one outside the Tab order) to the next one in it.
    long i = it == lastOrder_.end() ? (io.KeyShift ? 0 : n - 1) : it - lastOrder_.begin();
    for (long tries = 0; tries < n; ++tries) {
      i = (i + step) % n;
      if (lastTabbable_[static_cast<std::size_t>(i)]) {
        focus(lastOrder_[static_cast<std::size_t>(i)], true);
        break;
      }
    }
  }
  tabWasDown_ = down;
  io.KeysDown[tab] = false;
}

void Kit::endFrame() {
  ImGuiIO& io = ImGui::GetIO();
  // A press that no focusable control took moves the focus away, as in any desktop window.
  if (io.MouseClicked[0] && !claimedClick_) focused_ = 0;
  focusedLastFrame_ = focused_;
  motion_.collect();
  sweep(locals_);
  sweep(hovers_);
  lastWake_ = wake_;
  wake_.reset();
  if (cursors_ && (!cursorKnown_ || cursor_ != shown_)) {
    cursors_->show(cursor_);
    shown_ = cursor_;
    cursorKnown_ = true;
  }
}

bool Kit::focusable(ImGuiID id, bool inTabOrder) {
  order_.push_back(id);
  tabbable_.push_back(inTabOrder ? 1 : 0);
  if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(0)) {
    focus(id, false);
    claimedClick_ = true;
  }
  // The keyboard brought the focus here: a control scrolled out of its panel comes into view.
  if (focusVisible_ && focusGained(id) && ImGui::GetItemID() != 0)
    ImGui::ScrollToItem(ImGuiScrollFlags_KeepVisibleEdgeY);
  return focused(id);
}

void Kit::focus(ImGuiID id, bool fromKeyboard) {
  focused_ = id;
  focusVisible_ = fromKeyboard;
}

bool Kit::activatedByKey(ImGuiID id) const {
  return focused(id) && (keyPressed(ImGuiKey_Space) || keyPressed(ImGuiKey_Enter) ||
                         keyPressed(ImGuiKey_KeyPadEnter));
}

const Kit::Preview* Kit::takePreview(ImGuiID id) {
  if (previewCountdown_ <= 0 || --previewCountdown_ > 0) return nullptr;
  if (preview_.focused) previewFocusId_ = id;
  return &preview_;
}

float Kit::availableWidth() const {
  float w = ImGui::GetContentRegionAvail().x;
  for (float inset : insets_) w -= inset;
  return std::max(w, 0.0f);
}

bool& Kit::localFlag(ImGuiID id, bool initial) {
  auto [it, fresh] = locals_.try_emplace(id, Local{initial, true});
  it->second.used = true;
  return it->second.value;
}

double Kit::hoverTime(ImGuiID id, bool hovered) {
  if (!hovered) {
    hovers_.erase(id);
    return -1;
  }
  auto [it, fresh] = hovers_.try_emplace(id, Hover{nowMs(), true});
  it->second.used = true;
  return nowMs() - it->second.since;
}

}  // namespace ombrix::ui::kit
