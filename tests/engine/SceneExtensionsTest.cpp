// The scene-level extensions: a node the file hides (and the clip that shows it again), and
// clips that move materials, lights and visibility through JSON pointers.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"
#include "engine/animation/AnimationGroupPlayer.h"
#include "platform/Log.h"

namespace ombrix::engine {
namespace {

// A quad (node "quad"), a hidden quad "shy" with a child quad "inner", and a point light on
// "lamp". One clip of one second: the base colour from red to blue, the light's colour from
// white to green and its intensity from 2 to 4, and "shy" shown at its end; then channels whose
// pointers the viewer cannot follow.
std::vector<std::uint8_t> pointerGlb(const std::string& extraChannels = {}) {
  // Each add lands straight after the one before, so this order fixes the byteOffset values in the
  // JSON below: 12 floats end at 48, 6 shorts at 60, 2 floats at 68, 8 at 100, 6 at 124. The two
  // visibility bytes are padded to 128 because float data must start on a multiple of four, and
  // the last 2 floats end at the declared byteLength of 136. A change in size here moves each
  // later offset.
  test::Bin bin;
  bin.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})  // 0: positions
      .add<std::uint16_t>({0, 1, 2, 0, 2, 3})           // 48: indices
      .add<float>({0, 1})                               // 60: key times
      .add<float>({1, 0, 0, 1, 0, 0, 1, 1})             // 68: base colours
      .add<float>({1, 1, 1, 0, 1, 0})                   // 100: light colours
      .add<std::uint8_t>({0, 1})                        // 124: visible
      .pad()
      .add<float>({2, 4});  // 128: intensities
  // These four are channels 0 to 3 of the clip. The extra ones follow them directly, so the
  // caller's text must start with a comma and its first channel gets number 4.
  const std::string channels =
      R"({"sampler":0,"target":{"path":"pointer","extensions":{"KHR_animation_pointer":)"
      R"({"pointer":"/materials/0/pbrMetallicRoughness/baseColorFactor"}}}},)"
      R"({"sampler":1,"target":{"path":"pointer","extensions":{"KHR_animation_pointer":)"
      R"({"pointer":"/extensions/KHR_lights_punctual/lights/0/color"}}}},)"
      R"({"sampler":2,"target":{"path":"pointer","extensions":{"KHR_animation_pointer":)"
      R"({"pointer":"/nodes/1/extensions/KHR_node_visibility/visible"}}}},)"
      R"({"sampler":3,"target":{"path":"pointer","extensions":{"KHR_animation_pointer":)"
      R"({"pointer":"/extensions/KHR_lights_punctual/lights/0/intensity"}}}})" +
      extraChannels;
  // Samplers 0 to 3 share the key times in accessor 2 and take their values from accessors 3 to 6.
  // Visibility is a STEP sampler, since a flag has nothing between its two keys. The light gives
  // no colour and so starts at glTF's default white, the same as its first key. "inner" carries no
  // visibility of its own: what hides it can only come from "shy".
  const std::string json =
      R"({"asset":{"version":"2.0"},"extensionsUsed":["KHR_animation_pointer",)"
      R"("KHR_node_visibility","KHR_lights_punctual"],"buffers":[{"byteLength":136}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12},)"
      R"({"buffer":0,"byteOffset":60,"byteLength":8},{"buffer":0,"byteOffset":68,"byteLength":32},)"
      R"({"buffer":0,"byteOffset":100,"byteLength":24},{"buffer":0,"byteOffset":124,"byteLength":2},)"
      R"({"buffer":0,"byteOffset":128,"byteLength":8}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
      R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"},)"
      R"({"bufferView":2,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[1]},)"
      R"({"bufferView":3,"componentType":5126,"count":2,"type":"VEC4"},)"
      R"({"bufferView":4,"componentType":5126,"count":2,"type":"VEC3"},)"
      R"({"bufferView":5,"componentType":5121,"count":2,"type":"SCALAR"},)"
      R"({"bufferView":6,"componentType":5126,"count":2,"type":"SCALAR"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],)"
      R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[1,0,0,1]}}],)"
      R"("extensions":{"KHR_lights_punctual":{"lights":[{"type":"point","intensity":2}]}},)"
      R"("nodes":[{"name":"quad","mesh":0},)"
      R"({"name":"shy","mesh":0,"children":[2],"extensions":{"KHR_node_visibility":{"visible":false}}},)"
      R"({"name":"inner","mesh":0,"translation":[0,2,0]},)"
      R"({"name":"lamp","translation":[0,0,3],"extensions":{"KHR_lights_punctual":{"light":0}}}],)"
      R"("scenes":[{"nodes":[0,1,3]}],)"
      R"("animations":[{"name":"Glow","samplers":[{"input":2,"output":3},{"input":2,"output":4},)"
      R"({"input":2,"output":5,"interpolation":"STEP"},{"input":2,"output":6}],"channels":[)" +
      channels + "]}]}";
  return test::makeGlb(json, bin.bytes());
}

