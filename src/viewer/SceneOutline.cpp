/*
 * Turns a model's node tree into a flat list of rows in depth-first order, plus a summary of each
 * material, and answers queries over them. The build runs in passes that depend on each other:
 * rows first, then the primitives drawn by each row, kinds, subtree ends and totals, extra
 * skeleton rows, and last the id index and materials. Because the order is depth-first, a row and
 * its descendants fill one unbroken range, and the subtree queries simply walk that range. A
 * second table leads from engine node indices to rows, with -1 for a node that has none. The free
 * functions turn transforms, kinds and materials into values and text for display.
 */
#include "viewer/SceneOutline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "engine/ModelAnalysis.h"
#include "engine/animation/Deformation.h"

namespace ombrix {
namespace {

using engine::Model;
using engine::SceneNode;

// Links in the model are plain ints that may be negative for none, so an index goes through this
// test before it is cast and used.
bool valid(int index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size;
}

// Yields nothing for an empty slot or a bad texture index. A bad image index still gives a result,
// with the texture's own name and the size left at its defaults.
std::optional<OutlineTexture> texture(const Model& model, const engine::TextureRef& ref) {
  if (!ref.present() || !valid(ref.texture, model.textures.size())) return std::nullopt;
  const engine::Texture& t = model.textures[static_cast<std::size_t>(ref.texture)];
  OutlineTexture out;
  out.texture = ref.texture;
  out.name = t.name;
  // A texCoord inside KHR_texture_transform overrides the one on the reference itself.
  out.texCoord = ref.transform && ref.transform->texCoord ? *ref.transform->texCoord : ref.texCoord;
  if (valid(t.image, model.images.size())) {
    const engine::Image& image = model.images[static_cast<std::size_t>(t.image)];
    if (out.name.empty()) out.name = image.name;
    if (image.decoded()) {
      out.width = image.width;
      out.height = image.height;
    }
  }
  return out;
}

// A box-filtered copy of the image, its longer side at most kSize.
std::optional<OutlineThumbnail> thumbnail(const Model& model, const engine::TextureRef& ref) {
  if (!ref.present() || !valid(ref.texture, model.textures.size())) return std::nullopt;
  const int imageIndex = model.textures[static_cast<std::size_t>(ref.texture)].image;
  if (!valid(imageIndex, model.images.size())) return std::nullopt;
  const engine::Image& image = model.images[static_cast<std::size_t>(imageIndex)];
  // 64-bit sizes keep w * h * 4 and the products in the loops below from wrapping at 32 bits.
  const std::uint64_t w = image.width, h = image.height;
  // The loops read four bytes for each source pixel, so a buffer shorter than that is refused
  // here.
  if (!image.decoded() || w == 0 || h == 0 || image.rgba.size() < w * h * 4) return std::nullopt;
  OutlineThumbnail out;
  const std::uint64_t longer = std::max(w, h);
  const std::uint64_t k = OutlineThumbnail::kSize;
  // The min leaves an image smaller than kSize at its own size, and the max keeps a thin one from
  // vanishing. If kSize were 100, a 400 x 2 image would give 100 wide, and 2 * 100 / 400 = 0
  // raised to 1 high.
  out.width =
      static_cast<std::uint32_t>(std::max<std::uint64_t>(1, w * std::min(k, longer) / longer));
  out.height =
      static_cast<std::uint32_t>(std::max<std::uint64_t>(1, h * std::min(k, longer) / longer));
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    // Source rows y0 up to but not including y1 feed this output row. Five rows shrunk to two
    // split into 0-1 and 2-4, with no gap or overlap. The max guarantees at least one row, so the
    // divisor below is never zero.
    const std::uint64_t y0 = y * h / out.height, y1 = std::max(y0 + 1, (y + 1) * h / out.height);
    for (std::uint32_t x = 0; x < out.width; ++x) {
      const std::uint64_t x0 = x * w / out.width, x1 = std::max(x0 + 1, (x + 1) * w / out.width);
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (std::uint64_t sy = y0; sy < y1; ++sy)
        for (std::uint64_t sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += image.rgba[(sy * w + sx) * 4 + c];
      const std::uint64_t n = (y1 - y0) * (x1 - x0);
      // A plain mean of the stored bytes, rounded down; alpha is averaged like the colours and
      // does not weight them.
      for (int c = 0; c < 4; ++c)
        out.rgba[(std::size_t{y} * out.width + x) * 4 + c] = static_cast<std::uint8_t>(sum[c] / n);
    }
  }
  return out;
}

// An index of none and an entry that is empty give the same answer, so callers have a single case
// for no metadata.
std::optional<engine::Metadata> metadataAt(const Model& model, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= model.metadata.size()) return std::nullopt;
  const engine::Metadata& m = model.metadata[static_cast<std::size_t>(index)];
  if (m.empty()) return std::nullopt;
  return m;
}

// Factors are copied as they stand and texture references are resolved to names and sizes. The
// extension list is worked out from what the material holds, so its order is that of the tests
// below, not the file's.
OutlineMaterial summarize(const Model& model, const engine::Material& m) {
  OutlineMaterial out;
  out.name = m.name;
  out.metadata = metadataAt(model, m.metadata);
  out.alphaMode = m.alphaMode == engine::AlphaMode::Blend  ? OutlineAlphaMode::Blend
                  : m.alphaMode == engine::AlphaMode::Mask ? OutlineAlphaMode::Mask
                                                           : OutlineAlphaMode::Opaque;
  out.alphaCutoff = m.alphaCutoff;
  out.doubleSided = m.doubleSided;
  out.unlit = m.unlit;
  out.specularGlossiness = m.specularGlossiness.has_value();
  out.baseColorFactor = m.baseColorFactor;
  out.metallicFactor = m.metallicFactor;
  out.roughnessFactor = m.roughnessFactor;
  out.emissiveFactor = m.emissiveFactor;
  out.emissiveStrength = m.emissiveStrength;
  out.baseColorTexture = texture(model, m.baseColorTexture);
  // A specular-glossiness material's map stands in the metallic-roughness slot.
  out.metallicRoughnessTexture =
      texture(model, m.specularGlossiness ? m.specularGlossiness->specularGlossinessTexture
                                          : m.metallicRoughnessTexture);
  out.normalTexture = texture(model, m.normalTexture);
  out.occlusionTexture = texture(model, m.occlusionTexture);
  out.emissiveTexture = texture(model, m.emissiveTexture);
  // The base colour slot also serves a specular-glossiness material, where textureSlots calls it
  // Diffuse, so both workflows get a thumbnail from it.
  out.thumbnail = thumbnail(model, m.baseColorTexture);
  // The layers are kept when the file names them; the scalar extensions show when their value
  // differs from the default.
  if (m.clearcoat) out.extensions.emplace_back("KHR_materials_clearcoat");
  if (m.sheen) out.extensions.emplace_back("KHR_materials_sheen");
  if (m.specular) out.extensions.emplace_back("KHR_materials_specular");
  if (m.transmission) out.extensions.emplace_back("KHR_materials_transmission");
  if (m.volume) out.extensions.emplace_back("KHR_materials_volume");
  if (m.iridescence) out.extensions.emplace_back("KHR_materials_iridescence");
  if (m.anisotropy) out.extensions.emplace_back("KHR_materials_anisotropy");
  if (m.diffuseTransmission) out.extensions.emplace_back("KHR_materials_diffuse_transmission");
  if (m.ior != 1.5f) out.extensions.emplace_back("KHR_materials_ior");
  if (m.dispersion != 0.0f) out.extensions.emplace_back("KHR_materials_dispersion");
  if (m.emissiveStrength != 1.0f) out.extensions.emplace_back("KHR_materials_emissive_strength");
  for (const engine::TextureRef* ref : {&m.baseColorTexture, &m.metallicRoughnessTexture,
                                        &m.normalTexture, &m.occlusionTexture, &m.emissiveTexture})
    if (ref->present() && ref->transform) {
      // One mention is enough however many slots carry a transform, hence the break.
      out.extensions.emplace_back("KHR_texture_transform");
      break;
    }
  return out;
}

// The name the importer gives a node without one of its own or of its mesh.
bool importerName(const SceneNode& node) {
  // Must stay in step with the importer's format. build() uses it to show "node7" as "Node 7".
  return node.name == "node" + std::to_string(node.gltfNode);
}

// A primitive's part: made by the import below its file node, which carries the same glTF node.
bool isPart(const Model& model, std::size_t n) {
  const SceneNode& node = model.nodes[n];
  // Negative numbers are ruled out first: two nodes that both lack a glTF node would otherwise
  // compare equal and pass for a part and its file node.
  if (node.gltfNode < 0 || !valid(node.parent, model.nodes.size())) return false;
  return model.nodes[static_cast<std::size_t>(node.parent)].gltfNode == node.gltfNode;
}

}  // namespace

