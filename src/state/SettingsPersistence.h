// SettingsPersistence: keeps the chosen subset of the store (recent files, layout, a few display
// and environment settings, camera-control settings and bookmarks) as one JSON record under
// kSettingsKey, restores it when the store is created and writes it after every change.
// Writes go through a background writer; a damaged or foreign record never stops the program.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/CoalescingWriter.h"
#include "platform/KeyValueStore.h"
#include "state/StoreState.h"

namespace ombrix {

inline constexpr std::string_view kSettingsKey = "ombrix-viewer-v5";
inline constexpr int kSettingsVersion = 0;

class SettingsPersistence {
 public:
  // `storage` null means the key/value store could not be opened: nothing is restored and every
  // write is replaced by a warning.
  explicit SettingsPersistence(std::shared_ptr<KeyValueStore> storage);
  ~SettingsPersistence();

  // The user's key/value store in its usual folder, or no storage (with a warning saying why).
  static std::unique_ptr<SettingsPersistence> openDefault();

  StoreState restore(StoreState defaults) const;
  void write(const StoreState& state);
  void flush();

  // The stored text for a state, and the state a stored text gives on top of the defaults.
  static std::string serialize(const StoreState& state);
  static StoreState merge(StoreState defaults, std::string_view text);

 private:
  struct Persisted;
  std::shared_ptr<KeyValueStore> storage_;
  std::unique_ptr<CoalescingWriter> writer_;
  std::unique_ptr<Persisted> lastWritten_;
};

}  // namespace ombrix
