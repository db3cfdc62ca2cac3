/*
 * Turns keyframes into changes to the model. Calls that move or seek the group settle on a frame
 * and hand it to apply(), which samples each targeted animation into one reused buffer and writes
 * the result to a node's transform, its morph weights or a model property. after() works out a
 * later position without storing it, so advance() can commit that position while poseAhead() only
 * shows it. The group is looked up by index on each use, and a disposed player or a bad index
 * turns these calls into no-ops.
 */
#include "engine/animation/AnimationGroupPlayer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <iterator>

namespace ombrix::engine {
namespace {

// Keys store x, y, z, w, while the glm constructor takes w first: the floats 0, 0, 0, 1 give the
// identity.
glm::quat toQuat(const float* v) {
  return glm::quat(v[3], v[0], v[1], v[2]);
}

// Hermite basis for CUBICSPLINE: values hold in-tangent, value, out-tangent per key.
void cubic(const TargetedAnimation& a, std::size_t k0, float t, float seconds,
           std::vector<float>& out) {
  // Each key takes 3 * c floats. With c = 3, key 2 starts at float 18: in-tangent 18 to 20, value
  // 21 to 23, out-tangent 24 to 26. A segment uses the out-tangent of its first key and the
  // in-tangent of its second.
  const std::size_t c = a.components;
  const float* v0 = &a.values[(k0 * 3 + 1) * c];
  const float* b0 = &a.values[(k0 * 3 + 2) * c];
  const float* a1 = &a.values[((k0 + 1) * 3 + 0) * c];
  const float* v1 = &a.values[((k0 + 1) * 3 + 1) * c];
  const float t2 = t * t, t3 = t2 * t;
  // At t = 0 only h00 is 1 and at t = 1 only h01 is, the rest being 0, so the curve meets both
  // keys exactly. At t = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125.
  const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2,
              h11 = t3 - t2;
  for (std::size_t i = 0; i < c; ++i)
    out[i] = h00 * v0[i] + h10 * seconds * b0[i] + h01 * v1[i] + h11 * seconds * a1[i];
}

}  // namespace

// The result has a.components floats on every path; a track without keys or with too few values
// gives zeros, so the size alone does not show that sampling failed.
void sampleAnimation(const TargetedAnimation& a, float frame, std::vector<float>& out) {
  const std::size_t c = a.components;
  out.assign(c, 0.0f);
  const std::size_t keys = a.frames.size();
  const std::size_t stride = a.interpolation == Interpolation::CubicSpline ? 3 : 1;
  if (keys == 0 || c == 0 || a.values.size() < keys * c * stride) return;
  // Skips the in-tangent that precedes the value in a cubic key; other tracks hold the bare value.
  auto valueAt = [&](std::size_t k) { return &a.values[(k * stride + (stride == 3 ? 1 : 0)) * c]; };
  if (frame <= a.frames.front() || keys == 1) {
    std::copy_n(valueAt(0), c, out.begin());
    return;
  }
  if (frame >= a.frames.back()) {
    std::copy_n(valueAt(keys - 1), c, out.begin());
    return;
  }
  // The returns above leave only frames strictly between the first and last key, so k1 is at least
  // 1 and k0 is valid. With keys at 0, 30 and 60, frame 30 gives k0 = 1, k1 = 2 and t = 0: a frame
  // on a key belongs to the segment it opens.
  const auto upper = std::upper_bound(a.frames.begin(), a.frames.end(), frame);
  const std::size_t k1 = static_cast<std::size_t>(upper - a.frames.begin());
  const std::size_t k0 = k1 - 1;
  const float span = a.frames[k1] - a.frames[k0];
  const float t = span > 0 ? (frame - a.frames[k0]) / span : 0.0f;
  const bool rotation = a.path == AnimationPath::Rotation && c == 4;
  switch (a.interpolation) {
    case Interpolation::Step:
      std::copy_n(valueAt(k0), c, out.begin());
      return;
    case Interpolation::Linear:
      if (rotation) {
        // Interpolating x, y, z and w separately would leave the unit sphere and turn at an uneven
        // rate; slerp keeps a steady rate along the shorter arc.
        glm::quat q = glm::slerp(toQuat(valueAt(k0)), toQuat(valueAt(k1)), t);
        out = {q.x, q.y, q.z, q.w};
      } else {
        const float* v0 = valueAt(k0);
        const float* v1 = valueAt(k1);
        for (std::size_t i = 0; i < c; ++i) out[i] = v0[i] + (v1[i] - v0[i]) * t;
      }
      return;
    case Interpolation::CubicSpline:
      // Tangents are per second but the span is in frames, hence the division.
      cubic(a, k0, t, span / kFramesPerSecond, out);
      if (rotation) {
        // The cubic is evaluated per component, so its result is generally not of unit length.
        glm::quat q = glm::normalize(toQuat(out.data()));
        out = {q.x, q.y, q.z, q.w};
      }
      return;
  }
}

bool writeProperty(Model& model, const PropertyTarget& target, std::span<const float> v) {
  // This has to come before the range limits, because std::clamp hands a NaN back unchanged.
  for (float x : v)
    if (!std::isfinite(x)) return false;  // a broken key leaves the value as it was
  const auto in = [](int i, std::size_t size) {
    return i >= 0 && static_cast<std::size_t>(i) < size;
  };
  const std::size_t n = v.size();
  auto unit = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
  auto positive = [](float x) { return std::max(x, 0.0f); };
  auto vec3 = [&](auto f) { return glm::vec3(f(v[0]), f(v[1]), f(v[2])); };
  using P = AnimatedProperty;
  const P p = target.property;
  if (p == P::NodeVisible) {
    if (!in(target.index, model.nodes.size()) || n != 1) return false;
    model.nodes[static_cast<std::size_t>(target.index)].visible = v[0] != 0.0f;
    return true;
  }
  // This test and the camera one rely on the order of the enumerators. A new property placed
  // inside either range without its own case would reach the default branch and be written as the
  // outer cone angle or the far plane.
  if (p >= P::LightColor && p <= P::LightOuterConeAngle) {
    if (!in(target.index, model.lights.size())) return false;
    Light& l = model.lights[static_cast<std::size_t>(target.index)];
    constexpr float kRightAngle = 1.5707964f;
    switch (p) {
      case P::LightColor:
        if (n != 3) return false;
        l.color = vec3(positive);
        return true;
      case P::LightIntensity:
        l.intensity = positive(v[0]);
        return true;
      case P::LightRange:
        l.range = positive(v[0]);
        return true;
      case P::LightInnerConeAngle:
        l.innerConeAngle = std::clamp(v[0], 0.0f, kRightAngle);
        return true;
      default:
        l.outerConeAngle = std::clamp(v[0], 0.0f, kRightAngle);
        return true;
    }
  }
  if (p >= P::CameraYfov && p <= P::CameraZfar) {
    if (!in(target.index, model.cameras.size())) return false;
    Camera& c = model.cameras[static_cast<std::size_t>(target.index)];
    // Values the projection cannot use are left as they were.
    if (p != P::CameraXmag && p != P::CameraYmag && v[0] <= 0.0f) return false;
    // Magnifications may be negative, so for them only zero is refused. The other values have to
    // be above zero, and the field of view must also stay below half a turn.
    switch (p) {
      case P::CameraYfov:
        if (v[0] >= 3.14159f) return false;
        c.yfov = v[0];
        return true;
      case P::CameraAspectRatio:
        c.aspectRatio = v[0];
        return true;
      case P::CameraXmag:
        if (v[0] == 0.0f) return false;
        c.xmag = v[0];
        return true;
      case P::CameraYmag:
        if (v[0] == 0.0f) return false;
        c.ymag = v[0];
        return true;
      case P::CameraZnear:
        c.znear = v[0];
        return true;
      default:
        c.zfar = v[0];
        return true;
    }
  }
  if (!in(target.index, model.materials.size())) return false;
  Material& m = model.materials[static_cast<std::size_t>(target.index)];
  switch (p) {
    case P::BaseColorFactor:
      if (n != 4) return false;
      m.baseColorFactor = glm::vec4(unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3]));
      return true;
    case P::MetallicFactor:
      m.metallicFactor = unit(v[0]);
      return true;
    case P::RoughnessFactor:
      m.roughnessFactor = unit(v[0]);
      return true;
    case P::EmissiveFactor:
      if (n != 3) return false;
      m.emissiveFactor = vec3(unit);
      return true;
    case P::EmissiveStrength:
      m.emissiveStrength = positive(v[0]);
      return true;
    case P::AlphaCutoff:
      m.alphaCutoff = positive(v[0]);
      return true;
    case P::NormalScale:
      m.normalTexture.scale = v[0];
      return true;
    case P::OcclusionStrength:
      m.occlusionTexture.scale = unit(v[0]);
      return true;
    case P::TextureOffset:
    case P::TextureRotation:
    case P::TextureScale: {
      // The order of this array gives target.slot its meaning: 0 is base color, 2 is normal, 4 is
      // emissive. Reordering it would send animations to other textures.
      TextureRef* refs[] = {&m.baseColorTexture, &m.metallicRoughnessTexture, &m.normalTexture,
                            &m.occlusionTexture, &m.emissiveTexture};
      // The cast makes a negative slot huge, so the single upper bound check refuses it too. A
      // texture without a transform is refused rather than given one.
      const auto slot = static_cast<std::size_t>(target.slot);
      if (slot >= std::size(refs) || !refs[slot]->transform) return false;
      TextureTransform& x = *refs[slot]->transform;
      if (p == P::TextureRotation) {
        x.rotation = v[0];
      } else {
        if (n != 2) return false;
        (p == P::TextureOffset ? x.offset : x.scale) = glm::vec2(v[0], v[1]);
      }
      return true;
    }
    case P::Ior:
      // Zero is kept as a value of its own; anything else is raised to at least 1, so 0.5 becomes
      // 1.
      m.ior = v[0] == 0.0f ? 0.0f : std::max(v[0], 1.0f);
      return true;
    case P::Dispersion:
      m.dispersion = positive(v[0]);
      return true;
    default:
      break;
  }
  // The layers, when the material has them (as the import checked).
  switch (p) {
    // An absent layer is never created here, since that would change the kind of material in the
    // middle of playback.
    case P::SpecularFactor:
      if (!m.specular) return false;
      m.specular->factor = unit(v[0]);
      return true;
    case P::SpecularColorFactor:
      if (!m.specular || n != 3) return false;
      m.specular->colorFactor = vec3(positive);
      return true;
    case P::ClearcoatFactor:
      if (!m.clearcoat) return false;
      m.clearcoat->factor = unit(v[0]);
      return true;
    case P::ClearcoatRoughnessFactor:
      if (!m.clearcoat) return false;
      m.clearcoat->roughnessFactor = unit(v[0]);
      return true;
    case P::SheenColorFactor:
      if (!m.sheen || n != 3) return false;
      m.sheen->colorFactor = vec3(unit);
      return true;
    case P::SheenRoughnessFactor:
      if (!m.sheen) return false;
      m.sheen->roughnessFactor = unit(v[0]);
      return true;
    case P::TransmissionFactor:
      if (!m.transmission) return false;
      m.transmission->factor = unit(v[0]);
      return true;
    case P::ThicknessFactor:
      if (!m.volume) return false;
      m.volume->thicknessFactor = positive(v[0]);
      return true;
    case P::AttenuationDistance:
      // Zero is refused instead of clamped, because absorption over a distance divides by it; the
      // previous distance stays.
      if (!m.volume || v[0] <= 0.0f) return false;
      m.volume->attenuationDistance = v[0];
      return true;
    case P::AttenuationColor:
      if (!m.volume || n != 3) return false;
      m.volume->attenuationColor = vec3(unit);
      return true;
    case P::IridescenceFactor:
      if (!m.iridescence) return false;
      m.iridescence->factor = unit(v[0]);
      return true;
    case P::IridescenceIor:
      if (!m.iridescence) return false;
      m.iridescence->ior = std::max(v[0], 1.0f);
      return true;
    case P::IridescenceThicknessMinimum:
      if (!m.iridescence) return false;
      m.iridescence->thicknessMinimum = positive(v[0]);
      return true;
    case P::IridescenceThicknessMaximum:
      if (!m.iridescence) return false;
      m.iridescence->thicknessMaximum = positive(v[0]);
      return true;
    case P::AnisotropyStrength:
      if (!m.anisotropy) return false;
      m.anisotropy->strength = unit(v[0]);
      return true;
    case P::AnisotropyRotation:
      if (!m.anisotropy) return false;
      m.anisotropy->rotation = v[0];
      return true;
    default:
      return false;
  }
}