// Separate translation, rotation and scale pass through untouched; only a matrix is taken apart,
// with each column's length as that axis's scale. Shear has no place in the result and is lost.
OutlineTransform decomposeTransform(const engine::Transform& t) {
  if (!t.matrix) return {t.translation, t.rotation, t.scale};
  const glm::mat4& m = *t.matrix;
  OutlineTransform out;
  out.translation = glm::vec3(m[3]);
  glm::mat3 basis(m);
  out.scale = {glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])};
  // A mirroring matrix keeps a proper rotation and carries the mirror in one scale factor.
  if (glm::determinant(basis) < 0) out.scale.x = -out.scale.x;
  // Dividing by the signed scale leaves a pure rotation, which quat_cast needs. For a matrix
  // scaling by (-2, 3, 4) the lengths are 2, 3, 4 and the determinant is -24, so x becomes -2 and
  // dividing by it turns the first column back, making the determinant +1.
  for (int axis = 0; axis < 3; ++axis) {
    if (out.scale[axis] == 0.0f) return out;  // flattened: no rotation can be read
    basis[axis] /= out.scale[axis];
  }
  out.rotation = glm::normalize(glm::quat_cast(basis));
  return out;
}

// Reads the angles off the rotation matrix. A quarter turn about Z has m[0][1] = 1 and m[0][0] =
// 0, so z = atan2(1, 0) = 90 degrees, while x and y come out as 0. The quaternion is normalized
// first because one of another length would not give a rotation matrix.
glm::vec3 eulerXyzDegrees(const glm::quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // R = Rz * Ry * Rx; glm indexes [column][row].
  const float sy = std::clamp(-m[0][2], -1.0f, 1.0f);
  // The clamp above matters here: rounding can push the sine just past 1, and asin would then
  // return NaN.
  const float y = std::asin(sy);
  float x, z;
  // The limit lies at about 89.74 degrees of Y. Beyond it the terms used for X and Z are both
  // close to zero, and their ratio is mostly rounding noise.
  if (std::abs(sy) < 0.99999f) {
    x = std::atan2(m[1][2], m[2][2]);
    z = std::atan2(m[0][1], m[0][0]);
  } else {
    // Gimbal lock: X and Z turn about the same axis; Z takes it all.
    x = 0.0f;
    // With X fixed at 0 the second column is (-sin z, cos z, 0), which gives Z directly.
    z = std::atan2(-m[1][0], m[1][1]);
  }
  glm::vec3 out = glm::degrees(glm::vec3(x, y, z));
  // Clears rounding noise and also turns negative zero into plain zero, so that no "-0" reaches
  // the display.
  for (int i = 0; i < 3; ++i)
    if (std::abs(out[i]) < 5e-4f) out[i] = 0.0f;
  return out;
}

