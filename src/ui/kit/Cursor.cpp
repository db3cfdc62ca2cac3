/*
 * Loads one SDL system cursor per shape up front, looks it up by the enum's value when asked, and
 * frees the lot at the end. A new shape needs both a line in the constructor and a larger array.
 */
#include "ui/kit/Cursor.h"

namespace ombrix::ui::kit {

SdlCursors::SdlCursors() {
  cursors_[static_cast<int>(Cursor::Default)] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  cursors_[static_cast<int>(Cursor::Hand)] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  cursors_[static_cast<int>(Cursor::NotAllowed)] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
  cursors_[static_cast<int>(Cursor::ColumnResize)] =
      SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
}

SdlCursors::~SdlCursors() {
  for (SDL_Cursor* c : cursors_)
    if (c) SDL_FreeCursor(c);
}

void SdlCursors::show(Cursor cursor) {
  // A shape the system lacks leaves the pointer as it is.
  if (SDL_Cursor* c = cursors_[static_cast<int>(cursor)]) SDL_SetCursor(c);
}

}  // namespace ombrix::ui::kit