// The parameter hides the method of the same name, which is why the body calls this->group().
AnimationGroupPlayer::AnimationGroupPlayer(Model& model, int group)
    : model_(&model), group_(group) {
  // Kept apart from the model: a disposed player outlives the model it played.
  if (const AnimationGroup* g = this->group()) name_ = g->name;
}

// disposed_ is tested first so that model_ is not followed once the player is disposed, when the
// model may be gone. Looking the group up afresh also avoids holding a pointer into a vector that
// may reallocate.
const AnimationGroup* AnimationGroupPlayer::group() const {
  if (disposed_ || group_ < 0 || static_cast<std::size_t>(group_) >= model_->animationGroups.size())
    return nullptr;
  return &model_->animationGroups[static_cast<std::size_t>(group_)];
}

const std::string& AnimationGroupPlayer::name() const {
  return name_;
}

float AnimationGroupPlayer::from() const {
  return group() ? group()->from : 0.0f;
}
float AnimationGroupPlayer::to() const {
  return group() ? group()->to : 0.0f;
}

std::vector<std::vector<double>> AnimationGroupPlayer::keyFrames() const {
  std::vector<std::vector<double>> out;
  if (const AnimationGroup* g = group())
    for (const auto& a : g->animations) out.emplace_back(a.frames.begin(), a.frames.end());
  return out;
}