// The switch has no default label, so a compiler that checks enum switches can point out a kind
// added without a name.
std::string_view outlineKindName(OutlineKind kind) {
  switch (kind) {
    case OutlineKind::Root:
      return "root";
    case OutlineKind::Mesh:
      return "mesh";
    case OutlineKind::Light:
      return "light";
    case OutlineKind::Camera:
      return "camera";
    case OutlineKind::Bone:
      return "bone";
    case OutlineKind::Skeleton:
      return "skeleton";
    case OutlineKind::Empty:
      break;
  }
  return "transformNode";
}

// Wording for display, kept apart from outlineKindName: an Empty row is "Node" here and
// "transformNode" there. A new kind needs a case in both.
std::string_view outlineKindLabel(OutlineKind kind) {
  switch (kind) {
    case OutlineKind::Root:
      return "Root";
    case OutlineKind::Mesh:
      return "Mesh";
    case OutlineKind::Light:
      return "Light";
    case OutlineKind::Camera:
      return "Camera";
    case OutlineKind::Bone:
      return "Bone";
    case OutlineKind::Skeleton:
      return "Skeleton";
    case OutlineKind::Empty:
      break;
  }
  return "Node";
}

// Unlit wins when a material is also specular-glossiness. A typical result is "PBR
// Metallic-Roughness, KHR_materials_ior".
std::string materialTypeText(const OutlineMaterial& m) {
  std::string out = m.unlit                ? "Unlit"
                    : m.specularGlossiness ? "Specular-glossiness"
                                           : "PBR Metallic-Roughness";
  for (const std::string& e : m.extensions) out += ", " + e;
  return out;
}

