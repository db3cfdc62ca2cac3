// OmbrixViewerStore: the single application store. Panels read it through selectors and views,
// change it only through its named actions, and are told synchronously of what changed.
// Owned by the interface thread; every call happens there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/Subscription.h"
#include "state/StoreActions.h"
#include "state/StoreState.h"

namespace ombrix {

class SettingsPersistence;

// Read views: several members picked at once; a reader hears of a change when any one changed.
using DocumentView = std::tuple<Ref<ModelInfo>, Ref<Hierarchy>, bool, std::optional<std::string>>;
using AnimationView = std::tuple<Ref<std::vector<AnimationClip>>, Ref<AnimationPlayerState>>;
using VisualizationView = std::tuple<Ref<Visualization>, Ref<OverlaySettings>>;
using EnvironmentView = std::tuple<Ref<Environment>, Ref<std::vector<std::string>>>;
using LayoutView = Ref<UiLayout>;

DocumentView documentState(const StoreState& s);
AnimationView animationState(const StoreState& s);
VisualizationView visualizationState(const StoreState& s);
EnvironmentView environmentState(const StoreState& s);
LayoutView layoutState(const StoreState& s);

class OmbrixViewerStore {
 public:
  // Milliseconds since 1970-01-01 UTC; bookmarks take their id and time from it.
  using WallClock = std::function<std::int64_t()>;

  // A store without persistence (every slice at its defaults).
  OmbrixViewerStore();
  // Restores the stored record now and writes it after every change.
  explicit OmbrixViewerStore(std::unique_ptr<SettingsPersistence> persistence);
  ~OmbrixViewerStore();
  OmbrixViewerStore(const OmbrixViewerStore&) = delete;
  OmbrixViewerStore& operator=(const OmbrixViewerStore&) = delete;

  const StoreState& state() const { return state_; }

  // Calls listener(next, prev) (or listener(next)) after every change in which the selected
  // value differs from the one selected before it: identity for records and lists, value for
  // plain fields, member by member for tuples.
  template <class Selector, class Listener>
  Subscription subscribe(Selector selector, Listener listener);

  void setWallClock(WallClock clock) { clock_ = std::move(clock); }
  // Waits until the stored record reflects the latest change.
  void flushPersistence();

  // The actions of the slices with a bundle, as listed in StoreActions.h.
#define OMBRIX_DECLARE_ACTION(name, parameters) void name parameters;
#define OMBRIX_DECLARE_SET(name, record, field) void name(OMBRIX_FIELD_TYPE(record, field) value);
#define OMBRIX_DECLARE_TOGGLE(name, record, field) \
  void name(std::optional<bool> value = std::nullopt);
#define OMBRIX_DECLARE_ACTIONS(Type, accessor, LIST) \
  LIST(OMBRIX_DECLARE_ACTION, OMBRIX_DECLARE_SET, OMBRIX_DECLARE_TOGGLE)
  OMBRIX_ACTION_BUNDLES(OMBRIX_DECLARE_ACTIONS)
#undef OMBRIX_DECLARE_ACTIONS
#undef OMBRIX_DECLARE_TOGGLE
#undef OMBRIX_DECLARE_SET
#undef OMBRIX_DECLARE_ACTION

  // Document and engine, beyond the bundle
  void setModelInfo(std::optional<ModelInfo> info);
  // The viewer holds no model any more (a load that failed or was cancelled after the last one
  // had gone): no model record, hierarchy, variant, clips or selection, in one change, so that
  // every panel says there is no model.
  void clearModel();
  void setEngineReady(bool ready);
  void reset();

  // Selection
  void select(const std::string& id, bool additive = false);
  void deselect(const std::string& id);
  void clearSelection();
  void setHovered(std::optional<std::string> id);
  void setFocused(std::optional<std::string> id);
  void selectAll();
  void invertSelection();

  // Camera and bookmarks
  void setCameraState(const CameraStatePatch& patch);
  void applyPreset(std::string_view name);
  void toggleOrthographic();
  void addBookmark(std::string name, std::optional<std::string> thumbnail = std::nullopt);
  void removeBookmark(std::string_view id);
  void applyBookmark(std::string_view id);
  void updateSettings(const CameraSettingsPatch& patch);

  // Fixed bundles of actions; holding one never causes a notification.
#define OMBRIX_BUNDLE_ACCESSOR(Type, accessor, LIST) \
  const Type& accessor() const {                     \
    return accessor##_;                              \
  }
  OMBRIX_ACTION_BUNDLES(OMBRIX_BUNDLE_ACCESSOR)
#undef OMBRIX_BUNDLE_ACCESSOR

 private:
  struct Subscriber {
    bool alive = true;
    virtual ~Subscriber() = default;
    virtual void notify(const StoreState& prev, const StoreState& next) = 0;
  };
  template <class Selector, class Listener>
  struct SelectorSubscriber;
  struct Registry {
    std::vector<std::shared_ptr<Subscriber>> subscribers;
  };

  // One change: compute on a copy, replace in one step, notify, write the stored record.
  template <class Compute>
  void change(Compute&& compute);
  // One change that replaces `record` by a copy with `edit` applied.
  template <class R, class Edit>
  void editRecord(Ref<R> StoreState::*record, Edit&& edit);
  void notify(const StoreState& prev, const StoreState& next);
  void persist();
  Subscription add(std::shared_ptr<Subscriber> subscriber);
  void buildBundles();
  void moveSelectedClipFrame(double target, bool relative);

  StoreState state_;
  std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();
  std::unique_ptr<SettingsPersistence> persistence_;
  WallClock clock_;
#define OMBRIX_BUNDLE_MEMBER(Type, accessor, LIST) Type accessor##_;
  OMBRIX_ACTION_BUNDLES(OMBRIX_BUNDLE_MEMBER)
#undef OMBRIX_BUNDLE_MEMBER
};

template <class Selector, class Listener>
struct OmbrixViewerStore::SelectorSubscriber final : Subscriber {
  using Value = std::decay_t<std::invoke_result_t<Selector&, const StoreState&>>;
  SelectorSubscriber(Selector s, Listener l) : selector(std::move(s)), listener(std::move(l)) {}
  void notify(const StoreState& prev, const StoreState& next) override {
    Value before = selector(prev);
    Value after = selector(next);
    if (before == after) return;
    if constexpr (std::is_invocable_v<Listener&, const Value&, const Value&>)
      listener(after, before);
    else
      listener(after);
  }
  Selector selector;
  Listener listener;
};

template <class Selector, class Listener>
Subscription OmbrixViewerStore::subscribe(Selector selector, Listener listener) {
  return add(std::make_shared<SelectorSubscriber<Selector, Listener>>(std::move(selector),
                                                                      std::move(listener)));
}

}  // namespace ombrix