void AnimationGroupPlayer::play(Repeat repeat, bool reversed) {
  if (!group()) return;
  repeat_ = repeat;
  // A single pass asked for where one would end at once (a seek to its last frame) plays anew.
  const bool atEnd = repeat == Repeat::Once && (reversed ? frame_ <= from() : frame_ >= to());
  // A new pass is posed at once, so the model shows its first frame before any advance().
  // Otherwise frame_ is kept: a group paused at 20 goes on from 20.
  if (!started_ || ended_ || atEnd) {
    started_ = true;
    ended_ = false;
    frame_ = reversed ? to() : from();
    direction_ = reversed ? -1 : 1;
    apply(frame_);
  } else if (reversed != reversed_) {
    // The comparison is with the last requested direction, not direction_, so repeating the same
    // request on the way back of a ping-pong does not turn it round.
    direction_ = reversed ? -1 : 1;
  }
  reversed_ = reversed;
  paused_ = false;
}

void AnimationGroupPlayer::pause() {
  if (started_) paused_ = true;
}

// Neither frame_ nor the model's pose is touched; currentFrame() becomes empty and the next play()
// starts a new pass.
void AnimationGroupPlayer::stop() {
  started_ = false;
  paused_ = false;
  ended_ = false;
}

// A started group goes to from() whatever its direction, and its paused and ended flags stay as
// they are. One that is not started is only posed, at frame 0, which sampling clamps to each
// track's keys.
void AnimationGroupPlayer::reset() {
  if (!group()) return;
  if (started_) {
    frame_ = from();
    apply(frame_);
  } else {
    apply(0);
  }
}

