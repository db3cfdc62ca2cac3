/*
 * Turns a glTF document into a Model. Both entry points end in importDocument, which parses the
 * JSON and hands the document to a SceneBuilder used once. The builder walks the node tree first,
 * building each geometry when a node first needs it and recording which engine node a glTF node
 * became; skins and animations are then translated through that map, and images are decoded last,
 * on several threads. Damage confined to one part is collected as a warning and the part left out,
 * while other errors are thrown and become a failed Result.
 */
#include "engine/GltfImporter.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "engine/MipChain.h"
#include "engine/internal/AccessorReader.h"
#include "engine/internal/AnimationBuilder.h"
#include "engine/internal/Base64.h"
#include "engine/internal/ExternalFile.h"
#include "engine/internal/GeometryBuilder.h"
#include "engine/internal/GlbContainer.h"
#include "engine/internal/GltfParser.h"
#include "engine/internal/ImportRules.h"
#include "platform/Log.h"

namespace ombrix::engine {
namespace {

using namespace internal;

std::string str(std::uint64_t v) {
  return std::to_string(v);
}

// Builds one Model and gives it away, so build can run just once per object. The document and
// options are held by reference and must outlive it.
class SceneBuilder {
 public:
  SceneBuilder(const Document& doc, const ImportOptions& options, ReferableBytes referable)
      : doc_(doc),
        options_(options),
        budget_(options.maxGeometryBytes),
        data_(doc, budget_),
        reader_(doc, data_, budget_, std::move(referable)),
        nodeMap_(doc.nodes.size(), -1),
        geometries_(doc.meshes.size()),
        firstUse_(doc.meshes.size()) {
    // Each primitive starts as not built; the geometry of a mesh that the scene does not reach is
    // never built.
    for (std::size_t m = 0; m < doc.meshes.size(); ++m) {
      geometries_[m].assign(doc.meshes[m].primitives.size(), -1);
    }
  }

  Model build() {
    SceneNode root;
    root.name = kRootName;
    root.transform.rotation = glm::quat(0.0f, 0.0f, 1.0f, 0.0f);  // 180 degrees about Y
    // Scaling comes before rotation, so a point (1, 2, 3) becomes (1, 2, -3) and then (-1, 2, 3):
    // together they mirror X, which turns glTF's right-handed space into a left-handed one.
    root.transform.scale = glm::vec3(1.0f, 1.0f, -1.0f);
    model_.nodes.push_back(std::move(root));  // at kRootNode
    // The root counts as an entry here, which is why a size of 1 after the tree is built means
    // that nothing can be drawn.
    model_.meshes.push_back(kRootNode);

    buildNodeTree();
    // Every primitive the file has was left out: there is nothing to show, and the reasons say
    // why better than an empty view would.
    if (model_.meshes.size() == 1 && faults_.droppedGeometry())
      throw GltfError(faults_.nothingLeftMessage());
    model_.materials = doc_.materials;
    for (const std::string& name : doc_.extensionsNotDrawn)
      faults_.report(Fault::ExtensionNotDrawn, name,
                     "Extension " + name + " is not drawn; the model looks as it would without it");
    model_.samplers = doc_.samplers;
    model_.cameras = doc_.cameras;
    model_.lights = doc_.lights;
    model_.variants.names = doc_.variantNames;
    model_.metadata = doc_.metadata;
    model_.assetMetadata = doc_.assetMetadata;
    for (const auto& [part, message] : doc_.variantFaults)
      faults_.report(Fault::VariantMapping, part, message);
    for (const TextureDef& t : doc_.textures) {
      model_.textures.push_back(Texture{t.name, t.source ? static_cast<int>(*t.source) : -1,
                                        t.sampler ? static_cast<int>(*t.sampler) : -1});
    }
    // Order matters from here: buildSkins turns the nodes' skin numbers into engine ones, which
    // finishSkinnedMeshes uses as indices, and the fallback choice needs to know which images
    // decoded.
    buildSkins();
    finishSkinnedMeshes();
    buildAnimations();
    buildImages();
    useFallbackImages();
    model_.warnings = faults_.take();
    return std::move(model_);
  }

