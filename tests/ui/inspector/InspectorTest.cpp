// The inspector's tabs driven through ImGui's input on the outline of a small model: the tree's
// rows, expand and collapse, selection with and without Ctrl, hover, the eye, double-click and
// starting over; the properties of a known node; a material card selecting its users.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "engine/GlbBuilder.h"
#include "engine/GltfImporter.h"
#include "ui/inspector/MaterialsTab.h"
#include "ui/inspector/ModelStatsTab.h"
#include "ui/inspector/PropertiesPanel.h"
#include "ui/inspector/SceneTree.h"
#include "ui/kit/KitHarness.h"
#include "ui/kit/Panel.h"

namespace ombrix::ui::inspector {
namespace {

using kit::test::KitHarness;

// "group" (turned 90 degrees about Y, moved and scaled) holds the meshes "left" and "right"
// (a unit quad each, "right" with the material "paint"); "lone" is an unnamed mesh; node 4 is
// an unnamed, meshless node. The file names its title; "right" and "paint" their creator.
std::shared_ptr<const SceneOutline> smallOutline() {
  test::Bin bin;
  bin.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}).add<std::uint16_t>({0, 1, 2, 0, 2, 3});
  const std::string json =
      R"({"asset":{"version":"2.0","extensions":{"KHR_xmp_json_ld":{"packet":0}}},)"
      R"("extensions":{"KHR_xmp_json_ld":{"packets":[)"
      R"({"@context":{"dc":"http://purl.org/dc/elements/1.1/"},"dc:title":"Small scene"},)"
      R"({"@context":{"dc":"http://purl.org/dc/elements/1.1/"},"dc:creator":{"@list":["Ada"]}}]}},)"
      R"("buffers":[{"byteLength":60}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
      R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}],)"
      R"("materials":[{"name":"paint","alphaMode":"MASK","alphaCutoff":0.25,"doubleSided":true,)"
      R"("extensions":{"KHR_xmp_json_ld":{"packet":1}}}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]},)"
      R"({"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],)"
      R"("nodes":[{"name":"group","children":[1,2],"translation":[1,2,3],"scale":[2,2,2],)"
      R"("rotation":[0,0.7071068,0,0.7071068]},)"
      R"({"name":"left","mesh":0},{"name":"right","mesh":1,"translation":[3,0,0],)"
      R"("extensions":{"KHR_xmp_json_ld":{"packet":1}}},{"mesh":0},{}],)"
      R"("scenes":[{"nodes":[0,3,4]}]})";
  auto model = engine::importGlb(test::makeGlb(json, bin.bytes()));
  if (!model) throw std::runtime_error(model.error());
  return std::make_shared<const SceneOutline>(SceneOutline::build(*model));
}

// "body" is skinned to "hipL" and "hipR", two roots of the scene with no common parent, so the
// skin "rig" gets a row of its own.
std::shared_ptr<const SceneOutline> orphanSkinOutline() {
  test::Bin bin;
  bin.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}).add<std::uint16_t>({0, 1, 2, 0, 2, 3});
  bin.add<std::uint8_t>({0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  bin.add<float>({1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":140}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12},)"
      R"({"buffer":0,"byteOffset":60,"byteLength":16},{"buffer":0,"byteOffset":76,"byteLength":64}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
      R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"},)"
      R"({"bufferView":2,"componentType":5121,"count":4,"type":"VEC4"},)"
      R"({"bufferView":3,"componentType":5126,"count":4,"type":"VEC4"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":2,"WEIGHTS_0":3},"indices":1}]}],)"
      R"("skins":[{"name":"rig","joints":[1,2]}],)"
      R"("nodes":[{"name":"body","mesh":0,"skin":0},{"name":"hipL"},{"name":"hipR"}],)"
      R"("scenes":[{"nodes":[0,1,2]}]})";
  auto model = engine::importGlb(test::makeGlb(json, bin.bytes()));
  if (!model) throw std::runtime_error(model.error());
  return std::make_shared<const SceneOutline>(SceneOutline::build(*model));
}

ModelInfo info() {
  ModelInfo i;
  i.name = "Small";
  i.meshCount = 3;
  i.totalVertices = 12;
  i.totalTriangles = 6;
  return i;
}

class InspectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outline_ = smallOutline();
    store_.setModelInfo(info());
    links_.outline = [this] { return outline_; };
    links_.hiddenRows = [this](std::vector<std::string> ids) { hidden_ = std::move(ids); };
    links_.frameRow = [this](const std::string& id) { framed_.push_back(id); };
    tree_ = std::make_unique<SceneTree>(store_, links_);
  }

  void draw() { h_.frame(tree()); }
  std::function<void()> tree() {
    // As the inspector shows it: in a tab's scrolling content.
    return [this] {
      kit::beginTabContent("tabs", "tree");
      origin_ = ImGui::GetCursorScreenPos();
      width_ = ImGui::GetContentRegionAvail().x;
      tree_->draw();
      kit::endTabContent();
    };
  }
  // The tree under a strip of two tabs, the tree's and another, as the left panel shows it.
  // `tabs` receives a point on each tab; `follow` runs the main window's per-frame follow-up.
  std::function<void()> tabbedTree(std::string& active, std::span<const kit::Tab> strip,
                                   ImVec2 (&tabs)[2], bool follow) {
    return [this, &active, strip, &tabs, follow] {
      const ImVec2 top = ImGui::GetCursorScreenPos();
      tabs[0] = ImVec2(top.x + 20, top.y + 18);
      tabs[1] = ImVec2(top.x + ImGui::GetContentRegionAvail().x * 0.75f, top.y + 18);
      if (auto chosen = kit::tabStrip("tabs", strip, active)) active = std::string(*chosen);
      kit::beginTabContent("tabs", active);
      if (active == "tree") {
        origin_ = ImGui::GetCursorScreenPos();
        width_ = ImGui::GetContentRegionAvail().x;
        tree_->draw();
      }
      kit::endTabContent();
      if (follow) tree_->follow();
    };
  }
  // The names of the rows shown, top to bottom.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int r : tree_->shownRows())
      out.push_back(outline_->nodes()[static_cast<std::size_t>(r)].id);
    return out;
  }
  // A point on the shown row at `index`: its middle, or its expander or eye.
  enum class Part { Row, Expander, Eye };
  ImVec2 at(int index, Part part = Part::Row) {
    const int row = tree_->shownRows()[static_cast<std::size_t>(index)];
    const float y = origin_.y + 32 + 4 + 24 * static_cast<float>(index) + 12;
    const float depth = static_cast<float>(outline_->nodes()[static_cast<std::size_t>(row)].depth);
    switch (part) {
      case Part::Expander:
        return ImVec2(origin_.x + 12 * depth + 4 + 8, y);
      case Part::Eye:
        return ImVec2(origin_.x + width_ - 8 - 8, y);
      case Part::Row:
        break;
    }
    return ImVec2(origin_.x + width_ / 2, y);
  }
  void click(ImVec2 p, bool ctrl = false) {
    ImGui::GetIO().KeyCtrl = ctrl;
    h_.click(p, tree());
    ImGui::GetIO().KeyCtrl = false;
  }
  const std::vector<std::string>& selected() { return store_.state().selection->selectedIds; }

  KitHarness h_;
  OmbrixViewerStore store_;
  std::shared_ptr<const SceneOutline> outline_;
  InspectorLinks links_;
  std::unique_ptr<SceneTree> tree_;
  std::vector<std::string> hidden_{"unset"};
  std::vector<std::string> framed_;
  ImVec2 origin_;
  float width_ = 0;
};

TEST_F(InspectorTest, TreeExpandsCollapsesAndStartsOver) {
  draw();
  EXPECT_EQ(hidden_, std::vector<std::string>{}) << "a new tree shows everything";
  EXPECT_EQ(rows(), (std::vector<std::string>{"root", "node_0", "node_3", "node_4"}));
  click(at(1, Part::Expander));
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"root", "node_0", "node_1", "node_2", "node_3", "node_4"}));
  EXPECT_TRUE(selected().empty()) << "the expander does not select";
  tree_->collapseAll();
  EXPECT_EQ(rows(), std::vector<std::string>{"root"});
  tree_->expandAll();
  EXPECT_EQ(rows().size(), 6u);

  // Not drawn for a frame: the next tree starts with only the root expanded.
  h_.frame([] {});
  h_.frame([] {});
  draw();
  EXPECT_EQ(rows().size(), 4u);
  click(at(2));
  EXPECT_EQ(selected(), std::vector<std::string>{"node_3"}) << "a new tree's rows take clicks";
}

