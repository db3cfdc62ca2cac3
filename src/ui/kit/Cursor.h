// Pointer shapes the interface asks for. The kit asks once per frame through this small
// interface, so that tests need no window; SdlCursors shows them with SDL's system cursors.
#pragma once

#include <SDL.h>

#include <array>

namespace ombrix::ui::kit {

enum class Cursor { Default, Hand, NotAllowed, ColumnResize };

class CursorSink {
 public:
  virtual ~CursorSink() = default;
  virtual void show(Cursor cursor) = 0;
};

// Needs SDL's video subsystem. ImGui's SDL backend must not set cursors as well
// (ImGuiConfigFlags_NoMouseCursorChange).
class SdlCursors final : public CursorSink {
 public:
  SdlCursors();
  ~SdlCursors() override;
  SdlCursors(const SdlCursors&) = delete;
  SdlCursors& operator=(const SdlCursors&) = delete;
  void show(Cursor cursor) override;

 private:
  std::array<SDL_Cursor*, 4> cursors_{};
};

}  // namespace ombrix::ui::kit
