// Turning a model's animation groups into the clip records the store keeps: the measured key
// range of each clip, and an optional correction of its playing time from a table of
// clip key -> frame count that the user supplies.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Result.h"
#include "state/AnimationTypes.h"

namespace ombrix {

// Clip key to corrected frame count, in the file's order.
using TimeCorrectionTable = std::vector<std::pair<std::string, double>>;

// "Armature|Walk" -> "walk", "Rig|Run|Fast" -> "run", "Walk_Cycle" -> "walk", "_Jump" -> "_jump".
std::string clipKey(std::string_view groupName);

// Parses a time-correction file: a JSON object of clip keys to numbers. Members whose value is
// not a number are left out with a warning naming them.
Result<TimeCorrectionTable> parseTimeCorrections(std::string_view text);

// Builds one clip per group (in order), applies the corrections to the groups' speed ratios
// and writes the log lines that describe them.
std::vector<AnimationClip> prepareClips(const std::vector<std::shared_ptr<AnimationGroup>>& groups,
                                        const std::optional<TimeCorrectionTable>& corrections);

}  // namespace ombrix