TEST_F(InspectorTest, TreeSelectsHoversHidesAndFrames) {
  draw();
  click(at(1));
  EXPECT_EQ(selected(), std::vector<std::string>{"node_0"});
  click(at(2), true);
  EXPECT_EQ(selected(), (std::vector<std::string>{"node_0", "node_3"}));
  click(at(1), true);
  EXPECT_EQ(selected(), std::vector<std::string>{"node_3"}) << "Ctrl-click removes";
  click(at(0));
  EXPECT_EQ(selected(), std::vector<std::string>{"root"}) << "a plain click keeps one";

  h_.pointer(at(2));
  draw();
  EXPECT_EQ(store_.state().selection->hoveredId, "node_3");
  h_.pointer(ImVec2(-100, -100));
  draw();
  EXPECT_EQ(store_.state().selection->hoveredId, std::nullopt);

  // The eye hides the row's subtree (the viewport is told the row) and selects nothing.
  click(at(1, Part::Eye));
  EXPECT_EQ(hidden_, std::vector<std::string>{"node_0"});
  EXPECT_FALSE(tree_->visible("node_0"));
  EXPECT_EQ(selected(), std::vector<std::string>{"root"});
  click(at(1, Part::Eye));
  EXPECT_EQ(hidden_, std::vector<std::string>{});
  click(at(0, Part::Eye));
  EXPECT_EQ(hidden_, std::vector<std::string>{"root"});

  // A double click frames the row.
  ImGuiIO& io = ImGui::GetIO();
  h_.pointer(at(2));
  io.MouseDown[0] = true;
  draw();
  io.MouseDown[0] = false;
  draw();
  io.MouseDown[0] = true;
  draw();
  io.MouseDown[0] = false;
  draw();
  EXPECT_EQ(framed_, std::vector<std::string>{"node_3"});
}

// A hidden parent shows its children hidden, each keeping its own mark, so that showing the
// parent again brings back each child as it was.
TEST_F(InspectorTest, AHiddenParentHidesItsChildrenAndKeepsTheirOwnMarks) {
  draw();
  tree_->toggleExpanded("node_0");
  draw();
  ASSERT_EQ(rows(),
            (std::vector<std::string>{"root", "node_0", "node_1", "node_2", "node_3", "node_4"}));
  click(at(3, Part::Eye));  // "right"
  click(at(1, Part::Eye));  // "group"
  EXPECT_EQ(hidden_, (std::vector<std::string>{"node_0", "node_2"}));
  for (const char* child : {"node_1", "node_2"}) EXPECT_FALSE(tree_->shown(child)) << child;
  EXPECT_TRUE(tree_->visible("node_1")) << "its own mark is kept";
  EXPECT_TRUE(tree_->shown("node_3")) << "a sibling of the group";

  click(at(1, Part::Eye));
  EXPECT_EQ(hidden_, std::vector<std::string>{"node_2"});
  EXPECT_TRUE(tree_->shown("node_1"));
  EXPECT_FALSE(tree_->shown("node_2")) << "hidden before the group was";

  // The root's eye hides every row under it.
  click(at(0, Part::Eye));
  for (const char* id : {"node_0", "node_1", "node_3", "node_4"}) EXPECT_FALSE(tree_->shown(id));
  click(at(0, Part::Eye));
  EXPECT_TRUE(tree_->shown("node_4"));
}

TEST_F(InspectorTest, TheEyesShowWhatTheFileHidesAndTheUsersHidingStaysOnTop) {
  int fileHidden = outline_->find("node_0");  // "group", as a clip may switch it
  links_.fileHides = [&](int row) { return row == fileHidden; };
  tree_ = std::make_unique<SceneTree>(store_, links_);
  draw();
  for (const char* id : {"node_0", "node_1", "node_2"}) EXPECT_FALSE(tree_->shown(id)) << id;
  EXPECT_TRUE(tree_->shown("node_3"));
  EXPECT_TRUE(tree_->visible("node_0")) << "the user has not hidden it";
  EXPECT_EQ(hidden_, std::vector<std::string>{}) << "the file's hiding is not the user's";

  // The user hides "left" while the file hides its group; the file shows the group again.
  tree_->toggleExpanded("node_0");
  tree_->toggleVisible("node_1");
  fileHidden = -1;
  draw();
  EXPECT_TRUE(tree_->shown("node_0"));
  EXPECT_FALSE(tree_->shown("node_1")) << "the user's mark holds";
  EXPECT_TRUE(tree_->shown("node_2"));
  EXPECT_EQ(hidden_, std::vector<std::string>{"node_1"});
}