 private:
  // Returns the nodes to start from, in the scene's order. A node with several parents keeps the
  // last one found in the parent table; the tree walk decides later whether it is really reached
  // twice.
  std::vector<std::uint32_t> sceneRoots() {
    std::vector<int> parent(doc_.nodes.size(), -1);
    for (std::size_t n = 0; n < doc_.nodes.size(); ++n) {
      for (std::uint32_t child : doc_.nodes[n].children) {
        if (parent[child] >= 0) {
          faults_.report(Fault::NodeTreeNotATree, "Node " + str(child),
                         "Node " + str(child) + " is a child of more than one node");
        }
        parent[child] = static_cast<int>(n);
      }
    }
    if (doc_.scenes.empty()) {
      std::vector<std::uint32_t> roots;
      for (std::size_t n = 0; n < doc_.nodes.size(); ++n)
        if (parent[n] < 0) roots.push_back(static_cast<std::uint32_t>(n));
      return roots;
    }
    const std::uint32_t sceneIndex = doc_.scene.value_or(0);
    const SceneDef& scene = doc_.scenes[sceneIndex];
    std::vector<bool> listed(doc_.nodes.size(), false);
    for (std::uint32_t n : scene.nodes) listed[n] = true;
    std::vector<std::uint32_t> roots;
    for (std::uint32_t n : scene.nodes) {
      if (parent[n] < 0) {
        roots.push_back(n);
        continue;
      }
      const std::string message = "Scene " + str(sceneIndex) + " lists node " + str(n) +
                                  ", which is a child of node " +
                                  str(static_cast<std::uint64_t>(parent[n]));
      // Up to the top of its tree, noting a listed ancestor; more steps than nodes means a
      // cycle.
      std::size_t top = n;
      // If node 0 holds 1 and 1 holds 2, a scene listing 0 and 2 finds 0 above 2 and does not add
      // 2 again. In a loop of 2 and 3 the walk comes back to 2 itself, which is listed, so it is
      // not made a root either.
      bool underListed = false;
      for (std::size_t steps = 0; parent[top] >= 0 && steps <= doc_.nodes.size(); ++steps) {
        top = static_cast<std::size_t>(parent[top]);
        underListed = underListed || listed[top];
      }
      // A node under another listed node is drawn there; one whose ancestors the scene does not
      // show is drawn as a root of its own; one in a cycle has no place to be drawn.
      const std::string part = "Scene " + str(sceneIndex) + " node " + str(n);
      // The walk ended on its step limit, not at a parentless node, so there is a loop above.
      if (parent[top] >= 0) faults_.report(Fault::NodeTreeNotATree, part, message);
      if (!underListed) {
        faults_.report(Fault::SceneRootParentNotShown, part,
                       message + ", which the scene does not show; it is drawn as a root");
        roots.push_back(n);
        continue;
      }
      faults_.report(Fault::SceneRootIsChild, part,
                     message + "; it is drawn once, under its parent");
    }
    return roots;
  }

  void buildNodeTree() {
    // An explicit stack, so a deeply nested file cannot exhaust the call stack. Roots and children
    // are pushed in reverse, so they are popped, and numbered, in the file's order.
    std::vector<std::pair<std::uint32_t, int>> stack;  // glTF node, engine parent
    const std::vector<std::uint32_t> roots = sceneRoots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.emplace_back(*it, kRootNode);
    while (!stack.empty()) {
      auto [gltfNode, parent] = stack.back();
      stack.pop_back();
      // Reached again through a second parent, a repeated root or a loop. Throwing refuses the
      // model and also keeps the walk finite.
      if (nodeMap_[gltfNode] >= 0)
        throw GltfError("Node " + str(gltfNode) + " appears twice in the scene");
      const int engineNode = addNode(gltfNode, parent);
      nodeMap_[gltfNode] = engineNode;
      const auto& children = doc_.nodes[gltfNode].children;
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.emplace_back(*it, engineNode);
    }
  }

  // Adds a finished node under a parent that is already in the list, so a parent's index is lower
  // than its children's. The kind must be set before the call, since it decides whether the node
  // enters the model's mesh list.
  int append(SceneNode node, int parent) {
    // A few bytes of JSON can ask for many engine nodes (many nodes sharing a mesh of many
    // primitives), so the tree draws on the same budget as the decoded data.
    budget_.take(
        sizeof(SceneNode) + node.name.size() + node.instanceTransforms.size() * sizeof(glm::mat4),
        "The scene tree");
    const int index = static_cast<int>(model_.nodes.size());
    node.parent = parent;
    model_.nodes.push_back(std::move(node));
    model_.nodes[static_cast<std::size_t>(parent)].children.push_back(index);
    if (model_.nodes.back().kind != NodeKind::Transform) model_.meshes.push_back(index);
    return index;
  }

