#include "state/SettingsPersistence.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <variant>

#include "platform/Log.h"

namespace ombrix {
namespace {

using Json = nlohmann::ordered_json;

// One table per stored record: the JSON member names, their order and the fields they hold.
// Writing and restoring both read these tables, so they cannot disagree.
template <class R>
struct Field {
  const char* name;
  std::variant<bool R::*, int R::*, double R::*, std::string R::*, Vec3 R::*> member;
};

const Field<UiLayout> kUiFields[] = {
    {"leftPanelVisible", &UiLayout::leftPanelVisible},
    {"leftPanelSize", &UiLayout::leftPanelSize},
    {"bottomPanelVisible", &UiLayout::bottomPanelVisible},
    {"bottomPanelSize", &UiLayout::bottomPanelSize},
    {"bottomPanelMinimized", &UiLayout::bottomPanelMinimized},
    {"rightPanelVisible", &UiLayout::rightPanelVisible},
    {"rightPanelSize", &UiLayout::rightPanelSize},
    {"inspectorTab", &UiLayout::inspectorTab},
    {"theme", &UiLayout::theme},
};

const Field<Visualization> kVisualizationFields[] = {
    {"showGrid", &Visualization::showGrid},
    {"showAxes", &Visualization::showAxes},
    {"showBounds", &Visualization::showBounds},
    {"backfaceCulling", &Visualization::backfaceCulling},
    {"gridSize", &Visualization::gridSize},
};

const Field<Environment> kEnvironmentFields[] = {
    {"preset", &Environment::preset},
    {"backgroundColor", &Environment::backgroundColor},
    {"exposure", &Environment::exposure},
    {"contrast", &Environment::contrast},
};

const Field<CameraSettings> kSettingsFields[] = {
    {"panningSensibility", &CameraSettings::panningSensibility},
    {"wheelPrecision", &CameraSettings::wheelPrecision},
    {"inertia", &CameraSettings::inertia},
    {"lowerRadiusLimit", &CameraSettings::lowerRadiusLimit},
    {"upperRadiusLimit", &CameraSettings::upperRadiusLimit},
};

const Field<CameraState> kCameraStateFields[] = {
    {"alpha", &CameraState::alpha},
    {"beta", &CameraState::beta},
    {"radius", &CameraState::radius},
    {"target", &CameraState::target},
    {"fov", &CameraState::fov},
    {"isOrthographic", &CameraState::isOrthographic},
    {"orthoSize", &CameraState::orthoSize},
};

const Field<Vec3> kVec3Fields[] = {
    {"x", &Vec3::x},
    {"y", &Vec3::y},
    {"z", &Vec3::z},
};

// Whole numbers are written without a fraction ("300", "1"), as every JSON reader expects.
Json number(double value) {
  constexpr double kExactInteger = 9007199254740992.0;  // 2^53
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < kExactInteger)
    return static_cast<std::int64_t>(value);
  return value;  // non-finite values come out as null
}

template <class R>
Json toJson(const R& record, std::span<const Field<R>> fields);

Json vecToJson(const Vec3& v) {
  return toJson<Vec3>(v, kVec3Fields);
}

template <class R>
Json toJson(const R& record, std::span<const Field<R>> fields) {
  Json out = Json::object();
  for (const auto& f : fields) {
    std::visit(
        [&](auto member) {
          using V = std::decay_t<decltype(record.*member)>;
          if constexpr (std::is_same_v<V, double>)
            out[f.name] = number(record.*member);
          else if constexpr (std::is_same_v<V, Vec3>)
            out[f.name] = vecToJson(record.*member);
          else
            out[f.name] = record.*member;
        },
        f.member);
  }
  return out;
}

std::optional<double> finiteNumber(const Json& j) {
  if (!j.is_number()) return std::nullopt;
  double v = j.get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// Merges the members of `j` that have the expected JSON type into `record`; every other field
// keeps what it had. An edited file can hold anything, so nothing here may throw or trust types.
template <class R>
void mergeInto(R& record, const Json& j, std::span<const Field<R>> fields) {
  if (!j.is_object()) return;
  for (const auto& f : fields) {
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
            if (n && std::fabs(*n) <= std::numeric_limits<int>::max())
              record.*member = static_cast<int>(std::lround(*n));
          } else if constexpr (std::is_same_v<V, double>) {
            if (auto n = finiteNumber(v)) record.*member = *n;
          } else if constexpr (std::is_same_v<V, std::string>) {
            if (v.is_string()) record.*member = v.template get<std::string>();
          } else {
            mergeInto<Vec3>(record.*member, v, kVec3Fields);
          }
        },
        f.member);
  }
}

Json bookmarkToJson(const CameraBookmark& b) {
  Json out = Json::object();
  out["id"] = b.id;
  out["name"] = b.name;
  out["state"] = toJson<CameraState>(b.state, kCameraStateFields);
  if (b.thumbnail) out["thumbnail"] = *b.thumbnail;
  out["createdAt"] = b.createdAt;
  return out;
}

std::optional<CameraBookmark> bookmarkFromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  auto id = j.find("id");
  if (id == j.end() || !id->is_string()) return std::nullopt;
  CameraBookmark b;
  b.id = id->get<std::string>();
  if (auto it = j.find("name"); it != j.end() && it->is_string()) b.name = it->get<std::string>();
  if (auto it = j.find("state"); it != j.end())
    mergeInto<CameraState>(b.state, *it, kCameraStateFields);
  if (auto it = j.find("thumbnail"); it != j.end() && it->is_string())
    b.thumbnail = it->get<std::string>();
  if (auto it = j.find("createdAt"); it != j.end()) {
    if (auto n = finiteNumber(*it); n && std::fabs(*n) < 9.2e18)
      b.createdAt = static_cast<std::int64_t>(*n);
  }
  return b;
}