TEST_F(InspectorTest, RowsTakeClicksAfterTheTabStrip) {
  std::string active = "tree";
  static constexpr kit::Tab kTabs[] = {{"tree", "layers", "Tree"}, {"properties", "box", "Props"}};
  ImVec2 tabs[2];
  const auto page = tabbedTree(active, kTabs, tabs, false);
  h_.frame(page);
  h_.click(tabs[1], page);
  ASSERT_EQ(active, "properties");
  h_.click(tabs[0], page);
  ASSERT_EQ(active, "tree");
  h_.frame(page);
  h_.click(at(2), page);
  EXPECT_EQ(selected(), std::vector<std::string>{"node_3"});
}

// The eyes belong to the model, not to the tab: while another tab is shown the viewport keeps
// hiding what the eyes hide, the tree shows the same eyes when it comes back, and only another
// model starts them over (its rows reuse the ids, so nothing may carry over).
TEST_F(InspectorTest, HiddenRowsHoldAcrossTabsAndStartOverWithAnotherModel) {
  std::string active = "tree";
  static constexpr kit::Tab kTabs[] = {{"tree", "layers", "Tree"}, {"stats", "box", "Stats"}};
  ImVec2 tabs[2];
  const auto page = tabbedTree(active, kTabs, tabs, true);
  h_.frame(page);
  h_.click(at(2, Part::Eye), page);
  ASSERT_EQ(hidden_, std::vector<std::string>{"node_3"});

  h_.click(tabs[1], page);
  ASSERT_EQ(active, "stats");
  for (int i = 0; i < 3; ++i) h_.frame(page);
  EXPECT_EQ(hidden_, std::vector<std::string>{"node_3"}) << "another tab shows nothing again";
  h_.click(tabs[0], page);
  h_.frame(page);
  EXPECT_FALSE(tree_->visible("node_3")) << "the eye agrees with the viewport";
  EXPECT_EQ(hidden_, std::vector<std::string>{"node_3"});
  h_.click(at(2, Part::Eye), page);
  EXPECT_EQ(hidden_, std::vector<std::string>{}) << "and still shows the row again";
  h_.click(at(1, Part::Eye), page);
  ASSERT_EQ(hidden_, std::vector<std::string>{"node_0"});

  // Another model arrives while the tree is not shown: nothing of it is hidden.
  h_.click(tabs[1], page);
  outline_ = smallOutline();
  h_.frame(page);
  EXPECT_EQ(hidden_, std::vector<std::string>{});
  h_.click(tabs[0], page);
  h_.frame(page);
  EXPECT_TRUE(tree_->visible("node_0"));
}

// A skin whose joints share no root is a row of its own, last under the root: a skeleton that
// selects, and whose eye hides the mesh it deforms.
TEST_F(InspectorTest, SkinWithoutCommonRootHasItsOwnRow) {
  outline_ = orphanSkinOutline();
  draw();
  ASSERT_EQ(rows(), (std::vector<std::string>{"root", "node_0", "node_1", "node_2", "skin_0"}));
  const OutlineNode& skin = outline_->nodes()[static_cast<std::size_t>(outline_->find("skin_0"))];
  EXPECT_EQ(skin.name, "rig");
  EXPECT_EQ(skin.kind, OutlineKind::Skeleton);
  EXPECT_EQ(skin.depth, 1);
  for (const char* joint : {"node_1", "node_2"})
    EXPECT_EQ(outline_->nodes()[static_cast<std::size_t>(outline_->find(joint))].kind,
              OutlineKind::Bone);
  const int body = outline_->find("node_0");
  const int skinRow = outline_->find("skin_0");
  EXPECT_EQ(outline_->drawnBy({skinRow}), outline_->drawnBy({body}));
  EXPECT_FALSE(outline_->drawnBy({skinRow}).empty());

  click(at(4));
  EXPECT_EQ(selected(), std::vector<std::string>{"skin_0"});
  click(at(4, Part::Eye));
  EXPECT_EQ(hidden_, std::vector<std::string>{"skin_0"});
  EXPECT_EQ(selected(), std::vector<std::string>{"skin_0"});
}

