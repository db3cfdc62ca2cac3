// SettingsPersistence: keeps the chosen subset of the store (recent files, layout, a few display
// and environment settings, camera-control settings and bookmarks) as one JSON record under
// kSettingsKey, restores it when the store is created and writes it after every change.
// Writes go through a background writer; a damaged or foreign record never stops the program,
// and its text is kept under kUnreadableSettingsKey before the defaults replace it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/CoalescingWriter.h"
#include "platform/KeyValueStore.h"
#include "state/StoreState.h"

// The members of the stored `state`, in their stored order. Writing, restoring, the check for
// an unchanged record and resetting the settings all expand this list.
#define OMBRIX_STORED_MEMBERS(MEMBER) \
  MEMBER(recentFiles)                 \
  MEMBER(ui)                          \
  MEMBER(visualization)               \
  MEMBER(environment)                 \
  MEMBER(settings)                    \
  MEMBER(bookmarks)                   \
  MEMBER(preferences)                 \
  MEMBER(recentFolders)

namespace ombrix {

inline constexpr std::string_view kSettingsKey = "ombrix-viewer-v5";
inline constexpr int kSettingsVersion = 0;
// The latest stored text that could not be restored (damaged, or written by another version),
// kept so that the user's bookmarks and layout are not lost when the next change overwrites it.
inline constexpr std::string_view kUnreadableSettingsKey = "ombrix-viewer-v5.unreadable";
static_assert(kUnreadableSettingsKey.starts_with(kSettingsKey));

class SettingsPersistence {
 public:
  // `storage` null means the key/value store could not be opened: nothing is restored and every
  // write is replaced by a warning. `folder`, when given, is where `storage` keeps its values,
  // so that messages can name the file the user may look for.
  explicit SettingsPersistence(std::shared_ptr<KeyValueStore> storage,
                               std::filesystem::path folder = {});
  ~SettingsPersistence();

  // The user's key/value store in its usual folder, or no storage (with a warning saying why).
  static std::unique_ptr<SettingsPersistence> openDefault();

  // The stored record on top of the defaults. A record that cannot be taken gives the defaults
  // after its text is kept under kUnreadableSettingsKey (with a warning naming it).
  StoreState restore(StoreState defaults);
  void write(const StoreState& state);
  void flush();

  // The stored text for a state, and the state a stored text gives on top of the defaults:
  // nothing when the text is damaged or is a record of another version (which also writes the
  // error line about the missing migration).
  static std::string serialize(const StoreState& state);
  static std::optional<StoreState> merge(StoreState defaults, std::string_view text);

 private:
  struct Persisted;
  void keepUnreadable(const std::string& text);

  std::shared_ptr<KeyValueStore> storage_;
  std::filesystem::path folder_;
  std::unique_ptr<CoalescingWriter> writer_;
  std::unique_ptr<Persisted> lastWritten_;
};

}  // namespace ombrix
