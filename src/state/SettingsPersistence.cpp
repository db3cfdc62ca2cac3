/*
 * Turns the stored part of the store's state into one JSON text and back, and decides when that
 * text has to be written. Both directions run from the same field tables, expanded from the
 * records' field lists, so a stored field is read and written under one name. On restore, text is
 * parsed, checked for its version and merged over the defaults, and text that is refused is copied
 * to a second key before the defaults are returned. On write, the identities of the stored records
 * are compared with those last submitted, and only a difference leads to serializing and handing
 * the text to the background writer.
 */
#include "state/SettingsPersistence.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "platform/Log.h"

namespace ombrix {
namespace {

using Json = nlohmann::ordered_json;

// One stored field of a record: its JSON member name (the field's own name) and the field.
template <class R>
struct Field {
  const char* name;
  // The field types that can be stored. Marking a field of another type `kept` fails to compile
  // until it is added here and, where the general branches don't fit it, to toJson and mergeInto.
  std::variant<bool R::*, int R::*, double R::*, std::string R::*, std::optional<std::string> R::*,
               Vec3 R::*>
      member;
};

// The stored fields of each stored record: those its field list marks `kept`, in its order.
template <class R>
struct Stored;
// The last entry of a field line is pasted onto OMBRIX_STORED_, so `kept` yields a table row and
// `session` yields nothing. The JSON name is the member's spelling: renaming a kept field makes
// values stored under the old name be ignored on restore.
#define OMBRIX_STORED_kept(name) Field<Record>{#name, &Record::name},
#define OMBRIX_STORED_session(name)
#define OMBRIX_STORED_FIELD(type, name, value, stored) OMBRIX_STORED_##stored(name)
#define OMBRIX_STORED_RECORD(R, FIELDS)                                    \
  template <>                                                              \
  struct Stored<R> {                                                       \
    using Record = R;                                                      \
    static inline const Field<R> fields[] = {FIELDS(OMBRIX_STORED_FIELD)}; \
  };
OMBRIX_STORED_RECORD(UiLayout, OMBRIX_UI_LAYOUT_FIELDS)
OMBRIX_STORED_RECORD(Visualization, OMBRIX_VISUALIZATION_FIELDS)
OMBRIX_STORED_RECORD(Environment, OMBRIX_ENVIRONMENT_FIELDS)
OMBRIX_STORED_RECORD(CameraSettings, OMBRIX_CAMERA_SETTINGS_FIELDS)
OMBRIX_STORED_RECORD(CameraState, OMBRIX_CAMERA_STATE_FIELDS)
OMBRIX_STORED_RECORD(Vec3, OMBRIX_VEC3_FIELDS)
OMBRIX_STORED_RECORD(Preferences, OMBRIX_PREFERENCES_FIELDS)
#undef OMBRIX_STORED_RECORD
#undef OMBRIX_STORED_FIELD
#undef OMBRIX_STORED_session
#undef OMBRIX_STORED_kept

// Whole numbers are written without a fraction ("300", "1"), as every JSON reader expects.
Json number(double value) {
  // From 2^53 on, a double no longer represents every whole number, so larger values stay doubles.
  // 300.0 becomes the integer 300, while 0.5 fails the trunc test and is written as it is.
  constexpr double kExactInteger = 9007199254740992.0;  // 2^53
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < kExactInteger)
    return static_cast<std::int64_t>(value);
  return value;  // non-finite values come out as null
}

// Walks the field table, so members appear in declaration order. A Vec3 field comes back into this
// same template through its own table and becomes a nested object.
template <class R>
Json toJson(const R& record) {
  Json out = Json::object();
  for (const auto& f : Stored<R>::fields) {
    std::visit(
        [&](auto member) {
          using V = std::decay_t<decltype(record.*member)>;
          if constexpr (std::is_same_v<V, double>)
            out[f.name] = number(record.*member);
          else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
            // Written only when set: the record of a user who never chose one stays as it was.
            if (record.*member) out[f.name] = *(record.*member);
          } else if constexpr (std::is_same_v<V, Vec3>)
            out[f.name] = toJson(record.*member);
          else
            out[f.name] = record.*member;
        },
        f.member);
  }
  return out;
}

