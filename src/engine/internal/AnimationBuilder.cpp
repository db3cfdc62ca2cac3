/*
 * Builds an engine animation group from one glTF animation. Each channel is first given a target,
 * by resolvePointer() when it has a JSON pointer and otherwise from its node and path, which
 * targetFault() vets. buildChannel() then reads and checks the keys, and padToGroupRange() finally
 * stretches all the animations to a common frame range. A channel that cannot be used is reported
 * and skipped while the others go on, but a LimitError ends the whole build. Two tables indexed by
 * glTF node run through it all: nodeMap gives the engine node, negative when the scene lacks it,
 * and morphTargets the number of weights.
 */
#include "engine/internal/AnimationBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>

namespace ombrix::engine::internal {
namespace {

std::string str(std::uint64_t v) {
  return std::to_string(v);
}

// What a KHR_animation_pointer channel moves, found from its JSON pointer.
struct PointerTarget {
  // Keeps this value unless the pointer names a node's transform or weights.
  AnimationPath path = AnimationPath::Property;
  int gltfNode = -1;  // for node transforms, weights and visibility
  PropertyTarget property;
  std::uint32_t components = 1;
  // Set for node visibility, whose keys may only be switched.
  bool boolean = false;
};

// The pointer's reference tokens (RFC 6901: "~1" is "/", "~0" is "~"); nothing when it is not
// a pointer.
std::optional<std::vector<std::string>> pointerTokens(std::string_view pointer) {
  // An empty pointer is refused along with one that lacks the leading slash, so a successful
  // result has at least one token.
  if (pointer.empty() || pointer.front() != '/') return std::nullopt;
  std::vector<std::string> tokens;
  std::size_t at = 1;
  while (true) {
    // find() gives npos when no slash is left, and min() turns that into the end of the string. A
    // trailing slash yields a last, empty token: "/nodes/" becomes "nodes" and "".
    const std::size_t end = std::min(pointer.find('/', at), pointer.size());
    std::string token;
    for (std::size_t i = at; i < end; ++i) {
      if (pointer[i] != '~') {
        token.push_back(pointer[i]);
        continue;
      }
      // The escape must be complete within its own token; a "~" at the end or before another
      // character makes the whole pointer invalid.
      if (i + 1 >= end || (pointer[i + 1] != '0' && pointer[i + 1] != '1')) return std::nullopt;
      // Stepping over the digit here decodes both escapes in a single pass. "~01" therefore
      // becomes "~1"; two successive replacements could turn it into "/".
      token.push_back(pointer[++i] == '0' ? '~' : '/');
    }
    tokens.push_back(std::move(token));
    if (end == pointer.size()) break;
    at = end + 1;
  }
  return tokens;
}

// An array index token: digits without a leading zero, below `size`.
std::optional<int> tokenIndex(const std::string& token, std::size_t size) {
  // Nine digits at most keep the value at or below 999,999,999, which fits an int, so neither the
  // sum nor the final cast can overflow. "0" is accepted, "00" and "07" are not.
  if (token.empty() || token.size() > 9 || (token.size() > 1 && token[0] == '0')) return {};
  std::size_t v = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return {};
    v = v * 10 + static_cast<std::size_t>(c - '0');
  }
  if (v >= size) return {};
  return static_cast<int>(v);
}

// The pointer's target, or why it has none we animate (not found, not defined in the file, or
// not animatable here).
std::variant<PointerTarget, std::string> resolvePointer(
    const Document& doc, const std::string& pointer,
    const std::vector<std::uint32_t>& morphTargets) {
  const std::string notFollowed = "not animated here";
  auto tokens = pointerTokens(pointer);
  if (!tokens) return std::string("it is not a JSON pointer");
  const std::vector<std::string>& t = *tokens;
  // True when the tokens from position `from` on are exactly those in rest. The length is compared
  // first, which keeps the indexing in the loop within t.
  auto is = [&](std::initializer_list<std::string_view> rest, std::size_t from) {
    if (t.size() != from + rest.size()) return false;
    std::size_t i = from;
    for (std::string_view r : rest)
      if (t[i++] != r) return false;
    return true;
  };
  auto missing = [](const std::string& what) { return what + " that the file does not define"; };
  // One result shared by all branches. property() changes it through a reference and returns a
  // copy, so whatever was set earlier, such as gltfNode, is carried along.
  PointerTarget out;
  auto property = [&](AnimatedProperty p, int index, std::uint32_t components) {
    // The slot is only a filler here; the texture transform branch sets the real one afterwards.
    out.property = {p, index, TextureSlot::BaseColor};
    out.components = components;
    return out;
  };

  if (t.size() >= 3 && t[0] == "nodes") {
    auto n = tokenIndex(t[1], doc.nodes.size());
    if (!n) return std::string("it names a node that does not exist");
    // Set before the kind of target is known, so visibility carries the node too and the caller
    // can check that it is in the scene.
    out.gltfNode = *n;
    if (t.size() == 3) {
      if (t[2] == "translation" || t[2] == "scale") {
        out.path = t[2] == "scale" ? AnimationPath::Scale : AnimationPath::Translation;
        out.components = 3;
        return out;
      }
      if (t[2] == "rotation") {
        out.path = AnimationPath::Rotation;
        out.components = 4;
        return out;
      }
      if (t[2] == "weights") {
        // Without this test the channel would end up with zero components per key.
        if (morphTargets[static_cast<std::size_t>(*n)] == 0)
          return std::string("node " + t[1] + " has no morph targets");
        out.path = AnimationPath::Weights;
        out.components = morphTargets[static_cast<std::size_t>(*n)];
        return out;
      }
    }
    if (is({"extensions", "KHR_node_visibility", "visible"}, 2)) {
      out.boolean = true;
      // The index stays -1 because only the glTF node is known here; buildAnimationGroup() puts in
      // the engine node.
      return property(AnimatedProperty::NodeVisible, -1, 1);
    }
    return notFollowed;
  }

  if (t.size() >= 3 && t[0] == "materials") {
    auto m = tokenIndex(t[1], doc.materials.size());
    if (!m) return std::string("it names a material that does not exist");
    // Needed to tell whether the optional part a pointer names is there at all: a value of an
    // absent texture or layer is refused, not created.
    const Material& mat = doc.materials[static_cast<std::size_t>(*m)];
    if (is({"pbrMetallicRoughness", "baseColorFactor"}, 2))
      return property(AnimatedProperty::BaseColorFactor, *m, 4);
    if (is({"pbrMetallicRoughness", "metallicFactor"}, 2))
      return property(AnimatedProperty::MetallicFactor, *m, 1);
    if (is({"pbrMetallicRoughness", "roughnessFactor"}, 2))
      return property(AnimatedProperty::RoughnessFactor, *m, 1);
    if (is({"emissiveFactor"}, 2)) return property(AnimatedProperty::EmissiveFactor, *m, 3);
    if (is({"alphaCutoff"}, 2)) return property(AnimatedProperty::AlphaCutoff, *m, 1);
    if (is({"normalTexture", "scale"}, 2)) {
      if (!mat.normalTexture.present()) return missing("a normal texture");
      return property(AnimatedProperty::NormalScale, *m, 1);
    }
    if (is({"occlusionTexture", "strength"}, 2)) {
      if (!mat.occlusionTexture.present()) return missing("an occlusion texture");
      return property(AnimatedProperty::OcclusionStrength, *m, 1);
    }
    // A texture's KHR_texture_transform: .../<texture>/extensions/KHR_texture_transform/<value>
    struct Slot {
      std::vector<std::string_view> path;
      TextureSlot slot;
      const TextureRef* ref;
    };
    // Path tokens between the material's index and "extensions", paired with the slot they stand
    // for and the texture reference to check.
    const Slot slots[] = {
        {{"pbrMetallicRoughness", "baseColorTexture"},
         TextureSlot::BaseColor,
         &mat.baseColorTexture},
        {{"pbrMetallicRoughness", "metallicRoughnessTexture"},
         TextureSlot::MetallicRoughness,
         &mat.metallicRoughnessTexture},
        {{"normalTexture"}, TextureSlot::Normal, &mat.normalTexture},
        {{"occlusionTexture"}, TextureSlot::Occlusion, &mat.occlusionTexture},
        {{"emissiveTexture"}, TextureSlot::Emissive, &mat.emissiveTexture},
    };
    for (const Slot& slot : slots) {
      const std::size_t n = slot.path.size();
      // The exact length is tested first, which makes the indexing after it valid. For the base
      // color texture n is 2, so 7 tokens are needed: materials, 0, pbrMetallicRoughness,
      // baseColorTexture, extensions, KHR_texture_transform, offset.
      if (t.size() != 2 + n + 3 || !std::equal(slot.path.begin(), slot.path.end(), t.begin() + 2) ||
          t[2 + n] != "extensions" || t[3 + n] != "KHR_texture_transform")
        continue;
      if (!slot.ref->transform) return missing("a texture transform");
      const std::string& value = t[4 + n];
      // The copies that property() returns are dropped here; what counts is its effect on out.
      if (value == "offset")
        property(AnimatedProperty::TextureOffset, *m, 2);
      else if (value == "rotation")
        property(AnimatedProperty::TextureRotation, *m, 1);
      else if (value == "scale")
        property(AnimatedProperty::TextureScale, *m, 2);
      else
        return notFollowed;
      // Must follow the calls above, because property() resets the slot to BaseColor.
      out.property.slot = slot.slot;
      return out;
    }
    // The layers: /materials/i/extensions/<extension>/<value>, present only when the material
    // names the extension.
    if (t.size() == 5 && t[2] == "extensions") {
      struct Layer {
        std::string_view extension, value;
        AnimatedProperty property;
        std::uint32_t components;
        // When false, the pointer is refused as naming something the file does not define.
        bool present;
      };
      // Emissive strength, ior and dispersion are marked present for every material, so pointers
      // to them are followed without a look at the material. The attenuation distance needs more
      // than its volume layer: an infinite distance counts as not defined and gives no finite
      // value to animate from.
      const Layer layers[] = {
          {"KHR_materials_emissive_strength", "emissiveStrength",
           AnimatedProperty::EmissiveStrength, 1, true},
          {"KHR_materials_ior", "ior", AnimatedProperty::Ior, 1, true},
          {"KHR_materials_specular", "specularFactor", AnimatedProperty::SpecularFactor, 1,
           mat.specular.has_value()},
          {"KHR_materials_specular", "specularColorFactor", AnimatedProperty::SpecularColorFactor,
           3, mat.specular.has_value()},
          {"KHR_materials_clearcoat", "clearcoatFactor", AnimatedProperty::ClearcoatFactor, 1,
           mat.clearcoat.has_value()},
          {"KHR_materials_clearcoat", "clearcoatRoughnessFactor",
           AnimatedProperty::ClearcoatRoughnessFactor, 1, mat.clearcoat.has_value()},
          {"KHR_materials_sheen", "sheenColorFactor", AnimatedProperty::SheenColorFactor, 3,
           mat.sheen.has_value()},
          {"KHR_materials_sheen", "sheenRoughnessFactor", AnimatedProperty::SheenRoughnessFactor, 1,
           mat.sheen.has_value()},
          {"KHR_materials_transmission", "transmissionFactor", AnimatedProperty::TransmissionFactor,
           1, mat.transmission.has_value()},
          {"KHR_materials_volume", "thicknessFactor", AnimatedProperty::ThicknessFactor, 1,
           mat.volume.has_value()},
          {"KHR_materials_volume", "attenuationDistance", AnimatedProperty::AttenuationDistance, 1,
           mat.volume.has_value() && std::isfinite(mat.volume->attenuationDistance)},
          {"KHR_materials_volume", "attenuationColor", AnimatedProperty::AttenuationColor, 3,
           mat.volume.has_value()},
          {"KHR_materials_iridescence", "iridescenceFactor", AnimatedProperty::IridescenceFactor, 1,
           mat.iridescence.has_value()},
          {"KHR_materials_iridescence", "iridescenceIor", AnimatedProperty::IridescenceIor, 1,
           mat.iridescence.has_value()},
          {"KHR_materials_iridescence", "iridescenceThicknessMinimum",
           AnimatedProperty::IridescenceThicknessMinimum, 1, mat.iridescence.has_value()},
          {"KHR_materials_iridescence", "iridescenceThicknessMaximum",
           AnimatedProperty::IridescenceThicknessMaximum, 1, mat.iridescence.has_value()},
          {"KHR_materials_anisotropy", "anisotropyStrength", AnimatedProperty::AnisotropyStrength,
           1, mat.anisotropy.has_value()},
          {"KHR_materials_anisotropy", "anisotropyRotation", AnimatedProperty::AnisotropyRotation,
           1, mat.anisotropy.has_value()},
          {"KHR_materials_dispersion", "dispersion", AnimatedProperty::Dispersion, 1, true},
      };
      for (const Layer& layer : layers) {
        // Both names must match, as several rows share an extension.
        if (t[3] != layer.extension || t[4] != layer.value) continue;
        if (!layer.present) return missing(std::string(layer.extension) + " " + t[4]);
        return property(layer.property, *m, layer.components);
      }
    }
    return notFollowed;
  }

  if (t.size() >= 5 && t[0] == "extensions" && t[1] == "KHR_lights_punctual" && t[2] == "lights") {
    auto l = tokenIndex(t[3], doc.lights.size());
    if (!l) return std::string("it names a light that does not exist");
    const Light& light = doc.lights[static_cast<std::size_t>(*l)];
    const bool spot = light.type == Light::Type::Spot;
    if (is({"color"}, 4)) return property(AnimatedProperty::LightColor, *l, 3);
    if (is({"intensity"}, 4)) return property(AnimatedProperty::LightIntensity, *l, 1);
    if (is({"range"}, 4)) {
      // A range of zero or less counts as no range, so there is nothing to animate.
      if (light.range <= 0) return missing("a light range");
      return property(AnimatedProperty::LightRange, *l, 1);
    }
    if (is({"spot", "innerConeAngle"}, 4) || is({"spot", "outerConeAngle"}, 4)) {
      if (!spot) return missing("a spot cone");
      // t[5] exists because is() has just matched two tokens from position 4 on, which means
      // exactly six in all.
      return property(t[5] == "innerConeAngle" ? AnimatedProperty::LightInnerConeAngle
                                               : AnimatedProperty::LightOuterConeAngle,
                      *l, 1);
    }
    return notFollowed;
  }

  if (t.size() == 4 && t[0] == "cameras") {
    auto c = tokenIndex(t[1], doc.cameras.size());
    if (!c) return std::string("it names a camera that does not exist");
    const Camera& camera = doc.cameras[static_cast<std::size_t>(*c)];
    // The pointer has to name the projection the camera really has; "orthographic" on a
    // perspective camera is refused even if the value, such as znear, exists in both.
    const std::string_view kind = camera.perspective ? "perspective" : "orthographic";
    if (t[2] != kind) return missing("a camera of that kind");
    if (camera.perspective) {
      if (t[3] == "yfov") return property(AnimatedProperty::CameraYfov, *c, 1);
      if (t[3] == "znear") return property(AnimatedProperty::CameraZnear, *c, 1);
      if (t[3] == "aspectRatio") {
        // Zero or less means the file gave no aspect ratio. The far plane of a perspective camera
        // is treated the same way below, while an orthographic one is accepted without a test.
        if (camera.aspectRatio <= 0) return missing("an aspect ratio");
        return property(AnimatedProperty::CameraAspectRatio, *c, 1);
      }
      if (t[3] == "zfar") {
        if (camera.zfar <= 0) return missing("a far plane");
        return property(AnimatedProperty::CameraZfar, *c, 1);
      }
    } else {
      if (t[3] == "xmag") return property(AnimatedProperty::CameraXmag, *c, 1);
      if (t[3] == "ymag") return property(AnimatedProperty::CameraYmag, *c, 1);
      if (t[3] == "znear") return property(AnimatedProperty::CameraZnear, *c, 1);
      if (t[3] == "zfar") return property(AnimatedProperty::CameraZfar, *c, 1);
    }
    return notFollowed;
  }
  return notFollowed;
}

// Meant for node transforms only: 4 for a quaternion, 3 for translation and scale. The number of
// weights depends on the node, so callers take it from morphTargets.
std::uint32_t pathComponents(AnimationPath path) {
  return path == AnimationPath::Rotation ? 4 : 3;
}

// What a channel writes: a node's transform or weights, or a property.
struct ChannelTarget {
  AnimationPath path = AnimationPath::Translation;
  int node = -1;  // engine node
  PropertyTarget property;
  std::uint32_t components = 3;
  bool boolean = false;  // keys are switched, never blended
};

// Gives nothing for a sampler without keys, which drops the channel without a report. Keys that
// are present but unusable throw, and the caller decides what becomes of the channel.
std::optional<TargetedAnimation> buildChannel(const Document& doc, AccessorReader& reader,
                                              std::uint32_t index,
                                              const AnimationChannelDef& channel,
                                              const ChannelTarget& target) {
  const AnimationDef& def = doc.animations[index];
  const AnimationSamplerDef& sampler = def.samplers[channel.sampler];
  const std::string what = "Animation " + str(index) + " sampler " + str(channel.sampler);
  const bool weights = target.path == AnimationPath::Weights;
  const std::uint32_t components = target.components;

  std::vector<float> times = reader.floats(sampler.input, 1, what + " input");
  if (times.empty()) return std::nullopt;
  for (std::size_t k = 0; k < times.size(); ++k) {
    // This test has to come before the order test: comparisons with NaN are false, so a NaN time
    // would pass as ascending.
    if (!std::isfinite(times[k]))
      throw GltfError(what + ": input time " + str(k) + " is not finite");
    // Equal neighbouring times are allowed; only a step backwards is refused.
    if (k > 0 && times[k] < times[k - 1])
      throw GltfError(what + ": input times are not in ascending order");
  }
  const Accessor& output = doc.accessors[sampler.output];
  // glTF stores weights as single scalars, all the targets of one key after another, so they are
  // read with one component, however many targets there are.
  std::vector<float> values = weights ? reader.floats(sampler.output, 1, what + " output")
                                      : reader.floats(sampler.output, components, what + " output");
  // Cubic splines store three groups per key: in-tangent, value and out-tangent. A translation
  // then takes 3 * 3 = 9 floats per key, so 10 keys need 90 floats, or 30 elements. Linear weights
  // for 5 targets and 10 keys need 50 scalars. Switches never come here as splines, since
  // buildAnimationGroup() has refused those.
  const std::uint64_t perKey =
      std::uint64_t{components} * (sampler.interpolation == Interpolation::CubicSpline ? 3 : 1);
  if (values.size() != times.size() * perKey) {
    throw GltfError(what + ": output accessor " + str(sampler.output) + " has " +
                    str(output.count) + " elements for " + str(times.size()) + " keys");
  }
  TargetedAnimation animation;
  animation.node = target.node;
  animation.path = target.path;
  animation.property = target.property;
  // A switch has no values between its keys.
  animation.interpolation = target.boolean ? Interpolation::Step : sampler.interpolation;
  animation.components = components;
  animation.frames.resize(times.size());
  // Key times go from seconds to frames here; the group's range and the padding keys are in frames
  // as well.
  for (std::size_t k = 0; k < times.size(); ++k) animation.frames[k] = times[k] * kFramesPerSecond;
  animation.values = std::move(values);
  return animation;
}

// Why a channel moves nothing in the shown scene, or nothing when it has a target.
std::string targetFault(const AnimationChannelDef& channel, const std::vector<int>& nodeMap,
                        const std::vector<std::uint32_t>& morphTargets) {
  // The order matters: node and path are optional and are dereferenced only after the tests that
  // show they are set.
  if (!channel.fault.empty()) return channel.fault;
  if (!channel.node) return "it has no target node";
  // The Property path can be reached only through a pointer, so on an ordinary channel it counts
  // as unknown.
  if (!channel.path || *channel.path == AnimationPath::Property)
    return "path \"" + channel.pathName + "\" is not animated";
  if (nodeMap[*channel.node] < 0)
    return "target node " + str(*channel.node) + " is not in the scene";
  if (*channel.path == AnimationPath::Weights && morphTargets[*channel.node] == 0)
    return "target node " + str(*channel.node) + " has no morph targets";
  return {};
}

// A pointer as a warning shows it: a hostile file's pointer can be long.
std::string shownPointer(const std::string& pointer) {
  // Pointers of up to 120 bytes are shown whole; longer ones are cut there and end in dots.
  constexpr std::size_t kShown = 120;
  return pointer.size() <= kShown ? pointer : pointer.substr(0, kShown) + "...";
}

}  // namespace