// With a range of 0 to 60, a seek to 100 lands on 60. paused_ is left alone, so a group whose pass
// had ended stays still until play().
void AnimationGroupPlayer::goToFrame(double frame) {
  if (!started_ || !group()) return;
  frame_ = std::clamp(frame, static_cast<double>(from()), static_cast<double>(to()));
  ended_ = false;  // playing on goes from here
  apply(frame_);
}

std::optional<double> AnimationGroupPlayer::currentFrame() const {
  if (!started_ || !group()) return std::nullopt;
  return frame_;
}

void AnimationGroupPlayer::dispose() {
  stop();
  disposed_ = true;
}

AnimationGroupPlayer::Step AnimationGroupPlayer::after(double elapsedMs) const {
  const double from = this->from(), to = this->to();
  const double length = to - from;
  // An empty range would make the folding below divide by zero. The group stands on its first
  // frame instead, and a single pass ends at once.
  if (length <= 0) return {from, direction_, repeat_ == Repeat::Once};
  // How far the group moved from the first frame, unfolded: may lie outside 0..length.
  const double moved =
      frame_ - from + elapsedMs / 1000.0 * kFramesPerSecond * speedRatio_ * direction_;
  switch (repeat_) {
    case Repeat::Loop:
      // floor rounds towards minus infinity, so backward movement wraps too: with length 60, moved
      // = -10 gives 50 and 130 gives 10. Exactly 60 gives 0.
      return {from + (moved - std::floor(moved / length) * length), direction_, false};
    case Repeat::PingPong: {
      // Folded back at each end as often as it crossed one: an odd number of crossings leaves it
      // travelling the other way.
      const double crossings = std::floor(moved / length);
      // With length 60, moved = 70 is one crossing with 10 within, so the group stands at 50 and
      // has turned. At -10 the crossing is -1 with 50 within, which gives 10, also turned. The
      // fabs is needed because fmod of a negative odd number is -1, not 1.
      const double within = moved - crossings * length;
      const bool turned = std::fmod(std::fabs(crossings), 2.0) == 1.0;
      return {from + (turned ? length - within : within), turned ? -direction_ : direction_, false};
    }
    // The end to test depends on the direction: a reversed pass starts with moved equal to length
    // and must not count as over there. Overshoot is cut off, so 70 of 60 forwards gives to.
    case Repeat::Once:
      // The pass is over: the last pose of its direction stays, paused.
      if (direction_ > 0 ? moved >= length : moved <= 0)
        return {direction_ > 0 ? to : from, direction_, true};
      return {from + moved, direction_, false};
  }
  // Reached only if repeat_ holds none of the three enumerators.
  return {frame_, direction_, false};
}

