// The store's orbit-camera description, control settings, view presets and bookmarks.
// These are the store's own values; the 3D view's live camera is not connected to them.
#pragma once

#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

namespace ombrix {

struct Vec3 {
  double x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

struct CameraState {
  double alpha = std::numbers::pi / 4;
  double beta = std::numbers::pi / 3;
  double radius = 5;
  Vec3 target;
  double fov = 45;
  bool isOrthographic = false;
  double orthoSize = 5;
  bool operator==(const CameraState&) const = default;
};

// Fields given replace those of the camera state; the others stay.
struct CameraStatePatch {
  std::optional<double> alpha, beta, radius;
  std::optional<Vec3> target;
  std::optional<double> fov;
  std::optional<bool> isOrthographic;
  std::optional<double> orthoSize;
};

struct CameraSettings {
  double panningSensibility = 1000;
  double wheelPrecision = 50;
  double inertia = 0.9;
  double lowerRadiusLimit = 0.5;
  double upperRadiusLimit = 100;
  bool operator==(const CameraSettings&) const = default;
};

struct CameraSettingsPatch {
  std::optional<double> panningSensibility, wheelPrecision, inertia, lowerRadiusLimit,
      upperRadiusLimit;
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