// Takes the first node of that name, or -1 when there is none. Callers that use the result as an
// index check it first, because -1 cast to std::size_t would be a huge index.
int nodeNamed(const Model& m, const std::string& name) {
  for (std::size_t i = 0; i < m.nodes.size(); ++i)
    if (m.nodes[i].name == name) return static_cast<int>(i);
  return -1;
}

TEST(NodeVisibility, AHiddenNodeHidesItsSubtreeAndAClipShowsItAgain) {
  auto model = importGlb(pointerGlb());
  ASSERT_TRUE(model.ok()) << model.error();
  // The text after << is evaluated only when the check fails, so warnings[0] is not read from an
  // empty list.
  EXPECT_TRUE(model->warnings.empty()) << model->warnings[0].message;
  const int quad = nodeNamed(*model, "quad"), shy = nodeNamed(*model, "shy"),
            inner = nodeNamed(*model, "inner"), lamp = nodeNamed(*model, "lamp");
  // The smallest of the four is negative if a name was not found, so one check covers them all
  // before they serve as indices.
  ASSERT_GE(std::min({quad, shy, inner, lamp}), 0);
  EXPECT_EQ(model->hiddenByFile(), (std::vector<int>{shy, inner}));
  EXPECT_FALSE(model->shownByFile(inner));  // through its parent
  // The node's own flag stays true: hiding is worked out from the ancestors and not copied down
  // into the children.
  EXPECT_TRUE(model->nodes[static_cast<std::size_t>(inner)].visible);
  EXPECT_TRUE(model->shownByFile(quad));

  AnimationGroupPlayer player(*model, 0);
  player.play(false);
  // The one-second clip spans 60 frames, so frame 30 is at 0.5 s, between the visibility keys 0
  // and 1.
  player.goToFrame(30);
  EXPECT_EQ(model->hiddenByFile().size(), 2u);  // a switch: still off halfway
  player.goToFrame(60);
  // Only the flag of "shy" changed, and that brings "inner" back as well.
  EXPECT_TRUE(model->hiddenByFile().empty());
  player.reset();  // back to the first key: hidden again
  EXPECT_EQ(model->hiddenByFile(), (std::vector<int>{shy, inner}));
}

