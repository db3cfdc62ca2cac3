// Turns a glTF animation into an animation group: key times become frame numbers (seconds x
// kFramesPerSecond) and every channel is padded with its first and last value to span the
// group's range.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Scene.h"
#include "engine/internal/AccessorReader.h"
#include "engine/internal/ImportRules.h"

namespace ombrix::engine::internal {

// nodeMap: engine node of each glTF node (-1 when outside the scene); morphTargets: the morph
// target count of the mesh each glTF node carries. A channel that targets nothing is left out
// through `faults`.
AnimationGroup buildAnimationGroup(const Document& doc, AccessorReader& reader,
                                   std::uint32_t animation, const std::vector<int>& nodeMap,
                                   const std::vector<std::uint32_t>& morphTargets, Faults& faults);

// Pads every channel to [from, to], the range over all channels (from is at most 0).
void padToGroupRange(AnimationGroup& group);

}  // namespace ombrix::engine::internal
