// The environments' maps kept across runs: a second start reads the very texels the first one
// made, and a file that is damaged, cut short or made for something else is ignored, the maps
// are made again and the file is written whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/gl/EglHeadless.h"
#include "engine/gl/EnvironmentCache.h"
#include "engine/gl/EnvironmentMaps.h"

namespace ombrix::engine::gl {
namespace {

class EnvironmentCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("environment-cache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override {
    EnvironmentCache::setFolder({});
    std::filesystem::remove_all(folder_);
  }

  // Every texel the lighting reads of the sky's maps and the BRDF table, made by a new set of
  // maps (from the cache when it has them).
  std::vector<std::uint16_t> texels(ProceduralEnvironment sky) {
    auto maps = EnvironmentMaps::create();
    EXPECT_TRUE(maps) << (maps ? "" : maps.error());
    if (!maps) return {};
    const EnvironmentLight& light = (*maps)->procedural(sky);
    std::vector<std::uint16_t> out;
    auto read = [&](GLenum binding, GLenum target, GLuint texture, int size, int level,
                    int channels) {
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(size) * size * channels);
      glBindTexture(binding, texture);
      glGetTexImage(target, level, channels == 2 ? GL_RG : GL_RGBA, GL_HALF_FLOAT, out.data() + at);
    };
    auto cube = [&](GLuint texture, int size, int levels) {
      for (int level = 0; level < levels; ++level, size = std::max(1, size / 2))
        for (GLenum face = 0; face < 6; ++face)
          read(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, size, level, 4);
    };
    cube(light.source.id(), EnvironmentMaps::kSourceSize, 9);
    cube(light.irradiance.id(), EnvironmentMaps::kIrradianceSize, 1);
    cube(light.specular.id(), EnvironmentMaps::kSpecularSize, light.specularLevels);
    read(GL_TEXTURE_2D, GL_TEXTURE_2D, (*maps)->brdfTable(), EnvironmentMaps::kBrdfSize, 0, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return out;
  }

  std::vector<std::filesystem::path> files() const {
    std::vector<std::filesystem::path> out;
    if (std::filesystem::exists(folder_))
      for (const auto& e : std::filesystem::directory_iterator(folder_)) out.push_back(e.path());
    return out;
  }

  std::unique_ptr<EglHeadless> context_;
  std::filesystem::path folder_;
};

TEST_F(EnvironmentCacheTest, ASecondStartReadsTheTexelsTheFirstMade) {
  const auto made = texels(ProceduralEnvironment::Studio);
  ASSERT_FALSE(made.empty());
  EXPECT_TRUE(files().empty());  // no folder: nothing written

  EnvironmentCache::setFolder(folder_);
  const auto before = EnvironmentCache::counts();
  EXPECT_EQ(texels(ProceduralEnvironment::Studio), made);
  EXPECT_EQ(EnvironmentCache::counts().stored, before.stored + 2);  // the sky's maps, the table
  EXPECT_EQ(files().size(), 2u);
  EXPECT_EQ(texels(ProceduralEnvironment::Studio), made);
  EXPECT_EQ(EnvironmentCache::counts().loaded, before.loaded + 2);

  // Another sky has its own file, and does not take the studio's.
  const auto outdoor = texels(ProceduralEnvironment::Outdoor);
  EXPECT_NE(outdoor, made);
  EXPECT_EQ(EnvironmentCache::counts().stored, before.stored + 3);
  EXPECT_EQ(EnvironmentCache::counts().refused, before.refused);
}

TEST_F(EnvironmentCacheTest, UnusableFilesAreIgnoredAndWrittenAgain) {
  const auto made = texels(ProceduralEnvironment::DarkRoom);
  EnvironmentCache::setFolder(folder_);
  (void)texels(ProceduralEnvironment::DarkRoom);
  // The larger file is the sky's maps: every damage; the table's goes through the same reader,
  // so two of them show it is checked too.
  auto all = files();
  ASSERT_EQ(all.size(), 2u);
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return std::filesystem::file_size(a) > std::filesystem::file_size(b);
  });
  for (const auto& file : all) {
    const bool table = file != all.front();
    SCOPED_TRACE(file.filename().string());
    const auto size = std::filesystem::file_size(file);
    std::ifstream in(file, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::string flipped = good;
    flipped[flipped.size() / 2 + 1] = static_cast<char>(flipped[flipped.size() / 2 + 1] ^ 0x20);
    std::string otherKey = good;
    otherKey[8] = static_cast<char>(otherKey[8] ^ 1);
    std::string otherLength = good;
    otherLength[16] = static_cast<char>(otherLength[16] ^ 8);
    std::string notOurs = good;
    notOurs[0] = 'X';
    const std::pair<const char*, std::string> damages[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 32)},
        {"empty", ""},
        {"garbage of the right length", std::string(good.size(), '\x7f')},
        {"a bit flipped in the texels", flipped},
        {"another key", otherKey},
        {"another length in the header", otherLength},
        {"another magic", notOurs},
        {"longer", good + "tail"},
    };
    for (const auto& [what, bytes] : damages) {
      if (table && what != std::string("truncated") && what != std::string("another key")) continue;
      SCOPED_TRACE(what);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
      const auto before = EnvironmentCache::counts();
      EXPECT_EQ(texels(ProceduralEnvironment::DarkRoom), made);
      EXPECT_EQ(EnvironmentCache::counts().refused, before.refused + 1);
      EXPECT_EQ(EnvironmentCache::counts().stored, before.stored + 1);
      EXPECT_EQ(std::filesystem::file_size(file), size);
    }
  }
  // A folder that cannot be written to leaves the maps as they are made.
  std::filesystem::remove_all(folder_);
  std::ofstream(folder_) << "a file where the folder should be";
  EXPECT_EQ(texels(ProceduralEnvironment::DarkRoom), made);
  std::filesystem::remove(folder_);
}

}  // namespace
}  // namespace ombrix::engine::gl