TEST(AnimationPointer, MovesTheMaterialAndTheLightLikeAnyChannel) {
  auto model = importGlb(pointerGlb());
  ASSERT_TRUE(model.ok()) << model.error();
  ASSERT_EQ(model->animationGroups.size(), 1u);
  const AnimationGroup& group = model->animationGroups[0];
  ASSERT_EQ(group.animations.size(), 4u);
  // The last key is at 1 s, which is frame 60.
  EXPECT_EQ(group.to, 60.0f);
  EXPECT_EQ(group.animations[2].interpolation, Interpolation::Step);

  AnimationGroupPlayer player(*model, 0);
  player.play(false);
  player.goToFrame(30);
  // The player writes into the model itself, so these references show the new values after each
  // move of the player.
  const Material& material = model->materials[0];
  const Light& light = model->lights[0];
  // Halfway from (1,0,0,1) to (0,0,1,1). Halves are exact in binary, so plain equality holds here
  // and for the light's colour.
  EXPECT_EQ(material.baseColorFactor, glm::vec4(0.5f, 0.0f, 0.5f, 1.0f));
  EXPECT_EQ(light.color, glm::vec3(0.5f, 1.0f, 0.5f));
  EXPECT_FLOAT_EQ(light.intensity, 3.0f);
  // Played to its end like a transform clip: the last key holds.
  player.advance(2000);
  EXPECT_EQ(material.baseColorFactor, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(light.color, glm::vec3(0.0f, 1.0f, 0.0f));
}

// Each row below becomes one more channel of the clip, and its warning is then looked up by
// channel number. Seven of the nine rows must warn and two must be followed.
TEST(AnimationPointer, PointersThatCannotBeFollowedAreLeftOutOneWarningEach) {
  // `why` is the end of the expected warning, or empty for a pointer that must be followed.
  // `sampler` picks the type of the keys: 0 is VEC4, 1 is VEC3, 2 the visibility bytes and 3
  // single floats.
  struct Case {
    const char* pointer;
    int sampler;
    const char* why;
  };
  // The order counts: the translation row must stay the last followed one, as the end of the test
  // reads it from the back of the animation list. Another followed row also raises the expected
  // count of six.
  const Case cases[] = {
      {"/materials/0/extensions/KHR_materials_clearcoat/clearcoatFactor", 3,
       "KHR_materials_clearcoat clearcoatFactor that the file does not define"},
      {"/asset/generator", 3, "not animated here"},
      {"/materials/0/emissiveFactor", 0, "its keys hold VEC4 values for 3 numbers"},
      {"/materials/7/alphaCutoff", 3, "it names a material that does not exist"},
      {"/nodes/0/weights", 3, "node 0 has no morph targets"},
      {"/nodes/2/extensions/KHR_node_visibility/visible", 2, ""},  // followed
      {"/nodes/0/translation", 1, ""},                             // followed, as a transform
      {"materials/0/alphaCutoff", 3, "it is not a JSON pointer"},
      {"/extensions/KHR_lights_punctual/lights/0/spot/outerConeAngle", 3,
       "a spot cone that the file does not define"},
  };
  std::string extra;
  for (const Case& c : cases)
    extra += R"(,{"sampler":)" + std::to_string(c.sampler) +
             R"(,"target":{"path":"pointer","extensions":{"KHR_animation_pointer":{"pointer":")" +
             c.pointer + R"("}}}})";
  LogCapture log;
  auto model = importGlb(pointerGlb(extra));
  ASSERT_TRUE(model.ok()) << model.error();
  std::size_t warned = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Row 0 comes after the four fixed channels, so it is "Animation 0 channel 4", and row 8 is
    // channel 12.
    const std::string part = "Animation 0 channel " + std::to_string(4 + i);
    auto w = std::find_if(model->warnings.begin(), model->warnings.end(),
                          [&](const ImportWarning& x) { return x.part == part; });
    // A followed row must have no warning, and the loop moves on before w, which is then the end
    // iterator, could be dereferenced.
    if (*cases[i].why == '\0') {
      EXPECT_EQ(w, model->warnings.end()) << part;
      continue;
    }
    ASSERT_NE(w, model->warnings.end()) << part;
    ++warned;
    EXPECT_EQ(w->group, "animation pointer not followed");
    // For row 1 the whole text is: Animation 0 channel 5 is left out: pointer "/asset/generator":
    // not animated here.
    EXPECT_EQ(w->message,
              part + " is left out: pointer \"" + cases[i].pointer + "\": " + cases[i].why);
  }
  // The search stops at the first match, so only this total catches a second warning for one
  // channel or a warning about something else.
  EXPECT_EQ(model->warnings.size(), warned);
  // The four fixed channels plus the two followed rows; a refused channel leaves no empty entry
  // behind.
  ASSERT_EQ(model->animationGroups[0].animations.size(), 6u);
  const TargetedAnimation& moved = model->animationGroups[0].animations.back();
  // A pointer to a node's translation ends up as an ordinary transform channel, with the node set
  // as its target.
  EXPECT_EQ(moved.path, AnimationPath::Translation);
  EXPECT_EQ(moved.node, nodeNamed(*model, "quad"));
}

// No file or player here: writeProperty is called directly on a model with one default material
// and one light.
TEST(AnimationPointer, KeysOutsideAPropertysRangeAreBroughtIntoItAndBrokenOnesChangeNothing) {
  Model model;
  model.materials.resize(1);
  model.lights.resize(1);
  const PropertyTarget colour{AnimatedProperty::BaseColorFactor, 0};
  // Red 2 becomes 1 and green -1 becomes 0; a value brought into range still counts as written.
  EXPECT_TRUE(writeProperty(model, colour, std::vector<float>{2, -1, 0.5f, 1}));
  EXPECT_EQ(model.materials[0].baseColorFactor, glm::vec4(1, 0, 0.5f, 1));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN compares false with both ends of a range, so it cannot be brought into it. One such number
  // refuses the whole key.
  EXPECT_FALSE(writeProperty(model, colour, std::vector<float>{nan, 0, 0, 1}));
  // Blue is still 0.5 and not the refused key's 0, so no part of that key was written.
  EXPECT_EQ(model.materials[0].baseColorFactor, glm::vec4(1, 0, 0.5f, 1));
  // Index 3 is past the model's single light.
  EXPECT_FALSE(writeProperty(model, {AnimatedProperty::LightIntensity, 3}, std::vector<float>{1}));
  // A texture transform or a layer the material does not have is never made up.
  EXPECT_FALSE(writeProperty(model, {AnimatedProperty::TextureOffset, 0, TextureSlot::Normal},
                             std::vector<float>{1, 1}));
  EXPECT_FALSE(writeProperty(model, {AnimatedProperty::ClearcoatFactor, 0}, std::vector<float>{1}));
  EXPECT_FALSE(model.materials[0].clearcoat);
}