  // Returns the engine node that the glTF node's children hang from. A mesh with one primitive
  // sits on that node itself; otherwise the node stays a transform with one child per primitive,
  // such as chair_primitive0 and chair_primitive1 under chair.
  int addNode(std::uint32_t gltfIndex, int parent) {
    const Node& n = doc_.nodes[gltfIndex];
    SceneNode node;
    // Unnamed nodes take their mesh's name, then an engine name.
    node.name = n.name;
    if (node.name.empty() && n.mesh) node.name = doc_.meshes[*n.mesh].name;
    if (node.name.empty()) node.name = "node" + str(gltfIndex);
    node.transform = n.transform;
    node.gltfNode = static_cast<int>(gltfIndex);
    node.camera = n.camera ? static_cast<int>(*n.camera) : -1;
    node.light = n.light ? static_cast<int>(*n.light) : -1;
    // Still the file's skin number; buildSkins replaces it with the engine's.
    node.skin = n.skin ? static_cast<int>(*n.skin) : -1;
    node.morphWeights = n.weights;
    node.visible = n.visible;
    node.metadata = n.metadata;
    if (!n.mesh) return append(std::move(node), parent);

    const std::uint32_t meshIndex = *n.mesh;
    const Mesh& mesh = doc_.meshes[meshIndex];
    std::vector<glm::mat4> instances;
    try {
      // Missing instance data costs only the instancing: the list stays empty and the node is
      // kept. Other errors refuse the model.
      instances = instanceTransforms(gltfIndex);
    } catch (const MissingDataError& e) {
      faults_.leaveOut(Fault::MissingData, "Node " + str(gltfIndex) + " instance transforms",
                       e.what());
    }
    // Decided before the parts are added: the first part makes firstUse_ non-empty, and asking
    // again would take the second part for a repeat.
    const bool reuse = !firstUse_[meshIndex].empty();
    if (mesh.primitives.size() == 1) {
      fillMesh(node, meshIndex, 0, reuse, std::move(instances));
      const int index = append(std::move(node), parent);
      if (!reuse) firstUse_[meshIndex].push_back(index);
      return index;
    }
    const std::string baseName = node.name;
    const int skin = node.skin;
    const int self = append(std::move(node), parent);
    for (std::uint32_t p = 0; p < mesh.primitives.size(); ++p) {
      SceneNode part;
      part.name = baseName + "_primitive" + str(p);
      part.gltfNode = static_cast<int>(gltfIndex);
      part.skin = skin;
      part.morphWeights = n.weights;
      fillMesh(part, meshIndex, p, reuse, instances);
      const int index = append(std::move(part), self);
      // The entry is made even for a primitive that was left out, so that positions in firstUse_
      // stay primitive numbers.
      if (!reuse) firstUse_[meshIndex].push_back(index);
    }
    return self;
  }

  void fillMesh(SceneNode& node, std::uint32_t meshIndex, std::uint32_t primitive, bool reuse,
                std::vector<glm::mat4> instances) {
    node.geometry = geometry(meshIndex, primitive);
    if (node.geometry < 0) return;  // left out: the node stays a plain transform
    // The first node to use a mesh carries it as Mesh; later ones are Instances that name that
    // node in sourceMesh and share the geometry index.
    node.kind = reuse ? NodeKind::Instance : NodeKind::Mesh;
    const auto& material = doc_.meshes[meshIndex].primitives[primitive].material;
    node.material = material ? static_cast<int>(*material) : -1;
    if (reuse) node.sourceMesh = firstUse_[meshIndex][primitive];
    node.instanceTransforms = std::move(instances);
  }

