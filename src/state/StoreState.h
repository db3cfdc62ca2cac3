// StoreState: the whole state of the application store, one member per field, grouped by slice.
// Records and lists are shared by identity (Ref); plain members compare by value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "state/AnimationTypes.h"
#include "state/CameraTypes.h"
#include "state/DisplaySettings.h"
#include "state/DocumentTypes.h"
#include "state/Ref.h"
#include "state/Selection.h"

namespace ombrix {

struct StoreState {
  // document
  Ref<ModelInfo> modelInfo;  // null: none
  Ref<Hierarchy> hierarchy;  // null: none
  bool isLoading = false;
  std::optional<std::string> error;
  // The chosen material variant of the loaded model (an index into its variant names); -1: the
  // file's own materials. A new model starts from -1; never kept between runs.
  int materialVariant = -1;
  Ref<std::vector<RecentFile>> recentFiles = makeRef(std::vector<RecentFile>{});
  // The folders files were last chosen in with the built-in file browser, newest first.
  Ref<std::vector<std::string>> recentFolders = makeRef(std::vector<std::string>{});
  // engine
  bool engineReady = false;
  // selection
  Ref<Selection> selection = makeRef(Selection{});
  // camera
  Ref<CameraState> cameraState = makeRef(CameraState{});
  Ref<std::vector<CameraBookmark>> bookmarks = makeRef(std::vector<CameraBookmark>{});
  Ref<CameraSettings> settings = makeRef(CameraSettings{});
  // animation player
  Ref<std::vector<AnimationClip>> animations = makeRef(std::vector<AnimationClip>{});
  Ref<AnimationPlayerState> playerState = makeRef(AnimationPlayerState{});
  // visualization
  Ref<Visualization> visualization = makeRef(Visualization{});
  Ref<OverlaySettings> overlaySettings = makeRef(OverlaySettings{});
  // environment
  Ref<Environment> environment = makeRef(Environment{});
  Ref<std::vector<std::string>> availableHDRIs = makeRef(std::vector<std::string>{});
  // layout
  Ref<UiLayout> ui = makeRef(UiLayout{});
  // preferences
  Ref<Preferences> preferences = makeRef(Preferences{});

  // Where a member of `next` holds a new record equal in content to the one in `prev`, keep the
  // old record, so that setting a value that is already there changes no identity.
  void keepUnchangedFrom(const StoreState& prev);

  // Member by member: identity for records and lists, value for plain fields.
  bool operator==(const StoreState&) const = default;
};

}  // namespace ombrix