Json toJson(const RecentFile& f) {
  Json out = Json::object();
  out["path"] = f.path;
  out["name"] = f.name;
  return out;
}

// Must stay declared above the list template below: a std::string argument brings in no lookup of
// this namespace, so a later overload would not be found for lists of strings.
Json toJson(const std::string& text) {
  return text;
}

Json toJson(const CameraBookmark& b) {
  Json out = Json::object();
  out["id"] = b.id;
  out["name"] = b.name;
  out["state"] = toJson(b.state);
  if (b.thumbnail) out["thumbnail"] = *b.thumbnail;
  out["createdAt"] = b.createdAt;
  return out;
}

template <class T>
Json toJson(const std::vector<T>& list) {
  Json out = Json::array();
  for (const auto& entry : list) out.push_back(toJson(entry));
  return out;
}

// A non-finite number was written as null, which is not a number here, so such a field falls back
// to its default on the next restore.
std::optional<double> finiteNumber(const Json& j) {
  if (!j.is_number()) return std::nullopt;
  double v = j.get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// Merges the members of `j` that have the expected JSON type into `record`; every other field
// keeps what it had. An edited file can hold anything, so nothing here may throw or trust types.
template <class R>
void mergeInto(R& record, const Json& j) {
  // Matters for nested values: a bookmark's state or a vector field that is not an object leaves
  // the target untouched.
  if (!j.is_object()) return;
  for (const auto& f : Stored<R>::fields) {
    auto it = j.find(f.name);
    if (it == j.end()) continue;
    const Json& v = *it;
    std::visit(
        [&](auto member) {
          using V = std::decay_t<decltype(record.*member)>;
          if constexpr (std::is_same_v<V, bool>) {
            if (v.is_boolean()) record.*member = v.template get<bool>();
          } else if constexpr (std::is_same_v<V, int>) {
            auto n = finiteNumber(v);
            // Checked before the conversion, because lround and the cast have no defined result
            // for a value that does not fit. 12.6 is stored as 13, while 3e9 exceeds 2147483647
            // and leaves the field alone.
            if (n && std::fabs(*n) <= std::numeric_limits<int>::max())
              record.*member = static_cast<int>(std::lround(*n));
          } else if constexpr (std::is_same_v<V, double>) {
            if (auto n = finiteNumber(v)) record.*member = *n;
          } else if constexpr (std::is_same_v<V, std::string>) {
            if (v.is_string()) record.*member = v.template get<std::string>();
          } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
            // An explicit null clears the field, whereas an absent member never gets here and
            // keeps the value it had.
            if (v.is_string())
              record.*member = v.template get<std::string>();
            else if (v.is_null())
              record.*member = std::nullopt;
          } else {
            // Only Vec3 is left for this branch. Its components merge one by one, so a missing or
            // mistyped one keeps its earlier value.
            mergeInto(record.*member, v);
          }
        },
        f.member);
  }
}

// One entry of a stored list, or nothing when it cannot be read.
template <class T>
std::optional<T> fromJson(const Json& j);

// Only a string id is required, since bookmarks are found by it. Other members that are missing or
// of the wrong type keep the defaults of a new CameraBookmark.
template <>
std::optional<CameraBookmark> fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  auto id = j.find("id");
  if (id == j.end() || !id->is_string()) return std::nullopt;
  CameraBookmark b;
  b.id = id->get<std::string>();
  if (auto it = j.find("name"); it != j.end() && it->is_string()) b.name = it->get<std::string>();
  if (auto it = j.find("state"); it != j.end()) mergeInto(b.state, *it);
  if (auto it = j.find("thumbnail"); it != j.end() && it->is_string())
    b.thumbnail = it->get<std::string>();
  if (auto it = j.find("createdAt"); it != j.end()) {
    // The bound lies just below the largest 64-bit integer, about 9.22e18, so the cast stays in
    // range. A fraction is cut off, not rounded.
    if (auto n = finiteNumber(*it); n && std::fabs(*n) < 9.2e18)
      b.createdAt = static_cast<std::int64_t>(*n);
  }
  return b;
}