std::string alphaModeText(const OutlineMaterial& m) {
  switch (m.alphaMode) {
    case OutlineAlphaMode::Mask: {
      char buffer[48];
      // A cutoff of 0.5 reads "Mask (cutoff 0.50)". An absurdly large value is cut short at the
      // buffer's end instead of running past it.
      std::snprintf(buffer, sizeof buffer, "Mask (cutoff %.2f)",
                    static_cast<double>(m.alphaCutoff));
      return buffer;
    }
    case OutlineAlphaMode::Blend:
      return "Blend";
    case OutlineAlphaMode::Opaque:
      break;
  }
  return "Opaque";
}

// The views point at string literals, so the result may outlive the material.
std::vector<std::string_view> textureSlots(const OutlineMaterial& m) {
  std::vector<std::string_view> out;
  if (m.baseColorTexture) out.emplace_back(m.specularGlossiness ? "Diffuse" : "Base Color");
  if (m.metallicRoughnessTexture)
    out.emplace_back(m.specularGlossiness ? "Specular-Glossiness" : "Metallic-Roughness");
  if (m.normalTexture) out.emplace_back("Normal");
  if (m.occlusionTexture) out.emplace_back("Occlusion");
  if (m.emissiveTexture) out.emplace_back("Emissive");
  return out;
}