// The index must name an existing animation. The group is returned even if all its channels were
// left out; it is then empty, with a range of 0 to 0.
AnimationGroup buildAnimationGroup(const Document& doc, AccessorReader& reader, std::uint32_t index,
                                   const std::vector<int>& nodeMap,
                                   const std::vector<std::uint32_t>& morphTargets, Faults& faults) {
  const AnimationDef& def = doc.animations[index];
  AnimationGroup group;
  // An unnamed animation is named after its index, so number 2 becomes "animation2".
  group.name = def.name.empty() ? "animation" + str(index) : def.name;
  for (std::size_t c = 0; c < def.channels.size(); ++c) {
    const std::string part = "Animation " + str(index) + " channel " + str(c);
    const AnimationChannelDef& channel = def.channels[c];
    ChannelTarget target;
    // A channel that already carries a fault skips the pointer and goes to targetFault(), which
    // hands that fault on.
    if (channel.fault.empty() && channel.pointer) {
      auto resolved = resolvePointer(doc, *channel.pointer, morphTargets);
      std::string why;
      if (auto* fault = std::get_if<std::string>(&resolved)) {
        why = *fault;
      } else {
        const PointerTarget& p = std::get<PointerTarget>(resolved);
        // Stays -1 both for targets that are not nodes and for nodes outside the scene; the test
        // of gltfNode below tells the two apart.
        const int node = p.gltfNode >= 0 ? nodeMap[static_cast<std::size_t>(p.gltfNode)] : -1;
        const Accessor& output = doc.accessors[def.samplers[channel.sampler].output];
        // Weights are stored as scalars, so the accessor must have one component even when each
        // key drives several targets.
        const std::uint32_t wanted = p.path == AnimationPath::Weights ? 1 : p.components;
        if (p.gltfNode >= 0 && node < 0)
          why = "node " + str(static_cast<std::uint64_t>(p.gltfNode)) + " is not in the scene";
        else if (componentCount(output.type) != wanted)
          why = "its keys hold " + std::string(accessorTypeName(output.type)) + " values for " +
                str(wanted) + (wanted == 1 ? " number" : " numbers");
        else if (p.boolean &&
                 def.samplers[channel.sampler].interpolation == Interpolation::CubicSpline)
          why = "a switch cannot be interpolated as a spline";
        target = {p.path, node, p.property, p.components, p.boolean};
        // Visibility is addressed by engine node. Materials, lights and cameras keep the index
        // they have in the file.
        if (p.path == AnimationPath::Property &&
            p.property.property == AnimatedProperty::NodeVisible)
          target.property.index = node;
      }
      // Tested only after target has been filled in; when there is a reason to refuse, the
      // continue leaves that target unused.
      if (!why.empty()) {
        faults.report(
            Fault::PointerNotFollowed, part,
            part + " is left out: pointer \"" + shownPointer(*channel.pointer) + "\": " + why);
        continue;
      }
    } else if (std::string fault = targetFault(channel, nodeMap, morphTargets); !fault.empty()) {
      faults.leaveOut(Fault::ChannelTarget, part, fault);
      continue;
    } else {
      // The number of weights comes from the node's morph targets, which targetFault() has just
      // found to be more than zero.
      const bool weights = *channel.path == AnimationPath::Weights;
      target = {*channel.path,
                nodeMap[*channel.node],
                {},
                weights ? morphTargets[*channel.node] : pathComponents(*channel.path),
                false};
    }
    try {
      if (auto animation = buildChannel(doc, reader, index, channel, target)) {
        group.animations.push_back(std::move(*animation));
      }
    } catch (const LimitError&) {
      // Caught first and passed on, so that the handlers below cannot turn an exceeded limit into
      // a mere skipped channel.
      throw;
    } catch (const MissingDataError& e) {
      // Stands before the general handler so that absent data is reported as its own kind of
      // fault, not as bad keys.
      faults.leaveOut(Fault::MissingData, part, e.what());
    } catch (const GltfError& e) {
      faults.leaveOut(Fault::AnimationKeys, part, e.what());
    }
  }
  // Has to wait for the loop to end, because the common range depends on all the channels that
  // were kept.
  padToGroupRange(group);
  return group;
}