std::optional<RecentFile> recentFileFromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  auto path = j.find("path");
  if (path == j.end() || !path->is_string()) return std::nullopt;
  RecentFile f{path->get<std::string>(), {}};
  if (auto it = j.find("name"); it != j.end() && it->is_string()) f.name = it->get<std::string>();
  return f;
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
  Ref<std::vector<RecentFile>> recentFiles;
  Ref<UiLayout> ui;
  Ref<Visualization> visualization;
  Ref<Environment> environment;
  Ref<CameraSettings> settings;
  Ref<std::vector<CameraBookmark>> bookmarks;

  explicit Persisted(const StoreState& s)
      : recentFiles(s.recentFiles),
        ui(s.ui),
        visualization(s.visualization),
        environment(s.environment),
        settings(s.settings),
        bookmarks(s.bookmarks) {}
  bool operator==(const Persisted&) const = default;
};

SettingsPersistence::SettingsPersistence(std::shared_ptr<KeyValueStore> storage,
                                         std::filesystem::path folder)
    : storage_(std::move(storage)), folder_(std::move(folder)) {
  if (storage_) writer_ = std::make_unique<CoalescingWriter>(storage_, warnWriteFailed);
}

SettingsPersistence::~SettingsPersistence() = default;

std::unique_ptr<SettingsPersistence> SettingsPersistence::openDefault() {
  auto store = FileKeyValueStore::open(FileKeyValueStore::defaultDirectory());
  if (!store) {
    log::warning("Settings storage is unavailable: " + store.error());
    return std::make_unique<SettingsPersistence>(nullptr);
  }
  const std::filesystem::path folder = store.value()->directory();
  return std::make_unique<SettingsPersistence>(std::move(store).value(), folder);
}

std::string SettingsPersistence::serialize(const StoreState& s) {
  Json recent = Json::array();
  for (const auto& f : *s.recentFiles) {
    Json entry = Json::object();
    entry["path"] = f.path;
    entry["name"] = f.name;
    recent.push_back(std::move(entry));
  }
  Json bookmarks = Json::array();
  for (const auto& b : *s.bookmarks) bookmarks.push_back(bookmarkToJson(b));

  Json state = Json::object();
  state["recentFiles"] = std::move(recent);
  state["ui"] = toJson<UiLayout>(*s.ui, kUiFields);
  state["visualization"] = toJson<Visualization>(*s.visualization, kVisualizationFields);
  state["environment"] = toJson<Environment>(*s.environment, kEnvironmentFields);
  state["settings"] = toJson<CameraSettings>(*s.settings, kSettingsFields);
  state["bookmarks"] = std::move(bookmarks);

  Json record = Json::object();
  record["state"] = std::move(state);
  record["version"] = kSettingsVersion;
  // Invalid UTF-8 in a name (a file name can hold any bytes) is replaced, never a failure.
  return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<StoreState> SettingsPersistence::merge(StoreState defaults, std::string_view text) {
  Json record = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (record.is_discarded() || !record.is_object()) return std::nullopt;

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
  if (auto it = stored.find("recentFiles"); it != stored.end() && it->is_array()) {
    std::vector<RecentFile> list;
    for (const auto& e : *it)
      if (auto f = recentFileFromJson(e); f && list.size() < kMaxRecentFiles) list.push_back(*f);
    out.recentFiles = makeRef(std::move(list));
  }
  auto mergeRecord = [&](const char* name, auto& ref, auto fields) {
    auto it = stored.find(name);
    if (it == stored.end() || !it->is_object()) return;
    auto copy = *ref;
    mergeInto(copy, *it, fields);
    ref = makeRef(std::move(copy));
  };
  mergeRecord("ui", out.ui, std::span<const Field<UiLayout>>(kUiFields));
  mergeRecord("visualization", out.visualization,
              std::span<const Field<Visualization>>(kVisualizationFields));
  mergeRecord("environment", out.environment,
              std::span<const Field<Environment>>(kEnvironmentFields));
  mergeRecord("settings", out.settings, std::span<const Field<CameraSettings>>(kSettingsFields));
  if (auto it = stored.find("bookmarks"); it != stored.end() && it->is_array()) {
    std::vector<CameraBookmark> list;
    for (const auto& e : *it)
      if (auto b = bookmarkFromJson(e)) list.push_back(std::move(*b));
    out.bookmarks = makeRef(std::move(list));
  }
  return out;
}

StoreState SettingsPersistence::restore(StoreState defaults) {
  if (!storage_) return defaults;
  auto text = storage_->read(kSettingsKey);
  if (!text) return defaults;
  if (auto merged = merge(defaults, *text)) return std::move(*merged);
  keepUnreadable(*text);
  return defaults;
}

void SettingsPersistence::keepUnreadable(const std::string& text) {
  // Written at once rather than through the writer: the copy must be on disk before the first
  // change replaces the record it copies.
  const std::string key(kUnreadableSettingsKey);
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
  if (lastWritten_ && *lastWritten_ == now) return;  // same records, same text
  writer_->submit(std::string(kSettingsKey), serialize(state));
  lastWritten_ = std::make_unique<Persisted>(std::move(now));
}

void SettingsPersistence::flush() {
  if (writer_) writer_->flush();
}

}  // namespace ombrix
