/*
 * Turns animation groups into clip records in one pass, with an optional table of corrected
 * lengths. parseTimeCorrections() builds that table from JSON text, and prepareClips() looks up
 * each group in it under the key clipKey() makes from the group's name. A correction goes both to
 * the group's speed ratio and into the record, where later speed changes find it again.
 */
#include "viewer/ClipPreparation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace ombrix {
namespace {

// The groups' frame numbers per second of glTF time: the seconds the log names are real ones.
constexpr double kClipFramesPerSecond = 60;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(separator, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    // Separators side by side give empty parts, and a text without any gives itself as the one
    // part, so the result has at least one element; clipKey() relies on this when it reads the
    // first.
    start = at + 1;
  }
}

std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// The table as the log shows it: a JSON object, numbers as JSON writes them.
std::string tableText(const TimeCorrectionTable& table) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [key, value] : table) {
    // Whole values print as 48 and not 48.0; the bound keeps the cast within the range of a 64-bit
    // integer.
    if (std::trunc(value) == value && std::fabs(value) < 9e15)
      j[key] = static_cast<std::int64_t>(value);
    else
      j[key] = value;
  }
  return j.dump();
}

}  // namespace

std::string clipKey(std::string_view name) {
  const auto byBar = split(name, '|');
  // The part after the first bar is taken whole, underscores included: "Rig|Walk_Cycle" gives
  // "walk_cycle". An empty part falls through to the underscore rule.
  if (byBar.size() >= 2 && !byBar[1].empty()) return lower(byBar[1]);
  const auto byUnderscore = split(name, '_');
  if (!byUnderscore[0].empty()) return lower(byUnderscore[0]);
  return lower(name);
}

Result<TimeCorrectionTable> parseTimeCorrections(std::string_view text) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // becomes an Error here.
  auto j = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return Error{"the file is not valid JSON"};
  if (!j.is_object()) return Error{"the file does not hold a JSON object"};
  TimeCorrectionTable table;
  for (const auto& [key, value] : j.items()) {
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
      log::warning("Animation time correction \"" + key + "\" is not a number; ignored");
      continue;
    }
    // A length below zero would play the clip backwards at an absurd rate.
    if (value.get<double>() < 0) {
      log::warning("Animation time correction \"" + key + "\" is negative; ignored");
      continue;
    }
    // A later member of the same name wins, as JSON readers do.
    auto it =
        std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == key; });
    if (it != table.end())
      it->second = value.get<double>();
    else
      table.emplace_back(key, value.get<double>());
  }
  return table;
}

std::vector<AnimationClip> prepareClips(const std::vector<std::shared_ptr<AnimationGroup>>& groups,
                                        const std::optional<TimeCorrectionTable>& corrections) {
  log::info("=== Animation Groups (with actual keyframe ranges) ===");
  if (corrections) log::info("Animation time corrections loaded: " + tableText(*corrections));

  std::vector<AnimationClip> clips;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const auto& group = groups[i];
    double start = 0, end = 0;
    bool anyKey = false;
    // Only the first and last key of each list are read, so the keys must be in ascending order.
    // anyKey lets the first list set both ends: keys from 10 to 50 give a start of 10, not the
    // initial 0.
    for (const auto& keys : group->keyFrames()) {
      if (keys.empty()) continue;
      start = anyKey ? std::min(start, keys.front()) : keys.front();
      end = anyKey ? std::max(end, keys.back()) : keys.back();
      anyKey = true;
    }
    const double length = end - start;
    const std::string key = clipKey(group->name());
    std::optional<double> corrected;
    if (corrections)
      for (const auto& [k, value] : *corrections)
        if (k == key && value != 0) corrected = value;

    AnimationClip clip;
    clip.group = group;
    clip.isPlaying = false;
    clip.currentFrame = 0.0;
    clip.actualStart = start;
    clip.actualEnd = end;
    clip.correctedDuration = corrected;
    const std::string prefix = "[" + std::to_string(i) + "] " + group->name() + " (" + key + "): ";
    // A difference of up to half a frame counts as equal and leaves the group's speed alone.
    if (corrected && std::fabs(length - *corrected) > 0.5) {
      // A clip of 60 frames corrected to 48 gets 60 / 48 = 1.25, and so plays through in the time
      // 48 frames take.
      const double ratio = length / *corrected;
      group->setSpeedRatio(ratio);
      clip.totalFrames = *corrected;
      // AnimationController multiplies the player's speed by timingCorrectionRatio, so the
      // correction survives a change of speed.
      clip.speedRatio = clip.timingCorrectionRatio = ratio;
      log::info(prefix + "GLB=" + fixed(length, 1) + "f -> CORRECT=" + fixed(*corrected, 1) +
                "f, speedRatio=" + fixed(ratio, 3));
    } else {
      clip.totalFrames = length;
      clip.speedRatio = clip.timingCorrectionRatio = 1;
      log::info(prefix + fixed(length, 1) + " frames (" + fixed(length / kClipFramesPerSecond, 2) +
                "s)" + (corrected ? " [OK]" : ""));
    }
    clips.push_back(std::move(clip));
  }
  return clips;
}

}  // namespace ombrix
