// The inspector's join to the viewport, on a rendered model: a click selects the node drawn
// under the pointer (Ctrl adds, empty space clears, an orbit drag does not count), a hidden row's
// subtree leaves the picture and the picking, isolation leaves only the selection, and the
// selection is outlined in the accent colour.
#include "viewer/SelectionController.h"

#include <gtest/gtest.h>

#include "engine/GlbBuilder.h"
#include "engine/ImageDecoder.h"
#include "viewer/HeadlessViewer.h"

namespace ombrix {
namespace {

constexpr int kWidth = 128, kHeight = 96;
const glm::vec3 kAccent(0.388f, 0.4f, 0.945f);  // #6366f1

// A group holding a red quad left of the origin and a green one right of it, and a blue quad
// alone below them.
std::vector<std::uint8_t> threeQuads() {
  test::Bin bin;
  bin.add<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}).add<std::uint16_t>({0, 1, 2, 0, 2, 3});
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":60}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
      R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}],)"
      R"("materials":[{"doubleSided":true,"pbrMetallicRoughness":{"baseColorFactor":[1,0,0,1],"metallicFactor":0}},)"
      R"({"doubleSided":true,"pbrMetallicRoughness":{"baseColorFactor":[0,1,0,1],"metallicFactor":0}},)"
      R"({"doubleSided":true,"pbrMetallicRoughness":{"baseColorFactor":[0,0,1,1],"metallicFactor":0}}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]},)"
      R"({"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":1}]},)"
      R"({"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":2}]}],)"
      R"("nodes":[{"name":"pair","children":[1,2]},)"
      R"({"name":"red","mesh":0,"translation":[-1.5,0,0]},{"name":"green","mesh":1,"translation":[0.5,0,0]},)"
      R"({"name":"blue","mesh":2,"translation":[-0.5,-1.2,0]}],)"
      R"("scenes":[{"nodes":[0,3]}]})";
  return test::makeGlb(json, bin.bytes());
}

class SelectionControllerTest : public test::HeadlessViewer {
 protected:
  void SetUp() override {
    startViewer(kWidth, kHeight);
    if (stopped()) return;
    selection_ = std::make_unique<SelectionController>(store_, core_, kAccent);
    load("quads.glb", threeQuads());
    if (stopped()) return;
    render();
    // Where each quad shows: the middle of its pixels in the picture.
    glm::ivec3 sums[3] = {};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const auto c = at(x, y);
        for (int k = 0; k < 3; ++k)
          if (c[static_cast<std::size_t>(k)] > 100 && c[static_cast<std::size_t>((k + 1) % 3)] < 50)
            sums[k] += glm::ivec3(x, y, 1);
      }
    for (const glm::ivec3& s : sums) ASSERT_GT(s.z, 20) << "every quad is in view";
    red_ = glm::ivec2(sums[0]) / sums[0].z;
    green_ = glm::ivec2(sums[1]) / sums[1].z;
    blue_ = glm::ivec2(sums[2]) / sums[2].z;
  }

  void render() {
    selection_->sync();
    core_.renderFrame(now_ += 16);
    auto image = engine::decodeImage(*core_.takeScreenshot(), {});
    ASSERT_TRUE(image);
    pixels_ = std::move(image->rgba);
  }
  std::array<int, 3> at(int x, int y) const {
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
  }
  std::array<int, 3> at(glm::ivec2 p) const { return at(p.x, p.y); }
  // A press and release at a point, with `travel` pixels of pointer motion between.
  void click(glm::ivec2 p, bool additive = false, int travel = 0) {
    core_.pointerDown(PointerButton::Left, p.x + 0.5, p.y + 0.5, false);
    if (travel) core_.pointerMove(p.x + 0.5 + travel, p.y + 0.5);
    core_.pointerUp(PointerButton::Left);
    if (auto c = core_.takeClick()) selection_->click(c->x, c->y, additive);
  }
  const std::vector<std::string>& selected() { return store_.state().selection->selectedIds; }
  int accentPixels() const {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const auto c = at(x, y);
        n += std::abs(c[0] - 99) < 6 && std::abs(c[1] - 102) < 6 && std::abs(c[2] - 241) < 6;
      }
    return n;
  }

  std::unique_ptr<SelectionController> selection_;
  std::vector<std::uint8_t> pixels_;
  std::optional<glm::ivec2> red_, green_, blue_;
  double now_ = 0;
};

TEST_F(SelectionControllerTest, ClicksSelectWhatIsDrawnThere) {
  click(*red_);
  EXPECT_EQ(selected(), std::vector<std::string>{"node_1"});
  click(*blue_, true);
  EXPECT_EQ(selected(), (std::vector<std::string>{"node_1", "node_3"}));
  click(*red_, true);
  EXPECT_EQ(selected(), std::vector<std::string>{"node_3"}) << "Ctrl-click toggles";
  click(*green_);
  EXPECT_EQ(selected(), std::vector<std::string>{"node_2"});
  click(*green_ + glm::ivec2(0, 0), false, 30);
  EXPECT_EQ(selected(), std::vector<std::string>{"node_2"}) << "the end of a drag selects nothing";
  click(glm::ivec2(1, 1));
  EXPECT_TRUE(selected().empty()) << "empty space clears";
}

TEST_F(SelectionControllerTest, HiddenRowsLeaveThePictureAndThePicking) {
  const auto greenBefore = at(*green_);
  selection_->setHiddenRows({"node_0"});  // the pair: red and green
  render();
  EXPECT_NE(at(*red_), (std::array<int, 3>{255, 0, 0}));
  EXPECT_LT(at(*red_)[0], 60) << "red is gone";
  EXPECT_LT(at(*green_)[1], 60) << "green is gone (was " << greenBefore[1] << ")";
  EXPECT_GT(at(*blue_)[2], 100) << "blue stays";
  click(*red_);
  EXPECT_TRUE(selected().empty()) << "a hidden mesh is not picked";

  selection_->setHiddenRows({});
  render();
  EXPECT_GT(at(*red_)[0], 100);

  // Hiding the unselected, then isolating (which also turns the camera to the selection).
  store_.clearSelection();
  store_.select("node_3");
  store_.setHideUnselected(true);
  render();
  EXPECT_LT(at(*green_)[1], 60);
  EXPECT_GT(at(*blue_)[2], 100);
  store_.setHideUnselected(false);
  render();
  EXPECT_GT(at(*green_)[1], 100);
  auto count = [&](int channel) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        n += at(x, y)[static_cast<std::size_t>(channel)] > 100 &&
             at(x, y)[static_cast<std::size_t>((channel + 1) % 3)] < 50;
    return n;
  };
  const int blueBefore = count(2);
  store_.setIsolateSelection(true);
  render();
  EXPECT_EQ(count(0), 0);
  EXPECT_EQ(count(1), 0);
  EXPECT_GT(count(2), 2 * blueBefore) << "the camera came closer to the blue quad";
}

TEST_F(SelectionControllerTest, TheSelectionIsOutlinedInTheAccent) {
  EXPECT_EQ(accentPixels(), 0);
  store_.select("node_3");
  render();
  const int outlined = accentPixels();
  EXPECT_GT(outlined, 40) << "a line around the blue quad";
  EXPECT_GT(at(*blue_)[2], 100) << "the inside keeps its colour";
  store_.select("node_0");  // the group: both of its quads
  render();
  EXPECT_GT(accentPixels(), outlined);
  store_.clearSelection();
  render();
  EXPECT_EQ(accentPixels(), 0);
}

}  // namespace
}  // namespace ombrix