// Packet 0 belongs to the asset, 1 to the node "shade", 2 to the material "glass", and 3, a bare
// number, to the node "odd". The second material asks for packet 9, which is not there.
TEST(XmpMetadata, TitleCreatorLicenceAndRightsOfTheAssetNodesAndMaterials) {
  test::Bin bin;
  bin.add<float>({0, 0, 0, 1, 0, 0, 0, 1, 0});
  // The Dublin Core under a prefix of the file's choosing; a title in two languages; the
  // creators as an ordered list; the licence as a link; rights with a line break.
  const std::string json =
      R"({"asset":{"version":"2.0","extensions":{"KHR_xmp_json_ld":{"packet":0}}},)"
      R"("extensionsUsed":["KHR_xmp_json_ld"],"extensions":{"KHR_xmp_json_ld":{"packets":[)"
      R"({"@context":{"d":"http://purl.org/dc/elements/1.1/","cc":"http://creativecommons.org/ns#",)"
      R"("rdf":"http://www.w3.org/1999/02/22-rdf-syntax-ns#"},"@id":"",)"
      R"("d:title":{"@type":"rdf:Alt","rdf:_1":{"@language":"it-it","@value":"Lampada"},)"
      R"("rdf:_2":{"@language":"en-us","@value":"Lamp"}},)"
      R"("d:creator":{"@list":["Ada","Grace"]},"cc:license":{"@id":"https://example.org/by/4.0/"},)"
      R"("d:rights":"(c) 2024\nAda"},)"
      R"({"@context":{"dc":"http://purl.org/dc/elements/1.1/"},"dc:title":"Shade"},)"
      R"({"@context":{"xmpRights":"http://ns.adobe.com/xap/1.0/rights/"},"xmpRights:UsageTerms":"CC0"},)"
      R"(7]}},"buffers":[{"byteLength":36}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],)"
      R"("materials":[{"name":"glass","extensions":{"KHR_xmp_json_ld":{"packet":2}}},)"
      R"({"extensions":{"KHR_xmp_json_ld":{"packet":9}}}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],)"
      R"("nodes":[{"name":"shade","mesh":0,"extensions":{"KHR_xmp_json_ld":{"packet":1}}},)"
      R"({"name":"odd","extensions":{"KHR_xmp_json_ld":{"packet":3}}}],"scenes":[{"nodes":[0,1]}]})";
  // Has to exist before the import, because the warning checked at the end is logged during it.
  LogCapture log;
  auto model = importGlb(test::makeGlb(json, bin.bytes()));
  ASSERT_TRUE(model.ok()) << model.error();
  // One entry for each packet, the bare number included, so a packet's number is also its index in
  // the metadata list.
  ASSERT_EQ(model->metadata.size(), 4u);
  ASSERT_EQ(model->assetMetadata, 0);
  const Metadata& asset = model->metadata[0];
  // The en-us entry wins although the it-it one comes first.
  EXPECT_EQ(asset.title, "Lamp");
  EXPECT_EQ(asset.creator, "Ada, Grace");
  EXPECT_EQ(asset.license, "https://example.org/by/4.0/");
  // The \n in the raw string is a JSON escape, so the parsed text holds a real line break, which
  // becomes a space here.
  EXPECT_EQ(asset.rights, "(c) 2024 Ada");
  const int shade = nodeNamed(*model, "shade");
  ASSERT_GE(shade, 0);
  EXPECT_EQ(model->metadata[static_cast<std::size_t>(model->nodes[shade].metadata)].title, "Shade");
  // This packet has no cc:license; its UsageTerms fill the licence instead.
  EXPECT_EQ(model->metadata[static_cast<std::size_t>(model->materials[0].metadata)].license, "CC0");
  // A packet that is no object says nothing; a packet that does not exist is left out.
  EXPECT_TRUE(model->metadata[3].empty());
  // -1 stands for no metadata, so the index must be checked before it is used on the list.
  EXPECT_EQ(model->materials[1].metadata, -1);
  EXPECT_TRUE(log.contains(LogLevel::Warning,
                           "Material 1: its KHR_xmp_json_ld packet does not exist (packets: 4); "
                           "its metadata is left out"));
}

}  // namespace
}  // namespace ombrix::engine