// Gives all animations of a group the same first and last frame by adding keys that hold their end
// values. With one animation over frames 30 to 90 and another over 0 to 60, the range is 0 to 90:
// the first gains a key at 0, the second a key at 90.
void padToGroupRange(AnimationGroup& group) {
  // Without this the end of the range would be taken from the minus infinity that the search below
  // starts with.
  if (group.animations.empty()) {
    group.from = group.to = 0.0f;
    return;
  }
  // Starting at 0 means the range never begins later than frame 0, even if the earliest key does;
  // keys before 0 pull it back further.
  float from = 0.0f;
  float to = -std::numeric_limits<float>::infinity();
  for (const TargetedAnimation& a : group.animations) {
    // front() and back() need at least one key in each animation, which buildChannel() ensures by
    // returning nothing for an empty sampler.
    from = std::min(from, a.frames.front());
    to = std::max(to, a.frames.back());
  }
  group.from = from;
  group.to = std::max(to, from);
  for (TargetedAnimation& a : group.animations) {
    // Floats per key: the component count, or three times that for cubic splines. Adding a key
    // lengthens both arrays in step, so the number still holds for the second padding below.
    const std::size_t keySize = a.values.size() / a.frames.size();
    // A padding key holds the end value; cubic-spline tangents of the new key are zero.
    auto paddingKey = [&](std::size_t key) {
      // A copy is needed because the key is inserted into the very vector it comes from, and
      // insert() must not be given a range of its own vector.
      std::vector<float> v(a.values.begin() + static_cast<std::ptrdiff_t>(key * keySize),
                           a.values.begin() + static_cast<std::ptrdiff_t>((key + 1) * keySize));
      if (a.interpolation == Interpolation::CubicSpline) {
        // Clears the first and last groups of the key and leaves the value between them. With 3
        // components, floats 0 to 2 and 6 to 8 become zero and 3 to 5 stay.
        std::fill(v.begin(), v.begin() + a.components, 0.0f);
        std::fill(v.end() - a.components, v.end(), 0.0f);
      }
      return v;
    };
    // Strictly greater, so an animation that already starts at the group's first frame gets no
    // second key there.
    if (a.frames.front() > group.from) {
      auto v = paddingKey(0);
      a.frames.insert(a.frames.begin(), group.from);
      a.values.insert(a.values.begin(), v.begin(), v.end());
    }
    if (a.frames.back() < group.to) {
      // The last key is looked up after the possible insertion at the front, which has shifted the
      // indices. A single key at frame 30 in a range of 0 to 90 ends up as keys at 0, 30 and 90,
      // all with the same value.
      auto v = paddingKey(a.frames.size() - 1);
      a.frames.push_back(group.to);
      a.values.insert(a.values.end(), v.begin(), v.end());
    }
  }
}

}  // namespace ombrix::engine::internal