// Relies on parents standing before their children in model.nodes: the first pass reads the
// parent's row while making the child's, and the backward pass needs children finished before
// their parent.
SceneOutline SceneOutline::build(const Model& model) {
  SceneOutline out;
  const std::size_t count = model.nodes.size();
  out.rowOfEngine_.assign(count, -1);
  if (count == 0) return out;

  // Room for the largest outcome, one row for each engine node and one for each skin.
  out.nodes_.reserve(count + model.skins.size());
  // Marks the joints of all skins together; it later decides which rows are bones.
  std::vector<char> joint(count, 0);
  for (const engine::Skin& skin : model.skins)
    for (int j : skin.joints)
      if (valid(j, count)) joint[static_cast<std::size_t>(j)] = 1;

  std::vector<glm::mat4> world;
  engine::computeWorldMatrices(model, world);
  // The file's own space: everything the root adds (handedness, the scale to fit) taken out.
  const glm::mat4 unfit = glm::inverse(world[0]);

  // Engine nodes are in depth-first order with a mesh's parts right after their file node, so
  // the rows come out in depth-first order too.
  for (std::size_t n = 0; n < count; ++n) {
    // A part gets no row and points at its file node's row instead, so everything it draws is
    // credited there.
    if (n != 0 && isPart(model, n)) {
      out.rowOfEngine_[n] = out.rowOfEngine_[static_cast<std::size_t>(model.nodes[n].parent)];
      continue;
    }
    // A node other than the root without a valid parent keeps -1, and the primitive pass below
    // skips it.
    if (n != 0 && !valid(model.nodes[n].parent, count)) continue;
    const SceneNode& node = model.nodes[n];
    // Taken before the push at the end of the loop, so it is exactly the index the new row will
    // have.
    const int row = static_cast<int>(out.nodes_.size());
    out.rowOfEngine_[n] = row;
    OutlineNode o;
    o.engineNode = static_cast<int>(n);
    if (n == 0) {
      o.id = "root";
      o.kind = OutlineKind::Root;
      o.name = node.name;
    } else {
      // Built from the glTF node number, so it does not depend on the row's position. The "node_"
      // and "skin_" prefixes keep the two numberings apart.
      o.id = "node_" + std::to_string(node.gltfNode);
      o.name = importerName(node) ? "Node " + std::to_string(node.gltfNode) : node.name;
      o.parent = out.rowOfEngine_[static_cast<std::size_t>(node.parent)];
      if (o.parent >= 0) {
        out.nodes_[static_cast<std::size_t>(o.parent)].children.push_back(row);
        o.depth = out.nodes_[static_cast<std::size_t>(o.parent)].depth + 1;
      }
    }
    o.local = decomposeTransform(node.transform);
    // The root row shows the metadata of the file's asset instead of that of its own node.
    o.metadata = metadataAt(model, n == 0 ? model.assetMetadata : node.metadata);
    if (valid(node.light, model.lights.size())) o.light = node.light;
    if (valid(node.camera, model.cameras.size())) o.camera = node.camera;
    if (valid(node.skin, model.skins.size())) o.skin = node.skin;
    out.nodes_.push_back(std::move(o));
  }

  // Each drawn engine node adds its primitive to its row.
  std::vector<char> usesDefaultMaterial(out.nodes_.size(), 0);
  for (std::size_t n = 1; n < count; ++n) {
    const SceneNode& node = model.nodes[n];
    const int row = out.rowOfEngine_[n];
    if (row < 0 || node.kind == engine::NodeKind::Transform ||
        !valid(node.geometry, model.geometries.size()))
      continue;
    OutlineNode& o = out.nodes_[static_cast<std::size_t>(row)];
    const engine::Geometry& g = model.geometries[static_cast<std::size_t>(node.geometry)];
    o.drawn.push_back(static_cast<int>(n));
    // The first primitive to reach a row sets its mesh, main material and instance source; later
    // ones add only to the lists and counts.
    if (!o.mesh) {
      o.mesh = node.geometry;
      if (valid(node.material, model.materials.size())) o.material = node.material;
      // Looked up after all rows exist, so the source may stand before or after its instance.
      if (node.kind == engine::NodeKind::Instance && valid(node.sourceMesh, count))
        o.instanceOf = out.rowOfEngine_[static_cast<std::size_t>(node.sourceMesh)];
    }
    if (!valid(node.material, model.materials.size()))
      usesDefaultMaterial[static_cast<std::size_t>(row)] = 1;
    else if (std::find(o.materials.begin(), o.materials.end(), node.material) == o.materials.end())
      o.materials.push_back(node.material);
    o.vertexCount += g.vertexCount();
    o.triangleCount += engine::drawnTriangles(g);
    // Subtree totals take in Mesh nodes only, so shared geometry is not counted again. A mesh of
    // 100 vertices with two Instance nodes shows 100 on each of the three rows but adds 100 in all
    // to the totals above.
    if (node.kind == engine::NodeKind::Mesh) {
      o.subtreeVertices += g.vertexCount();
      o.subtreeTriangles += engine::drawnTriangles(g);
    }
    o.instanceCount = node.instanceTransforms.empty() ? 1 : node.instanceTransforms.size();
    // The skin may sit on a part and not on the file node; the first one found stays.
    if (!o.skin && valid(node.skin, model.skins.size())) o.skin = node.skin;
    // Grows both boxes by one drawn copy: once in world space, once in the file's own space. They
    // start from the geometry's local bounds, so a skinned mesh's current pose does not show in
    // them.
    auto addBox = [&](const glm::mat4& m) {
      o.worldBounds.extend(g.localBounds.transformed(m));
      o.modelBounds.extend(g.localBounds.transformed(unfit * m));
    };
    if (node.instanceTransforms.empty())
      addBox(world[n]);
    else
      for (const glm::mat4& t : node.instanceTransforms) addBox(world[n] * t);
  }

  // Kinds; a skin's root joint is its skeleton: the joint above all its other joints. Each
  // node's topmost joint of the skin among itself and its ancestors is found once per skin and
  // kept, so a skin of many joints in a long chain costs its nodes, not joints times depth.
  std::vector<char> skeleton(count, 0);
  std::vector<int> orphanSkins;
  // The first two arrays hold the number of the skin that last wrote them, so moving to the next
  // skin outdates old entries without clearing anything. -1 matches no skin.
  std::vector<int> inSkin(count, -1), seenFor(count, -1), topOf(count, -1);
  std::vector<int> path;
  for (std::size_t s = 0; s < model.skins.size(); ++s) {
    const int skin = static_cast<int>(s);
    std::vector<int> joints;
    for (int j : model.skins[s].joints)
      if (valid(j, count)) {
        joints.push_back(j);
        inSkin[static_cast<std::size_t>(j)] = skin;
      }
    // A skin without a usable joint marks no skeleton and gets no extra row either.
    if (joints.empty()) continue;
    // Climbs from a node, then walks the path back down, handing on the first joint met from
    // above. If C hangs under B and B under A, and only A and C are joints, the climb from C
    // records C, B, A and the way back gives A as the top for all three.
    const auto topJoint = [&](int from) {
      path.clear();
      int at = from;
      // Up to a node already answered for this skin, or above the root.
      while (valid(at, count) && seenFor[static_cast<std::size_t>(at)] != skin) {
        seenFor[static_cast<std::size_t>(at)] = skin;
        topOf[static_cast<std::size_t>(at)] = -1;
        path.push_back(at);
        at = model.nodes[static_cast<std::size_t>(at)].parent;
      }
      int top = valid(at, count) ? topOf[static_cast<std::size_t>(at)] : -1;
      for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (top < 0 && inSkin[static_cast<std::size_t>(*it)] == skin) top = *it;
        topOf[static_cast<std::size_t>(*it)] = top;
      }
      return topOf[static_cast<std::size_t>(from)];
    };
    const int top = topJoint(joints.front());
    // All joints must share one top. Two leg chains under a common node that is not a joint have
    // two different tops, so their skin goes to orphanSkins and gets its own row later.
    const bool one =
        std::all_of(joints.begin(), joints.end(), [&](int j) { return topJoint(j) == top; });
    if (one && top >= 0)
      skeleton[static_cast<std::size_t>(top)] = 1;
    else
      orphanSkins.push_back(skin);
  }
  // The order of the tests is a ranking: a joint that also draws a mesh is shown as a Mesh, and a
  // skeleton's top joint as a Skeleton before it can count as a Bone.
  for (OutlineNode& o : out.nodes_) {
    if (o.kind == OutlineKind::Root) continue;
    const auto n = static_cast<std::size_t>(o.engineNode);
    if (o.mesh)
      o.kind = OutlineKind::Mesh;
    else if (o.light)
      o.kind = OutlineKind::Light;
    else if (o.camera)
      o.kind = OutlineKind::Camera;
    else if (skeleton[n])
      o.kind = OutlineKind::Skeleton;
    else if (joint[n])
      o.kind = OutlineKind::Bone;
    else
      o.kind = OutlineKind::Empty;
  }
  for (std::size_t r = 0; r < usesDefaultMaterial.size(); ++r) {
    OutlineNode& o = out.nodes_[r];
    // Primitives without a valid material together count as one more. Materials 3 and 5 plus such
    // a primitive make three distinct ones, so two are reported beyond the first.
    const auto distinct = o.materials.size() + static_cast<std::size_t>(usesDefaultMaterial[r]);
    o.otherMaterials = distinct == 0 ? 0 : static_cast<int>(distinct) - 1;
  }

  // Subtree ends and totals: parents come before their children, so one backward pass does.
  for (std::size_t r = out.nodes_.size(); r-- > 0;) {
    OutlineNode& o = out.nodes_[r];
    o.subtreeEnd = static_cast<int>(r) + 1;
    // The last child's range ends where the parent's does. If row 2 has children 3 and 5, and row
    // 5 ends at 7, row 2 ends at 7 as well; a row without children ends right after itself.
    if (!o.children.empty())
      o.subtreeEnd = out.nodes_[static_cast<std::size_t>(o.children.back())].subtreeEnd;
    if (o.parent >= 0) {
      OutlineNode& p = out.nodes_[static_cast<std::size_t>(o.parent)];
      p.worldBounds.extend(o.worldBounds);
      p.modelBounds.extend(o.modelBounds);
      p.subtreeVertices += o.subtreeVertices;
      p.subtreeTriangles += o.subtreeTriangles;
    }
  }

  // A skin whose joints share no root gets a row of its own under the root; its eye and its
  // selection reach the meshes it deforms.
  std::vector<std::vector<int>> meshRowsOfSkin(orphanSkins.empty() ? 0 : model.skins.size());
  // One scan sorts the mesh rows by skin, so the loop below need not search all rows again for
  // each skin. It is skipped when no skin needs a row.
  if (!orphanSkins.empty())
    for (std::size_t r = 0; r < out.nodes_.size(); ++r)
      if (const OutlineNode& n = out.nodes_[r]; n.kind == OutlineKind::Mesh && n.skin)
        meshRowsOfSkin[static_cast<std::size_t>(*n.skin)].push_back(static_cast<int>(r));
  // These rows come after the backward pass on purpose: they repeat what other rows draw, and
  // adding them to the totals would count those meshes twice.
  for (int s : orphanSkins) {
    OutlineNode o;
    o.id = "skin_" + std::to_string(s);
    const std::string& name = model.skins[static_cast<std::size_t>(s)].name;
    o.name = name.empty() ? "Skeleton " + std::to_string(s) : name;
    o.kind = OutlineKind::Skeleton;
    o.parent = 0;
    o.depth = 1;
    o.skin = s;
    for (int row : meshRowsOfSkin[static_cast<std::size_t>(s)]) {
      const OutlineNode& r = out.nodes_[static_cast<std::size_t>(row)];
      o.drawn.insert(o.drawn.end(), r.drawn.begin(), r.drawn.end());
      o.worldBounds.extend(r.worldBounds);
      o.modelBounds.extend(r.modelBounds);
    }
    const int row = static_cast<int>(out.nodes_.size());
    o.subtreeEnd = row + 1;
    // Appending at the very end, as the root's last child, keeps the rows in depth-first order.
    out.nodes_[0].children.push_back(row);
    out.nodes_.push_back(std::move(o));
  }
  // The root's end was set before the skeleton rows were added, so it is moved to take them in.
  if (!out.nodes_.empty()) out.nodes_[0].subtreeEnd = static_cast<int>(out.nodes_.size());

  // Filled once all rows are in place, so that find() reaches the added skeleton rows too.
  out.rowOfId_.reserve(out.nodes_.size());
  for (std::size_t r = 0; r < out.nodes_.size(); ++r)
    out.rowOfId_.emplace(out.nodes_[r].id, static_cast<int>(r));

  out.materials_.reserve(model.materials.size());
  // One summary for each model material in the same order, so the material indices kept in rows
  // also index this list.
  for (const engine::Material& m : model.materials) out.materials_.push_back(summarize(model, m));
  return out;
}

