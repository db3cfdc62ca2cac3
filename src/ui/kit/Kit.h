// The kit's per-window context: the fonts, the clock that drives motion, the display scale,
// keyboard focus, pointer shape, and the local state some widgets keep (a section's open
// state). One Kit per ImGui context; widgets find it through Kit::current().
//
// Frame order: kit.beginFrame() before ImGui::NewFrame() (it takes Tab and Shift+Tab for its
// own focus order), the widgets, then kit.endFrame() before ImGui::Render() (pointer shape,
// forgetting the state of widgets that were not drawn).
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Clock.h"
#include "ui/kit/Cursor.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Motion.h"

namespace ombrix::ui::kit {

class Kit {
 public:
  // `cursors` may be null (no pointer shapes). The fonts and clock must outlive the kit.
  Kit(const FontSet& fonts, const Clock& clock, CursorSink* cursors = nullptr);
  ~Kit();
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  static Kit& current();
  // The kit of this thread, or null when there is none.
  static Kit* currentOrNull();

  void beginFrame();
  void endFrame();

  double nowMs() const { return clock_.nowMs(); }
  // Logical pixels to the pixels ImGui draws in.
  float px(float logical) const { return logical * scale_; }
  ImVec2 px(ImVec2 logical) const { return {logical.x * scale_, logical.y * scale_}; }
  float scale() const { return scale_; }
  const FontSet& fonts() const { return fonts_; }
  ImFont* font(Weight weight, float size, Spacing spacing = Spacing::Normal,
               Face face = Face::Sans) const {
    return fonts_.text(weight, size, spacing, face);
  }
  std::string icon(std::string_view name) const { return fonts_.iconSet().utf8(name); }
  Motion& motion() { return motion_; }

  // Keyboard focus, in the order controls register each frame. A focusable control calls
  // focusable() once per frame; it then holds the focus when it is the focused one. A control
  // outside the Tab order (a tab strip's inactive tabs, which the arrows reach) still takes the
  // focus from the pointer and keeps it, but Tab and Shift+Tab pass it by.
  bool focusable(ImGuiID id, bool inTabOrder = true);
  bool focused(ImGuiID id) const { return focused_ == id && id != 0; }
  // Whether the focus came from the keyboard (only then is the outline shown).
  bool focusVisible() const { return focusVisible_; }
  void focus(ImGuiID id, bool fromKeyboard);
  // The control took the focus since the last frame ended.
  bool focusGained(ImGuiID id) const { return focused(id) && focusedLastFrame_ != id; }
  ImGuiID focusedId() const { return focused_; }
  // A focused control was pressed with Space or Enter this frame.
  bool activatedByKey(ImGuiID id) const;
  // The focused control reads typed letters (a drop-down's search): keys that are shortcuts
  // elsewhere are its own while it has the focus.
  void takeLetters(ImGuiID id) { lettersFor_ = id; }
  bool focusTakesLetters() const { return focused_ != 0 && lettersFor_ == focused_; }

  // The pointer shape this frame (the last request wins); Default when nothing asks.
  void setCursor(Cursor cursor) { cursor_ = cursor; }

  // A control's local boolean, created with `initial` the first frame it is drawn and gone
  // once a frame passes without it.
  bool& localFlag(ImGuiID id, bool initial);
  std::size_t localCount() const { return locals_.size(); }

  // The width left for a full-width control: the window's content region less the right
  // padding of the boxes it sits in (group boxes, section bodies).
  float availableWidth() const;
  void pushRightInset(float pixels) { insets_.push_back(pixels); }
  void popRightInset() {
    if (!insets_.empty()) insets_.pop_back();
  }

  // Showing a control in a state without the input that causes it (the gallery draws every
  // state at once): the `skip`+1-th control drawn from now on takes `preview`.
  struct Preview {
    bool hovered = false;
    bool held = false;
    bool focused = false;  // with the keyboard's outline
    bool open = false;     // drop-downs
  };
  void previewNext(const Preview& preview, int skip = 0) {
    preview_ = preview;
    previewCountdown_ = skip + 1;
  }
  // Called by each control as it is added: the preview it takes, if any.
  const Preview* takePreview(ImGuiID id);
  // The outline is shown: keyboard focus, or a previewed one.
  bool showsFocusRing(ImGuiID id) const {
    return (focused(id) && focusVisible_) || (id != 0 && id == previewFocusId_);
  }
  // Whether the control drawn last was under the pointer (or previewed so), and how long.
  bool lastItemPreviewed(ImGuiID id) const { return lastPreviewed_ && lastItem_ == id; }
  void setLastItem(ImGuiID id, bool previewed) {
    lastItem_ = id;
    lastPreviewed_ = previewed;
  }

  // The tooltip hover timer of a control (ms since its pointer entered, or < 0 when not).
  double hoverTime(ImGuiID id, bool hovered);

  // A widget's timer runs out at `ms` on the kit's clock (a tooltip's delay): the window must
  // draw a frame then even if nothing else happens. wakeMs() is the earliest such time asked
  // for during the last whole frame.
  void wakeAt(double ms) { wake_ = wake_ ? std::min(*wake_, ms) : ms; }
  std::optional<double> wakeMs() const { return lastWake_; }

 private:
  struct Local {
    bool value;
    bool used;
  };
  struct Hover {
    double since;
    bool used;
  };
  const FontSet& fonts_;
  const Clock& clock_;
  CursorSink* cursors_;
  float scale_;
  Motion motion_;
  Kit* previous_ = nullptr;

  std::vector<ImGuiID> order_, lastOrder_;
  std::vector<char> tabbable_, lastTabbable_;  // beside order_: in the Tab order or not
  ImGuiID focused_ = 0;
  ImGuiID focusedLastFrame_ = 0;
  bool focusVisible_ = false;
  bool tabWasDown_ = false;
  bool claimedClick_ = false;
  ImGuiID lettersFor_ = 0;

  Cursor cursor_ = Cursor::Default;
  Cursor shown_ = Cursor::Default;
  bool cursorKnown_ = false;

  std::vector<float> insets_;
  Preview preview_;
  int previewCountdown_ = 0;
  ImGuiID previewFocusId_ = 0;
  ImGuiID lastItem_ = 0;
  bool lastPreviewed_ = false;
  std::unordered_map<ImGuiID, Local> locals_;
  std::unordered_map<ImGuiID, Hover> hovers_;
  std::optional<double> wake_, lastWake_;
};

// A derived id for one property of a widget (its fill, its knob).
inline ImGuiID subId(ImGuiID id, const char* what) {
  return ImHashStr(what, 0, id);
}

}  // namespace ombrix::ui::kit