// An entry without a string path is dropped; one without a usable name is kept with an empty name.
template <>
std::optional<RecentFile> fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  auto path = j.find("path");
  if (path == j.end() || !path->is_string()) return std::nullopt;
  RecentFile f{path->get<std::string>(), {}};
  if (auto it = j.find("name"); it != j.end() && it->is_string()) f.name = it->get<std::string>();
  return f;
}

template <>
std::optional<std::string> fromJson(const Json& j) {
  if (!j.is_string()) return std::nullopt;
  return j.get<std::string>();
}

// A stored record is merged field by field into the default record.
template <class R>
void restoreMember(Ref<R>& member, const Json& j) {
  if (!j.is_object()) return;
  // Records are immutable and may be shared with other holders of the defaults, so the merge works
  // on a copy and then swaps in a new Ref.
  R copy = *member;
  mergeInto(copy, j);
  member = makeRef(std::move(copy));
}

// A stored list replaces the default list whole; entries that cannot be read are left out.
template <class T>
void restoreMember(Ref<std::vector<T>>& member, const Json& j) {
  if (!j.is_array()) return;
  std::vector<T> list;
  for (const auto& e : j)
    if (auto entry = fromJson<T>(e)) list.push_back(std::move(*entry));
  // The cap is applied after unreadable entries are dropped, so they take no places, and the
  // entries at the front survive.
  if constexpr (std::is_same_v<T, RecentFile>)
    if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
  // Chosen by element type alone: a further stored list of strings would get the folder limit too.
  if constexpr (std::is_same_v<T, std::string>)
    if (list.size() > kMaxRecentFolders) list.resize(kMaxRecentFolders);
  member = makeRef(std::move(list));
}

void warnUnavailable() {
  log::warning("Unable to update item '" + std::string(kSettingsKey) +
               "', the given storage is currently unavailable.");
}

void warnWriteFailed(const std::string& key, const std::string& message) {
  log::warning("Unable to update item '" + key + "': " + message);
}

}  // namespace

// The records that the stored text was last built from; equal identities mean equal text.
struct SettingsPersistence::Persisted {
  // Owning pointers, not bare addresses: while a record is held here its memory cannot be reused,
  // so a new record can never pass for the old one.
  std::vector<std::shared_ptr<const void>> records;

  explicit Persisted(const StoreState& s) {
#define OMBRIX_IDENTITY(member) records.push_back(s.member);
    OMBRIX_STORED_MEMBERS(OMBRIX_IDENTITY)
#undef OMBRIX_IDENTITY
  }
  // Compares pointers, not contents. An equal record at another address counts as changed, which
  // costs one redundant write and loses nothing.
  bool operator==(const Persisted&) const = default;
};

SettingsPersistence::SettingsPersistence(std::shared_ptr<KeyValueStore> storage,
                                         std::filesystem::path folder)
    : storage_(std::move(storage)), folder_(std::move(folder)) {
  // The writer exists exactly when storage does, so write and flush test writer_ while restore
  // tests storage_.
  if (storage_) writer_ = std::make_unique<CoalescingWriter>(storage_, warnWriteFailed);
}

// Defined here because Persisted is incomplete in the header, and the unique_ptr holding it needs
// the full type to delete it.
SettingsPersistence::~SettingsPersistence() = default;