int SceneOutline::find(std::string_view id) const {
  const auto it = rowOfId_.find(id);
  return it == rowOfId_.end() ? -1 : it->second;
}

// Takes any int and gives -1 for one out of range. A primitive's part leads to the row of its file
// node.
int SceneOutline::rowOfEngineNode(int node) const {
  return valid(node, rowOfEngine_.size()) ? rowOfEngine_[static_cast<std::size_t>(node)] : -1;
}

// The set sorts the node indices and drops repeats, which arise when one given row lies under
// another or when a skeleton row lists meshes that have rows of their own.
std::vector<int> SceneOutline::drawnBy(const std::vector<int>& rows) const {
  std::set<int> out;
  forEachUnder(rows, [&](const OutlineNode& n) { out.insert(n.drawn.begin(), n.drawn.end()); });
  return {out.begin(), out.end()};
}

// Like drawnBy, but with the rows' own engine nodes as well, drawn or not. A row that stands for
// no engine node adds only what it draws.
std::vector<int> SceneOutline::nodesUnder(const std::vector<int>& rows) const {
  std::set<int> out;
  forEachUnder(rows, [&](const OutlineNode& n) {
    if (n.engineNode >= 0) out.insert(n.engineNode);
    out.insert(n.drawn.begin(), n.drawn.end());
  });
  return {out.begin(), out.end()};
}

// Visits each given row and its whole subtree, skipping bad indices. Overlapping rows are visited
// more than once, so a visitor that must not count twice has to weed out repeats itself.
void SceneOutline::forEachUnder(const std::vector<int>& rows,
                                const std::function<void(const OutlineNode&)>& visit) const {
  for (int r : rows) {
    if (!valid(r, nodes_.size())) continue;
    const int end = std::min<int>(nodes_[static_cast<std::size_t>(r)].subtreeEnd,
                                  static_cast<int>(nodes_.size()));
    for (int i = r; i < end; ++i) visit(nodes_[static_cast<std::size_t>(i)]);
  }
}

// Gives rows in ascending order. The default material is not in the rows' lists, so asking for -1
// finds nothing.
std::vector<int> SceneOutline::rowsUsingMaterial(int material) const {
  std::vector<int> out;
  for (std::size_t r = 0; r < nodes_.size(); ++r) {
    const OutlineNode& n = nodes_[r];
    if (n.kind != OutlineKind::Mesh) continue;
    if (std::find(n.materials.begin(), n.materials.end(), material) != n.materials.end())
      out.push_back(static_cast<int>(r));
  }
  return out;
}

}  // namespace ombrix
