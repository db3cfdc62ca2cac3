#include "engine/internal/AnimationBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ombrix::engine::internal {
namespace {

std::string str(std::uint64_t v) {
  return std::to_string(v);
}

std::uint32_t pathComponents(AnimationPath path) {
  return path == AnimationPath::Rotation ? 4 : 3;
}

std::optional<TargetedAnimation> buildChannel(const Document& doc, AccessorReader& reader,
                                              std::uint32_t index,
                                              const AnimationChannelDef& channel,
                                              const std::vector<int>& nodeMap,
                                              const std::vector<std::uint32_t>& morphTargets) {
  // Callers have checked the target (targetFault).
  const AnimationDef& def = doc.animations[index];
  const AnimationSamplerDef& sampler = def.samplers[channel.sampler];
  const std::string what = "Animation " + str(index) + " sampler " + str(channel.sampler);
  const bool weights = *channel.path == AnimationPath::Weights;
  const std::uint32_t components =
      weights ? morphTargets[*channel.node] : pathComponents(*channel.path);

  std::vector<float> times = reader.floats(sampler.input, 1, what + " input");
  if (times.empty()) return std::nullopt;
  for (std::size_t k = 0; k < times.size(); ++k) {
    if (!std::isfinite(times[k]))
      throw GltfError(what + ": input time " + str(k) + " is not finite");
    if (k > 0 && times[k] < times[k - 1])
      throw GltfError(what + ": input times are not in ascending order");
  }
  const Accessor& output = doc.accessors[sampler.output];
  std::vector<float> values = weights ? reader.floats(sampler.output, 1, what + " output")
                                      : reader.floats(sampler.output, components, what + " output");
  const std::uint64_t perKey =
      std::uint64_t{components} * (sampler.interpolation == Interpolation::CubicSpline ? 3 : 1);
  if (values.size() != times.size() * perKey) {
    throw GltfError(what + ": output accessor " + str(sampler.output) + " has " +
                    str(output.count) + " elements for " + str(times.size()) + " keys");
  }
  TargetedAnimation animation;
  animation.node = nodeMap[*channel.node];
  animation.path = *channel.path;
  animation.interpolation = sampler.interpolation;
  animation.components = components;
  animation.frames.resize(times.size());
  for (std::size_t k = 0; k < times.size(); ++k) animation.frames[k] = times[k] * kFramesPerSecond;
  animation.values = std::move(values);
  return animation;
}

// Why a channel moves nothing in the shown scene, or nothing when it has a target.
std::string targetFault(const AnimationChannelDef& channel, const std::vector<int>& nodeMap,
                        const std::vector<std::uint32_t>& morphTargets) {
  if (!channel.fault.empty()) return channel.fault;
  if (!channel.node) return "it has no target node";
  if (!channel.path) return "path \"" + channel.pathName + "\" is not animated";
  if (nodeMap[*channel.node] < 0)
    return "target node " + str(*channel.node) + " is not in the scene";
  if (*channel.path == AnimationPath::Weights && morphTargets[*channel.node] == 0)
    return "target node " + str(*channel.node) + " has no morph targets";
  return {};
}

}  // namespace

AnimationGroup buildAnimationGroup(const Document& doc, AccessorReader& reader, std::uint32_t index,
                                   const std::vector<int>& nodeMap,
                                   const std::vector<std::uint32_t>& morphTargets, Faults& faults) {
  const AnimationDef& def = doc.animations[index];
  AnimationGroup group;
  group.name = def.name.empty() ? "animation" + str(index) : def.name;
  for (std::size_t c = 0; c < def.channels.size(); ++c) {
    const std::string part = "Animation " + str(index) + " channel " + str(c);
    if (std::string fault = targetFault(def.channels[c], nodeMap, morphTargets); !fault.empty()) {
      faults.leaveOut(Fault::ChannelTarget, part, fault);
      continue;
    }
    try {
      if (auto animation =
              buildChannel(doc, reader, index, def.channels[c], nodeMap, morphTargets)) {
        group.animations.push_back(std::move(*animation));
      }
    } catch (const LimitError&) {
      throw;
    } catch (const MissingDataError& e) {
      faults.leaveOut(Fault::MissingData, part, e.what());
    } catch (const GltfError& e) {
      faults.leaveOut(Fault::AnimationKeys, part, e.what());
    }
  }
  padToGroupRange(group);
  return group;
}

void padToGroupRange(AnimationGroup& group) {
  if (group.animations.empty()) {
    group.from = group.to = 0.0f;
    return;
  }
  float from = 0.0f;
  float to = -std::numeric_limits<float>::infinity();
  for (const TargetedAnimation& a : group.animations) {
    from = std::min(from, a.frames.front());
    to = std::max(to, a.frames.back());
  }
  group.from = from;
  group.to = std::max(to, from);
  for (TargetedAnimation& a : group.animations) {
    const std::size_t keySize = a.values.size() / a.frames.size();
    // A padding key holds the end value; cubic-spline tangents of the new key are zero.
    auto paddingKey = [&](std::size_t key) {
      std::vector<float> v(a.values.begin() + static_cast<std::ptrdiff_t>(key * keySize),
                           a.values.begin() + static_cast<std::ptrdiff_t>((key + 1) * keySize));
      if (a.interpolation == Interpolation::CubicSpline) {
        std::fill(v.begin(), v.begin() + a.components, 0.0f);
        std::fill(v.end() - a.components, v.end(), 0.0f);
      }
      return v;
    };
    if (a.frames.front() > group.from) {
      auto v = paddingKey(0);
      a.frames.insert(a.frames.begin(), group.from);
      a.values.insert(a.values.begin(), v.begin(), v.end());
    }
    if (a.frames.back() < group.to) {
      auto v = paddingKey(a.frames.size() - 1);
      a.frames.push_back(group.to);
      a.values.insert(a.values.end(), v.begin(), v.end());
    }
  }
}

}  // namespace ombrix::engine::internal