  int geometry(std::uint32_t mesh, std::uint32_t primitive) {
    // The reference stays valid because geometries_ got its full size in the constructor; it is
    // model_.geometries that grows below.
    int& index = geometries_[mesh][primitive];  // -1: not built yet, -2: left out
    if (index == -1) {
      const std::string part = "Mesh " + str(mesh) + " primitive " + str(primitive);
      try {
        TrimmedElements trimmed;
        // Nothing is added when buildGeometry throws, so after this statement the last geometry is
        // the one just built.
        model_.geometries.push_back(
            buildGeometry(doc_, reader_, data_, budget_, mesh, primitive, &trimmed));
        if (trimmed.dropped) faults_.report(Fault::TrianglesPastVertices, part, trimmed.message);
        index = static_cast<int>(model_.geometries.size()) - 1;
        if (!doc_.variantNames.empty()) {
          const Primitive& p = doc_.meshes[mesh].primitives[primitive];
          // Kept as long as the geometry list, so one index serves both.
          model_.variants.byGeometry.resize(model_.geometries.size());
          model_.variants.byGeometry.back() = {p.material ? static_cast<int>(*p.material) : -1,
                                               p.variantMaterials};
        }
      } catch (const LimitError&) {
        // Refuses the whole model, where the two handlers below leave out just this primitive;
        // handlers are tried in order, so GltfError stands last.
        throw;
      } catch (const MissingDataError& e) {
        faults_.leaveOutGeometry(Fault::MissingData, part, e.what());
        index = -2;
      } catch (const GltfError& e) {
        faults_.leaveOutGeometry(Fault::PrimitiveData, part, e.what());
        index = -2;
      }
    }
    // A remembered -2 keeps a primitive shared by many nodes from being tried and reported again;
    // callers see -1 for it.
    return index >= 0 ? index : -1;
  }

  // Reads the translation, rotation and scale lists, each of them optional, and joins them into
  // one matrix per instance. An empty result means no instancing.
  std::vector<glm::mat4> instanceTransforms(std::uint32_t gltfIndex) {
    const Node& n = doc_.nodes[gltfIndex];
    if (n.instancing.empty()) return {};
    const std::string what = "Node " + str(gltfIndex) + " EXT_mesh_gpu_instancing";
    std::vector<float> t, r, s;
    std::optional<std::uint32_t> count;
    auto read = [&](std::string_view name, std::uint32_t components, std::vector<float>& out) {
      for (const auto& [attr, accessor] : n.instancing) {
        if (attr != name) continue;
        // Compared before reading: 10 translations with 9 scales throw, and a count above the
        // limit throws before its data is decoded.
        const std::uint32_t c = doc_.accessors[accessor].count;
        if (count && *count != c) throw GltfError(what + ": attributes have different counts");
        if (c > kMaxInstances) throw GltfError(what + ": too many instances");
        count = c;
        out = reader_.floats(accessor, components, what + " " + std::string(name));
      }
    };
    read("TRANSLATION", 3, t);
    read("ROTATION", 4, r);
    read("SCALE", 3, s);
    if (!count) return {};
    std::vector<glm::mat4> out;
    // Charged before the memory is reserved: 1000 instances take 64000 bytes.
    budget_.take(std::uint64_t{*count} * sizeof(glm::mat4), what);
    out.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) {
      Transform x;
      if (!t.empty()) x.translation = glm::vec3(t[i * 3], t[i * 3 + 1], t[i * 3 + 2]);
      // glTF stores x, y, z, w and glm takes w first, so 0, 1, 0, 0 becomes a half turn about Y.
      if (!r.empty()) x.rotation = glm::quat(r[i * 4 + 3], r[i * 4], r[i * 4 + 1], r[i * 4 + 2]);
      if (!s.empty()) x.scale = glm::vec3(s[i * 3], s[i * 3 + 1], s[i * 3 + 2]);
      out.push_back(x.local());
    }
    return out;
  }

  // A vertex joint index beyond its skin's joint list would read past the skinning matrices;
  // such influences are dropped (joint 0, weight 0).
  void finishSkinnedMeshes() {
    // Nodes sharing a geometry are checked one after another, each against its own skin, so an
    // influence stays only if it fits all of them.
    for (const SceneNode& node : model_.nodes) {
      if (node.skin < 0 || node.geometry < 0) continue;
      const std::size_t joints = model_.skins[static_cast<std::size_t>(node.skin)].joints.size();
      Geometry& g = model_.geometries[static_cast<std::size_t>(node.geometry)];
      // A skinned mesh's box is that of its rest-pose vertices, whatever the file declares.
      g.localBounds = vertexBounds(g.positions.span());
      bool dropped = false;
      auto check = [&](VertexArray<glm::u16vec4>& indices, VertexArray<glm::vec4>& weights) {
        for (std::size_t v = 0; v < indices.size(); ++v) {
          for (int i = 0; i < 4; ++i) {
            // With 20 joints, indices 3, 25, 7, 0 become 3, 0, 7, 0 and the second weight becomes
            // 0.
            if (indices[v][i] < joints) continue;
            indices.edit()[v][i] = 0;
            if (v < weights.size()) weights.edit()[v][i] = 0.0f;
            dropped = true;
          }
        }
      };
      check(g.joints0, g.weights0);
      check(g.joints1, g.weights1);
      if (dropped) {
        faults_.report(Fault::VertexJoints, node.name,
                       node.name + ": joint indices beyond skin " +
                           str(static_cast<std::uint64_t>(node.skin)) + " (" + str(joints) +
                           " joints) are dropped");
      }
    }
  }

