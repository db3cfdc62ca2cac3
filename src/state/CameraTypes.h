// The store's orbit-camera description, control settings, view presets and bookmarks.
// These are the store's own values; the 3D view's live camera is not connected to them.
#pragma once

#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "state/RecordSchema.h"

namespace ombrix {

// FIELD(type, name, default, stored): see RecordSchema.h.
#define OMBRIX_VEC3_FIELDS(FIELD) \
  FIELD(double, x, 0, kept)       \
  FIELD(double, y, 0, kept)       \
  FIELD(double, z, 0, kept)

struct Vec3 {
  OMBRIX_VEC3_FIELDS(OMBRIX_RECORD_MEMBER)
  bool operator==(const Vec3&) const = default;
};

// A camera state is stored only as
// the state of a bookmark, whole.
#define OMBRIX_CAMERA_STATE_FIELDS(FIELD)          \
  FIELD(double, alpha, std::numbers::pi / 4, kept) \
  FIELD(double, beta, std::numbers::pi / 3, kept)  \
  FIELD(double, radius, 5, kept)                   \
  FIELD(Vec3, target, {}, kept)                    \
  FIELD(double, fov, 45, kept)                     \
  FIELD(bool, isOrthographic, false, kept)         \
  FIELD(double, orthoSize, 5, kept)

struct CameraState {
  OMBRIX_CAMERA_STATE_FIELDS(OMBRIX_RECORD_MEMBER)
  bool operator==(const CameraState&) const = default;
};

// Fields given replace those of the camera state; the others stay.
struct CameraStatePatch {
  OMBRIX_CAMERA_STATE_FIELDS(OMBRIX_PATCH_MEMBER)
};

#define OMBRIX_CAMERA_SETTINGS_FIELDS(FIELD)    \
  FIELD(double, panningSensibility, 1000, kept) \
  FIELD(double, wheelPrecision, 50, kept)       \
  FIELD(double, inertia, 0.9, kept)             \
  FIELD(double, lowerRadiusLimit, 0.5, kept)    \
  FIELD(double, upperRadiusLimit, 100, kept)

struct CameraSettings {
  OMBRIX_CAMERA_SETTINGS_FIELDS(OMBRIX_RECORD_MEMBER)
  bool operator==(const CameraSettings&) const = default;
};

struct CameraSettingsPatch {
  OMBRIX_CAMERA_SETTINGS_FIELDS(OMBRIX_PATCH_MEMBER)
};

struct CameraBookmark {
  std::string id;  // "bookmark-" + createdAt
  std::string name;
  CameraState state;
  std::optional<std::string> thumbnail;  // e.g. an encoded PNG image as a data address
  std::int64_t createdAt = 0;            // milliseconds since 1970-01-01 UTC
  bool operator==(const CameraBookmark&) const = default;
};

struct ViewPreset {
  std::string_view name;
  double alpha;
  double beta;
};

inline constexpr double kPi = std::numbers::pi;
inline constexpr ViewPreset kViewPresets[] = {
    {"front", kPi / 2, kPi / 2},  {"back", -kPi / 2, kPi / 2},
    {"left", kPi, kPi / 2},       {"right", 0, kPi / 2},
    {"top", kPi / 2, 0.01},       {"bottom", kPi / 2, kPi - 0.01},
    {"iso", kPi / 4, kPi / 3},    {"iso-back", -3 * kPi / 4, kPi / 3},
    {"custom", kPi / 4, kPi / 3},
};

// The named preset, or "iso" for a name not in the table.
const ViewPreset& viewPreset(std::string_view name);

}  // namespace ombrix
