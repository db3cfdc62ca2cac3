// What the importer does when a file breaks a rule: refuse the whole file, or leave out only the
// part that breaks it and say so. The table below is the one place that decides; the stages
// report a broken part through Faults, which looks its rule up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Scene.h"
#include "engine/internal/GltfError.h"

namespace ombrix::engine::internal {

enum class Fault : std::uint8_t {
  // Refused: the container or the document cannot be trusted.
  ContainerLayout,
  JsonSyntax,
  UnsupportedVersion,
  UnsupportedRequiredExtension,
  DataOutOfRange,
  DanglingReference,
  MemoryLimit,
  NodeTreeNotATree,
  SkinMatrices,
  AnimationKeys,
  // Left out: the part is broken, the rest of the model is sound.
  PrimitiveData,
  MissingData,
  ImageData,
  ChannelTarget,
  SkinJoints,
  VertexJoints,
  SceneRootIsChild,
  SceneRootParentNotShown,
  TrianglesPastVertices,
  PointerNotFollowed,
  VariantMapping,
  ExtensionNotDrawn,
};

enum class Outcome : std::uint8_t { RefuseFile, DropPart };

struct Rule {
  Fault fault;
  Outcome outcome;
  std::string_view group;  // what the warnings of this rule are grouped under
  std::string_view why;
};

// clang-format off
inline constexpr Rule kRules[] = {
    {Fault::ContainerLayout, Outcome::RefuseFile, "broken container",
     "GLB lengths or chunk order are wrong: no offset in the file can be trusted"},
    {Fault::JsonSyntax, Outcome::RefuseFile, "broken JSON",
     "the document cannot be read, so nothing in it can be located"},
    {Fault::UnsupportedVersion, Outcome::RefuseFile, "unsupported version",
     "another major version means other rules for every object"},
    {Fault::UnsupportedRequiredExtension, Outcome::RefuseFile, "unsupported required extension",
     "the file says it cannot be shown correctly without it"},
    {Fault::DataOutOfRange, Outcome::RefuseFile, "data out of range",
     "a buffer, buffer view or accessor reaching past its data means the layout is wrong "
     "throughout; reading on would show garbage"},
    {Fault::DanglingReference, Outcome::RefuseFile, "dangling reference",
     "an index to an object that does not exist, outside the cases below: the document is "
     "inconsistent"},
    {Fault::MemoryLimit, Outcome::RefuseFile, "memory limit",
     "the file asks for more memory than a model may use; protects the program"},
    {Fault::NodeTreeNotATree, Outcome::RefuseFile, "node cycle",
     "a node with two parents or a cycle has no single place to be drawn and no end"},
    {Fault::SkinMatrices, Outcome::RefuseFile, "skin matrices",
     "fewer or other inverse bind matrices than joints would be read past their data"},
    {Fault::AnimationKeys, Outcome::RefuseFile, "animation keys",
     "key times out of order, not finite, or values that do not match the keys break playback "
     "of the whole clip"},
    {Fault::PrimitiveData, Outcome::DropPart, "broken primitive",
     "an index past the vertices or an accessor that does not fit: only this primitive cannot "
     "be drawn"},
    {Fault::MissingData, Outcome::DropPart, "missing data",
     "the data lives outside the file and is never fetched"},
    {Fault::ImageData, Outcome::DropPart, "image not decoded",
     "the image cannot be decoded; its textures stay empty and the material keeps its factors"},
    {Fault::ChannelTarget, Outcome::DropPart, "animation channel without target",
     "a channel that animates nothing has nothing to move"},
    {Fault::SkinJoints, Outcome::DropPart, "broken skin",
     "a joint that does not exist leaves the skin without a pose; its meshes are drawn "
     "unskinned at rest"},
    {Fault::VertexJoints, Outcome::DropPart, "vertex joints beyond the skin",
     "the influences would read past the skinning matrices; only they are dropped"},
    {Fault::SceneRootIsChild, Outcome::DropPart, "scene root is a child",
     "the node is drawn once, where its parent puts it"},
    {Fault::SceneRootParentNotShown, Outcome::DropPart, "scene root under a parent not shown",
     "the scene shows the node but not its parent: it is drawn where the scene puts it, as a "
     "root, without its parent's transform"},
    {Fault::TrianglesPastVertices, Outcome::DropPart, "triangles past the vertices",
     "a triangle (line, point) that uses an index past the vertices cannot be drawn; the "
     "primitive keeps the others"},
    {Fault::PointerNotFollowed, Outcome::DropPart, "animation pointer not followed",
     "the channel's pointer names a value the file does not define or the viewer does not "
     "animate; the rest of the clip plays"},
    {Fault::VariantMapping, Outcome::DropPart, "broken material variant",
     "a variant or mapping that names nothing changes nothing; the primitive keeps its own "
     "material there"},
    {Fault::ExtensionNotDrawn, Outcome::DropPart, "extension not drawn",
     "the file allows viewers without the extension; the model is drawn as if it were absent"},
};
// clang-format on

const Rule& ruleFor(Fault fault);

// The parts an import leaves out. Each is logged as a warning and kept for the model.
class Faults {
 public:
  // As the table says: refuses the file (throws GltfError with `message`) or logs `message` as a
  // warning and records it for `part`.
  void report(Fault fault, const std::string& part, const std::string& message);
  // The same for a part left out because of `cause` (an error text that may start with the
  // part's name): the warning reads "<part> is left out: <cause without the name>", a refusal
  // carries `cause` unchanged.
  void leaveOut(Fault fault, const std::string& part, const std::string& cause);
  // leaveOut for a primitive; the causes are kept in case nothing drawable remains.
  void leaveOutGeometry(Fault fault, const std::string& part, const std::string& cause);

  // What refuses a model whose every primitive was left out: one broken primitive's cause as it
  // was thrown (as when a broken primitive refused the file), otherwise the causes with their
  // parts.
  bool droppedGeometry() const { return !droppedGeometry_.empty(); }
  std::string nothingLeftMessage() const;
  std::vector<ImportWarning> take() { return std::move(warnings_); }

 private:
  std::vector<ImportWarning> warnings_;
  struct Dropped {
    Fault fault;
    std::string part, cause;
  };
  std::vector<Dropped> droppedGeometry_;
};

}  // namespace ombrix::engine::internal