  void buildSkins() {
    bool warned = false;
    // If skin 1 of three is faulty, the map is 0, -1, 1: engine numbers stay without gaps.
    std::vector<int> skinMap(doc_.skins.size(), -1);  // glTF skin -> engine skin
    for (std::size_t s = 0; s < doc_.skins.size(); ++s) {
      const SkinDef& def = doc_.skins[s];
      if (!def.fault.empty()) {
        faults_.leaveOut(Fault::SkinJoints, "Skin " + str(s), def.fault);
        continue;
      }
      skinMap[s] = static_cast<int>(model_.skins.size());
      Skin skin;
      skin.name = def.name.empty() ? "skin" + str(s) : def.name;
      for (std::uint32_t joint : def.joints) {
        // A joint outside the scene stays in the list as -1, because vertices and bind matrices
        // refer to joints by position.
        skin.joints.push_back(nodeMap_[joint]);
        if (nodeMap_[joint] < 0 && !warned) {
          log::warning("Skin " + str(s) + ": joint node " + str(joint) + " is not in the scene");
          warned = true;
        }
      }
      skin.skeleton = def.skeleton ? nodeMap_[*def.skeleton] : -1;
      // The identity matrices stand when the file gives none or their data is missing.
      skin.inverseBindMatrices.assign(def.joints.size(), glm::mat4(1.0f));
      if (def.inverseBindMatrices) {
        try {
          std::vector<float> m = reader_.floats(*def.inverseBindMatrices, 16,
                                                "Skin " + str(s) + " inverseBindMatrices");
          // Both sides store matrices column by column, so the floats are copied without
          // transposing.
          std::memcpy(static_cast<void*>(skin.inverseBindMatrices.data()), m.data(),
                      def.joints.size() * sizeof(glm::mat4));
        } catch (const MissingDataError& e) {
          faults_.leaveOut(Fault::MissingData, "Skin " + str(s) + " inverse bind matrices",
                           e.what());
        }
      }
      model_.skins.push_back(std::move(skin));
    }
    // The meshes of a skin that was left out are drawn at rest, unskinned.
    for (SceneNode& node : model_.nodes)
      if (node.skin >= 0) node.skin = skinMap[static_cast<std::size_t>(node.skin)];
  }

  void buildAnimations() {
    // Per glTF node, the largest target count among its mesh's primitives: 2 and 5 give 5.
    std::vector<std::uint32_t> morphTargets(doc_.nodes.size(), 0);
    for (std::size_t n = 0; n < doc_.nodes.size(); ++n) {
      if (auto mesh = doc_.nodes[n].mesh) {
        for (const Primitive& p : doc_.meshes[*mesh].primitives)
          morphTargets[n] = std::max(morphTargets[n], static_cast<std::uint32_t>(p.targets.size()));
      }
    }
    for (std::size_t a = 0; a < doc_.animations.size(); ++a) {
      model_.animationGroups.push_back(buildAnimationGroup(
          doc_, reader_, static_cast<std::uint32_t>(a), nodeMap_, morphTargets, faults_));
    }
  }

