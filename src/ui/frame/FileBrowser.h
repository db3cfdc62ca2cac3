// The built-in file browser, drawn with the kit as a modal card over the whole window: the
// path (editable), an Up button, the places (home and the recent folders), the folder's rows
// (virtualised), the filter, and Open/Cancel (for a save, the name field and the question
// before a file is replaced). It is the fallback when no desktop file chooser answers. The
// state lives in FileBrowserModel; this draws it and turns pointer and keys into its requests.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/frame/FileBrowserModel.h"

namespace ombrix::ui::frame {

class FileBrowser {
 public:
  struct Request {
    std::string title;  // "Open Model"
    BrowserMode mode = BrowserMode::Open;
    std::vector<FileFilter> filters;
    std::string suggestedName;  // a save's first name
    std::filesystem::path folder;
    std::vector<std::string> recentFolders;
    FolderLister lister = listFolder;
    bool background = true;  // each folder read on a thread of its own
  };

  void open(Request request);
  // A key press for the next frame. The window hands over Up, Down, Enter, Backspace and
  // Escape from its key events, as ImGui's key state can miss a press and release that come
  // between two frames; Page Up, Page Down, Home and End are read from ImGui.
  void keyPressed(BrowserKey key, bool shift = false) { keys_.push_back({key, shift}); }
  bool isOpen() const { return model_ != nullptr; }
  // A folder is being read: frames keep coming until it shows.
  bool listing() const { return model_ && model_->listing(); }
  // While open: draws the browser over the display, and returns the chosen files once the
  // user has chosen (empty when cancelled), after which the browser is closed.
  std::optional<std::vector<std::filesystem::path>> draw();

  // The open browser's state (tests drive and read it); null while closed.
  FileBrowserModel* model() { return model_.get(); }

 private:
  void drawPathRow(float left, float top, float width);
  void drawPlaces(ImVec2 min, ImVec2 max);
  void drawRows(ImVec2 min, ImVec2 max);
  void drawFooter(float left, float top, float width);
  void handleKeys();
  // A one-line text box in the kit's look; true when Enter was pressed in it.
  bool textField(const char* id, std::string& text, float width, bool takeFocus, const char* hint,
                 bool* active);

  struct Press {
    BrowserKey key;
    bool shift;
  };
  // Takes the first press of `key` waiting for this frame.
  bool takeKey(BrowserKey key);

  std::unique_ptr<FileBrowserModel> model_;
  std::vector<Press> keys_;
  std::string title_;
  std::vector<std::string> recent_;
  std::string home_;
  std::string pathText_, nameText_;
  bool pathKept_ = false;       // the path field shows what was typed (it led nowhere)
  bool pathActive_ = false;     // the path field was being edited last frame
  bool nameActive_ = false;     // the name field too
  bool focusPath_ = false;      // the path field takes the keyboard next frame
  bool pathPending_ = false;    // ... and until it has, typed letters go to the path
  bool dropPathFocus_ = false;  // the path was taken before the field had the keyboard
  bool focusName_ = false;
  bool textActive_ = false;  // a text field had the keyboard when this frame began
  std::uint64_t shownGeneration_ = ~std::uint64_t{0};
  float rowsHeight_ = 0;               // the list's visible height, for Page Up and Page Down
  ImGuiWindow* rowsWindow_ = nullptr;  // the list's child window (ImGui owns it)
  bool firstFrame_ = true;
};

}  // namespace ombrix::ui::frame