void AnimationGroupPlayer::advance(double elapsedMs, bool pose) {
  if (!isPlaying() || !group()) return;
  const Step next = after(elapsedMs);
  frame_ = next.frame;
  direction_ = next.direction;
  // Pausing makes later advance() calls return early, while started_ stays true so that
  // currentFrame() and poseAhead() still give the last frame.
  if (next.ended) ended_ = paused_ = true;
  if (pose) apply(frame_);
}

// Only the frame of the step is used. Looking past the end of a single pass shows its last pose
// without ending the pass; advance() does that when the time really comes.
void AnimationGroupPlayer::poseAhead(double aheadMs) {
  if (!started_ || !group()) return;
  apply(isPlaying() ? after(aheadMs).frame : frame_);
}

// Animations are written in group order, so a later one wins where two drive the same target. One
// with a bad node index is skipped and the rest still apply.
void AnimationGroupPlayer::apply(double frame) {
  const AnimationGroup* g = group();
  if (!g) return;
  posed_ = frame;
  for (const TargetedAnimation& a : g->animations) {
    if (a.path == AnimationPath::Property) {
      sampleAnimation(a, static_cast<float>(frame), scratch_);
      if (scratch_.size() == a.components) writeProperty(*model_, a.property, scratch_);
      continue;
    }
    if (a.node < 0 || static_cast<std::size_t>(a.node) >= model_->nodes.size()) continue;
    SceneNode& node = model_->nodes[static_cast<std::size_t>(a.node)];
    sampleAnimation(a, static_cast<float>(frame), scratch_);
    // An empty sample would otherwise empty the node's morph weights.
    if (scratch_.size() != a.components || scratch_.empty()) continue;
    Transform& t = node.transform;
    switch (a.path) {
      case AnimationPath::Translation:
        if (a.components == 3) t.translation = {scratch_[0], scratch_[1], scratch_[2]};
        // A stored matrix is dropped once a part is animated, so that it cannot contradict the new
        // translation, rotation or scale.
        t.matrix.reset();
        break;
      case AnimationPath::Rotation:
        // Values copied straight from a key, as at the ends of a track or with Step, have not been
        // normalized yet.
        if (a.components == 4) t.rotation = glm::normalize(toQuat(scratch_.data()));
        t.matrix.reset();
        break;
      case AnimationPath::Scale:
        if (a.components == 3) t.scale = {scratch_[0], scratch_[1], scratch_[2]};
        t.matrix.reset();
        break;
      case AnimationPath::Property:
        break;
      case AnimationPath::Weights:
        // A glTF mesh of several primitives is one engine mesh per primitive below the node:
        // they all take the weights.
        node.morphWeights.assign(scratch_.begin(), scratch_.end());
        // Matching gltfNode picks out the primitives of this mesh and passes over children that
        // are glTF nodes of their own.
        for (int child : node.children)
          if (child >= 0 && static_cast<std::size_t>(child) < model_->nodes.size() &&
              model_->nodes[static_cast<std::size_t>(child)].gltfNode == node.gltfNode)
            model_->nodes[static_cast<std::size_t>(child)].morphWeights = node.morphWeights;
        break;
    }
  }
}

}  // namespace ombrix::engine