  // The encoded bytes of an image, or nothing (with a warning) when it has none we may read.
  std::optional<std::span<const std::uint8_t>> encodedImage(std::size_t index,
                                                            std::vector<std::uint8_t>& owned) {
    // A buffer view yields the span that data_ gives and leaves owned empty; a data URI or an
    // external file is moved into owned, which the caller must keep as long as it uses the span.
    const ImageDef& def = doc_.images[index];
    const std::string what = "Image " + str(index);
    if (def.bufferView) {
      try {
        return data_.view(*def.bufferView);
      } catch (const MissingDataError& e) {
        faults_.report(Fault::MissingData, what, what + " cannot be read: " + e.what());
        return std::nullopt;
      } catch (const GltfError& e) {
        faults_.report(Fault::ImageData, what, what + " cannot be read: " + e.what());
        return std::nullopt;
      }
    }
    if (def.uri.rfind("data:", 0) == 0) {
      auto decoded = decodeDataUri(def.uri);
      if (!decoded) {
        faults_.report(Fault::ImageData, what, what + ": data URI cannot be decoded");
        return std::nullopt;
      }
      owned = std::move(*decoded);
      return std::span<const std::uint8_t>(owned);
    }
    if (!def.uri.empty()) {
      std::string whyNot;
      auto file = readExternalFile(options_.resources, def.uri, what, false, &whyNot);
      if (!file) {
        faults_.report(Fault::MissingData, what, whyNot);
        return std::nullopt;
      }
      owned = std::move(*file);
      return std::span<const std::uint8_t>(owned);
    } else {
      faults_.report(Fault::MissingData, what, what + " has no data");
    }
    return std::nullopt;
  }

  // Gathers the encoded bytes on this thread, where faults are reported, then decodes in parallel
  // with each worker writing just the results slots it drew, and finally moves the results into
  // the model in index order, so the order of warnings does not depend on which thread finished
  // first.
  void buildImages() {
    const std::size_t count = doc_.images.size();
    model_.images.resize(count);
    std::vector<std::vector<std::uint8_t>> owned(count);
    std::vector<std::optional<std::span<const std::uint8_t>>> encoded(count);
    for (std::size_t i = 0; i < count; ++i) {
      model_.images[i].name = doc_.images[i].name;
      model_.images[i].mimeType = doc_.images[i].mimeType;
      encoded[i] = encodedImage(i, owned[i]);
    }
    // Names, types and read errors are recorded even when decoding is off.
    if (!options_.decodeImages) return;

    // Mipmap chains are made here, on the decoding threads, for the spaces the materials read
    // each image in (a fallback image in its texture's spaces).
    std::vector<std::uint8_t> spaces = imageSpaces(model_);
    for (std::size_t t = 0; t < doc_.textures.size(); ++t) {
      const TextureDef& def = doc_.textures[t];
      // The model's textures name just their source so far, so without this a fallback image would
      // get no chains for the use it may be put to.
      if (def.source && def.fallback && *def.source < count && *def.fallback < count)
        spaces[*def.fallback] |= spaces[*def.source];
    }
    std::vector<std::optional<Result<Image>>> results(count);
    std::atomic<std::size_t> next{0};
    // One allowance for all images together, shared by the threads.
    std::atomic<std::uint64_t> budget{options_.imageLimits.maxBytes};
    LoadProgress* progress = options_.progress;
    if (progress) progress->enter(LoadProgress::Phase::DecodingImages, count);
    auto work = [&] {
      for (std::size_t i = next++; i < count; i = next++) {
        // A cancelled load is thrown away whole, so the images left need no decoding.
        if (progress && progress->cancelled) continue;
        // Its destructor counts the image on every way out of the turn, including no data and a
        // failed decode, so an uncancelled load ends with done equal to count.
        struct Count {
          LoadProgress* p;
          ~Count() {
            if (p) ++p->done;
          }
        } counted{progress};
        if (!encoded[i]) continue;
        try {  // nothing may escape a worker thread
          results[i] = decodeImage(*encoded[i], options_.imageLimits, &budget);
          if (results[i]->ok() && options_.makeMipmaps) addMips(results[i]->value(), spaces[i]);
        } catch (const std::bad_alloc&) {
          results[i] = Result<Image>::failure("out of memory");
        } catch (const std::exception& e) {
          results[i] = Result<Image>::failure(e.what());
        } catch (...) {
          results[i] = Result<Image>::failure("unexpected failure");
        }
      }
    };
    // 8 threads asked for 3 images give 3, of which the calling thread is one; 0 asked for still
    // gives 1, and no images give 0.
    const std::size_t threads = std::min<std::size_t>(std::max(1u, options_.imageThreads), count);
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    // The results are read without a lock below, so every worker must have ended.
    pool.clear();  // joins

    for (std::size_t i = 0; i < count; ++i) {
      const std::string what = "Image " + str(i);
      if (!results[i]) continue;
      if (!results[i]->ok()) {
        faults_.report(
            Fault::ImageData, what,
            what + " cannot be decoded (" + results[i]->error() + "); its textures stay empty");
        continue;
      }
      // Moved field by field, because the entry already holds its name, and a type the file
      // declares wins over the detected one.
      Image& image = model_.images[i];
      Image decoded = std::move(*results[i]).value();
      image.width = decoded.width;
      image.height = decoded.height;
      image.rgba = std::move(decoded.rgba);
      for (std::size_t s = 0; s < 2; ++s) image.mips[s] = std::move(decoded.mips[s]);
      if (image.mimeType.empty()) image.mimeType = decoded.mimeType;
      image.encoding = std::move(decoded.encoding);
    }
  }

