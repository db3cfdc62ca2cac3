// Corpus models rendered as the viewer shows them right after a load, compared with reference
// images that were made by this renderer and looked at. To accept new images after a change
// has been looked at: OMBRIX_UPDATE_REFERENCES=1 ./viewer_tests --gtest_filter='Reference*'
// (or scripts/promote-references), then look at tests/data/reference/*.png before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/ImageDecoder.h"
#include "engine/gl/EglHeadless.h"
#include "viewer/SceneOverlayController.h"
#include "viewer/ViewerCore.h"

namespace ombrix {
namespace {

const std::filesystem::path kReferences =
    std::filesystem::path(OMBRIX_SOURCE_DIR) / "tests" / "data" / "reference";

class ReferenceImageTest : public ::testing::TestWithParam<const char*> {};

std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_P(ReferenceImageTest, MatchesTheAcceptedImage) {
  auto ctx = engine::gl::EglHeadless::create();
  if (!ctx) GTEST_SKIP() << ctx.error();
  ViewerCore core;
  ASSERT_TRUE(core.attachSurface(320, 240));
  // "Model" or "Model.setting": a setting of the store applied through the overlay controller.
  const std::string name = GetParam();
  const std::string model = name.substr(0, name.find('.'));
  OmbrixViewerStore store;
  SceneOverlayController overlays(store, core);
  if (name.ends_with(".skeleton")) store.toggleSkeleton(true);
  InputFile file;
  file.name = model + ".glb";
  file.path = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models" / file.name;
  core.loadModel(file);
  core.waitForIdle();
  overlays.refresh();
  core.renderFrame(0);
  auto png = core.takeScreenshot();
  ASSERT_TRUE(png);

  const auto reference = kReferences / (name + ".png");
  if (std::getenv("OMBRIX_UPDATE_REFERENCES")) {
    std::ofstream(reference, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()),
               static_cast<std::streamsize>(png->size()));
    GTEST_SKIP() << "wrote " << reference;
  }
  ASSERT_TRUE(std::filesystem::exists(reference)) << "no reference image " << reference;
  auto expected = engine::decodeImage(readAll(reference), {});
  auto actual = engine::decodeImage(*png, {});
  ASSERT_TRUE(expected && actual);
  ASSERT_EQ(expected->width, actual->width);
  ASSERT_EQ(expected->height, actual->height);
  std::size_t off = 0;
  for (std::size_t i = 0; i < actual->rgba.size(); i += 4) {
    bool differs = false;
    for (int c = 0; c < 4; ++c)
      differs |= std::abs(int(actual->rgba[i + c]) - int(expected->rgba[i + c])) > 5;
    off += differs;
  }
  const std::size_t pixels = actual->rgba.size() / 4;
  EXPECT_LE(off, pixels / 1000) << off << " of " << pixels << " pixels differ by more than 5/255";
}

INSTANTIATE_TEST_SUITE_P(Corpus, ReferenceImageTest,
                         ::testing::Values("DamagedHelmet", "Fox", "AlphaBlend", "CornellBox",
                                           "GeodesicSphere93", "Mesh_PrimitiveMode_04_TriStrip",
                                           "Fox.skeleton", "RiggedFigure.skeleton"));

}  // namespace
}  // namespace ombrix