std::unique_ptr<SettingsPersistence> SettingsPersistence::openDefault() {
  auto store = FileKeyValueStore::open(FileKeyValueStore::defaultDirectory());
  if (!store) {
    log::warning("Settings storage is unavailable: " + store.error());
    return std::make_unique<SettingsPersistence>(nullptr);
  }
  // Copied out first, since the next line moves the store away.
  const std::filesystem::path folder = store.value()->directory();
  return std::make_unique<SettingsPersistence>(std::move(store).value(), folder);
}

// The result has the shape {"state":{...},"version":0} on a single line; the ordered JSON type
// keeps members in the order they are inserted.
std::string SettingsPersistence::serialize(const StoreState& s) {
  Json state = Json::object();
#define OMBRIX_WRITE(member) state[#member] = toJson(*s.member);
  OMBRIX_STORED_MEMBERS(OMBRIX_WRITE)
#undef OMBRIX_WRITE

  Json record = Json::object();
  record["state"] = std::move(state);
  record["version"] = kSettingsVersion;
  // Invalid UTF-8 in a name (a file name can hold any bytes) is replaced, never a failure.
  return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<StoreState> SettingsPersistence::merge(StoreState defaults, std::string_view text) {
  Json record = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (record.is_discarded() || !record.is_object()) return std::nullopt;

  // A record with no version, or one that is not a number, is accepted as current. A version of 1
  // differs from 0 and is refused.
  if (auto v = record.find("version"); v != record.end() && v->is_number()) {
    if (v->get<double>() != kSettingsVersion) {
      log::error(
          "State loaded from storage couldn't be migrated since no migrate function was "
          "provided");
      return std::nullopt;
    }
  }
  auto stateIt = record.find("state");
  if (stateIt == record.end() || !stateIt->is_object()) return std::nullopt;
  const Json& stored = *stateIt;

  StoreState out = std::move(defaults);
#define OMBRIX_READ(member) \
  if (auto it = stored.find(#member); it != stored.end()) restoreMember(out.member, *it);
  // Each member is restored on its own, so one that is missing or of the wrong kind keeps its
  // default without affecting the rest.
  OMBRIX_STORED_MEMBERS(OMBRIX_READ)
#undef OMBRIX_READ
  out.preferences = makeRef(withValidChoices(*out.preferences));
  return out;
}

StoreState SettingsPersistence::restore(StoreState defaults) {
  if (!storage_) return defaults;
  auto text = storage_->read(kSettingsKey);
  // Nothing stored, as on a first run, is not a failure: no warning and no kept copy.
  if (!text) return defaults;
  // Merge gets a copy of the defaults, which is cheap as the records are shared, so the originals
  // are still there to return if it fails.
  if (auto merged = merge(defaults, *text)) return std::move(*merged);
  keepUnreadable(*text);
  return defaults;
}

void SettingsPersistence::keepUnreadable(const std::string& text) {
  // Written at once rather than through the writer: the copy must be on disk before the first
  // change replaces the record it copies.
  const std::string key(kUnreadableSettingsKey);
  // The key is fixed, so a later unreadable text takes the place of an earlier one.
  if (auto written = storage_->write(key, text); !written) {
    warnWriteFailed(key, written.error());
    return;
  }
  log::warning(
      "The stored settings could not be read and were replaced by the defaults; their "
      "text is kept in '" +
      (folder_ / key).string() + "'.");
}

void SettingsPersistence::write(const StoreState& state) {
  if (!writer_) {
    warnUnavailable();
    return;
  }
  Persisted now(state);
  // A change that touches only unstored members, such as the selection, leaves every identity
  // equal and ends here, before any JSON is built.
  if (lastWritten_ && *lastWritten_ == now) return;  // same records, same text
  writer_->submit(std::string(kSettingsKey), serialize(state));
  lastWritten_ = std::make_unique<Persisted>(std::move(now));
}

void SettingsPersistence::flush() {
  if (writer_) writer_->flush();
}

}  // namespace ombrix