// STL files carry no unit: the Stats tab says that their sizes are taken as millimetres, for
// that ending only, whatever its case, and draws the note below the counts.
TEST_F(InspectorTest, StatsNoteTheUnitAnStlFileLeavesOpen) {
  const std::pair<const char*, bool> cases[] = {
      {"/m/Part.stl", true}, {"/m/PART.STL", true},     {"Bracket.Stl", true},
      {"/m/Fox.glb", false}, {"/stl/box.obj", false},   {"/m/stl", false},
      {"", false},           {"/m/part.stl.glb", false}};
  for (const auto& [path, noted] : cases) {
    ModelInfo i = info();
    i.path = path;
    EXPECT_EQ(unitNote(i).has_value(), noted) << path;
  }
  ModelInfo i = info();
  i.path = "/m/Part.stl";
  EXPECT_NE(unitNote(i)->find("millimetres"), std::string::npos);

  // The tab is taller by the note.
  const auto height = [&] {
    float h = 0;
    h_.frame([&] {
      const float top = ImGui::GetCursorScreenPos().y;
      modelStatsTab(store_);
      h = ImGui::GetCursorScreenPos().y - top;
    });
    return h;
  };
  const float plain = height();
  store_.setModelInfo(i);
  EXPECT_GT(height(), plain + 20);
}

TEST_F(InspectorTest, RevealExpandsTheAncestors) {
  draw();
  tree_->reveal("node_2");
  draw();
  EXPECT_TRUE(tree_->expanded("node_0"));
  EXPECT_EQ(rows().size(), 6u);
}

TEST_F(InspectorTest, OutlineFactsThePanelsShow) {
  // What the properties panel reads for "group": its transform, its subtree's totals and box.
  const OutlineNode& group = outline_->nodes()[static_cast<std::size_t>(outline_->find("node_0"))];
  EXPECT_EQ(outlineKindLabel(group.kind), "Node");
  const glm::vec3 euler = eulerXyzDegrees(group.local.rotation);
  EXPECT_NEAR(euler.y, 90, 1e-3);
  EXPECT_NEAR(euler.x, 0, 1e-3);
  EXPECT_EQ(group.subtreeVertices, 8u);
  // Two unit quads in the group's space, the second 3 along x: 4 wide, 1 high; turned about Y
  // and doubled, 8 deep and 2 high.
  const glm::vec3 size = group.modelBounds.size();
  EXPECT_NEAR(size.x, 0, 1e-4);
  EXPECT_NEAR(size.y, 2, 1e-4);
  EXPECT_NEAR(size.z, 8, 1e-4);
  const OutlineNode& lone = outline_->nodes()[static_cast<std::size_t>(outline_->find("node_3"))];
  EXPECT_EQ(lone.name, "Node 3");
  const OutlineNode& empty = outline_->nodes()[static_cast<std::size_t>(outline_->find("node_4"))];
  EXPECT_EQ(empty.name, "Node 4");
  const OutlineNode& right = outline_->nodes()[static_cast<std::size_t>(outline_->find("node_2"))];
  ASSERT_TRUE(right.material);
  const OutlineMaterial& paint = outline_->materials()[static_cast<std::size_t>(*right.material)];
  EXPECT_EQ(alphaModeText(paint), "Mask (cutoff 0.25)");
  EXPECT_TRUE(paint.doubleSided);

  // The file's metadata travels with the rows and the materials it belongs to; the root's is
  // the whole model's.
  ASSERT_TRUE(outline_->nodes()[0].metadata);
  EXPECT_EQ(outline_->nodes()[0].metadata->title, "Small scene");
  ASSERT_TRUE(right.metadata);
  EXPECT_EQ(right.metadata->creator, "Ada");
  EXPECT_FALSE(group.metadata);
  ASSERT_TRUE(paint.metadata);
  EXPECT_EQ(paint.metadata->creator, "Ada");

  // The properties panel draws every section for it without complaint, and its hint without a
  // selection.
  h_.frame([&] { propertiesPanel(store_, links_); });
  store_.select("node_2");
  h_.frame([&] { propertiesPanel(store_, links_); });

  // A material card's click: every node drawing with "paint".
  selectMaterialUsers(store_, *outline_, 0);
  EXPECT_EQ(selected(), std::vector<std::string>{"node_2"});
}

}  // namespace
}  // namespace ombrix::ui::inspector