  // A chain that cannot be made is left to the GPU to make. The levels a file carries are used
  // as they are, in every space, and the chain is completed from the smallest of them.
  static void addMips(Image& image, std::uint8_t spaces) {
    for (TexelSpace space : {TexelSpace::Srgb, TexelSpace::Linear}) {
      // Bit n stands for space n, so an image read in both spaces gets two chains.
      if (!(spaces & (1u << static_cast<unsigned>(space)))) continue;
      auto chain = image.carriedLevels
                       ? completeMipChain(image.rgba, image.width, image.height, image.carriedMips,
                                          image.carriedLevels, space)
                       : makeMipChain(image.rgba, image.width, image.height, space);
      if (chain) image.mips[static_cast<std::size_t>(space)] = std::move(*chain);
    }
    // Released after the loop, as both spaces may start from the same carried levels.
    image.carriedMips = {};
  }

  // A WebP image that could not be decoded gives way to the texture's fallback image.
  void useFallbackImages() {
    for (std::size_t t = 0; t < doc_.textures.size(); ++t) {
      const TextureDef& def = doc_.textures[t];
      if (!def.fallback || !def.source) continue;
      if (model_.images[*def.source].decoded() || !model_.images[*def.fallback].decoded()) continue;
      model_.textures[t].image = static_cast<int>(*def.fallback);
      log::info("Texture " + str(t) + " uses its fallback image " + str(*def.fallback));
    }
  }

  const Document& doc_;
  const ImportOptions& options_;
  Faults faults_;
  // Declared before data_ and reader_, whose constructors use it; members are built in declaration
  // order.
  Budget budget_;
  BufferData data_;
  AccessorReader reader_;
  Model model_;
  std::vector<int> nodeMap_;                  // glTF node -> engine node
  std::vector<std::vector<int>> geometries_;  // glTF mesh, primitive -> geometry
  std::vector<std::vector<int>> firstUse_;    // glTF mesh -> engine nodes of its first use
};

}  // namespace

namespace {

Result<Model> importDocument(std::string_view json,
                             std::optional<std::span<const std::uint8_t>> bin,
                             const ImportOptions& options) {
  try {
    auto doc = parseGltfJson(json, bin, options.resources);
    if (!doc) return Result<Model>::failure(doc.error());
    // With an owner for the file's bytes, arrays that lie in the binary chunk as they are kept
    // refer to it instead of being copied.
    ReferableBytes referable;
    // Without both an owner and a binary chunk this stays empty and arrays are copied, which is
    // the case for each call from importGltfJson.
    if (options.bytesOwner && bin) referable = {options.bytesOwner, *bin};
    return SceneBuilder(*doc, options, std::move(referable)).build();
  } catch (const GltfError& e) {
    return Result<Model>::failure(e.what());
  } catch (const std::bad_alloc&) {
    return Result<Model>::failure("The model needs more memory than is available");
  } catch (const std::exception& e) {
    // Not expected: every check above throws GltfError. Still a refusal, never a crash.
    return Result<Model>::failure(std::string("The model cannot be imported: ") + e.what());
  }
}

}  // namespace

// A container that cannot be split fails here, before any JSON is parsed.
Result<Model> importGlb(std::span<const std::uint8_t> bytes, const ImportOptions& options) {
  auto chunks = readGlbContainer(bytes);
  if (!chunks) return Result<Model>::failure(chunks.error());
  return importDocument(chunks->json, chunks->bin, options);
}

Result<Model> importGltfJson(std::string_view json, const ImportOptions& options) {
  return importDocument(json, std::nullopt, options);
}

}  // namespace ombrix::engine
