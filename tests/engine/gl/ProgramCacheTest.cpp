/*
 * Builds one small GL program again and again against a program cache in a private folder, and
 * checks both the drawn pixel and the cache's counters. The fixture needs a headless context and a
 * driver that offers program binaries; otherwise the tests are skipped. A first draw fills the
 * folder, and later draws in the same test either load that file or, once it has been damaged,
 * refuse it and compile again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "engine/gl/EglHeadless.h"
#include "engine/gl/GlHandle.h"
#include "engine/gl/ShaderProgram.h"

namespace ombrix::engine::gl {
namespace {

// One triangle covers the viewport with no vertex buffer: IDs 0, 1 and 2 give (-1, -1), (3, -1)
// and (-1, 3).
constexpr const char* kVertex = R"(#version 330 core
void main() {
  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID & 2) * 2 - 1);
  gl_Position = vec4(p, 0, 1);
})";
constexpr const char* kFragment = R"(#version 330 core
uniform vec4 u_color;
out vec4 color;
void main() { color = u_color; })";

class ProgramCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ctx = EglHeadless::create();
    if (!ctx) GTEST_SKIP() << ctx.error();
    context_ = std::move(*ctx);
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0) GTEST_SKIP() << "the driver keeps no program binaries";
    // The process id keeps test runs going on at the same time out of each other's folder.
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("program-cache-" + std::to_string(::getpid()));
    // Files left under a reused process id would break onlyFile() and could turn the first build
    // into a load.
    std::filesystem::remove_all(folder_);
    ProgramCache::setFolder(folder_);
  }
  // Runs after a skip too, when the folder may never have been set.
  void TearDown() override {
    ProgramCache::setFolder({});
    std::filesystem::remove_all(folder_);
  }

  // Builds the program and draws with it: the colour it gives one pixel.
  std::array<std::uint8_t, 4> draw(float red) {
    auto program = ShaderProgram::build("cache test", kVertex, kFragment);
    EXPECT_TRUE(program) << program.error();
    // EXPECT does not stop the function, so this guards the uses below; the zeros returned also
    // fail the callers' colour checks.
    if (!program) return {};
    GlTexture texture = GlTexture::create();
    glBindTexture(GL_TEXTURE_2D, texture.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GlFramebuffer fbo = GlFramebuffer::create();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo.id());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id(), 0);
    // A core profile draws only with a vertex array bound, even when the shader reads no
    // attributes.
    GlVertexArray vao = GlVertexArray::create();
    glBindVertexArray(vao.id());
    glViewport(0, 0, 1, 1);
    program->use();
    setUniform(program->location("u_color"), glm::vec4(red, 0.5f, 0, 1));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    std::array<std::uint8_t, 4> pixel{};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixel;
  }

  std::filesystem::path onlyFile() const {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder_)) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::filesystem::path() : files[0];
  }

  std::unique_ptr<EglHeadless> context_;
  std::filesystem::path folder_;
};

TEST_F(ProgramCacheTest, SecondBuildLoadsTheKeptBinary) {
  // Counters are compared with a snapshot, as earlier tests in the process may have raised them.
  const auto before = ProgramCache::counts();
  // Green is 0.5 * 255 = 127.5, expected as 128.
  EXPECT_EQ(draw(1), (std::array<std::uint8_t, 4>{255, 128, 0, 255}));
  const auto file = onlyFile();
  EXPECT_EQ(ProgramCache::counts().compiled, before.compiled + 1);
  // A different red shows that the uniform still works in the loaded program.
  EXPECT_EQ(draw(0), (std::array<std::uint8_t, 4>{0, 128, 0, 255}));
  EXPECT_EQ(ProgramCache::counts().loaded, before.loaded + 1);
  EXPECT_EQ(ProgramCache::counts().compiled, before.compiled + 1);

  // Other sources do not find this program's file.
  auto other = ShaderProgram::build("cache test", kVertex,
                                    std::string(kFragment) + "\n// another program\n");
  ASSERT_TRUE(other);
  EXPECT_EQ(ProgramCache::counts().compiled, before.compiled + 2);
}

// A damaged file is ignored: the program is compiled, works, and the file is written whole.
TEST_F(ProgramCacheTest, DamagedFilesAreCompiledOver) {
  (void)draw(1);
  const auto file = onlyFile();
  const auto size = std::filesystem::file_size(file);
  std::ifstream in(file, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  in.close();
  std::string flipped = good;
  // XOR with a nonzero value is sure to change the byte while the length stays the same.
  flipped[flipped.size() - 1] = static_cast<char>(flipped.back() ^ 0x5A);
  std::string otherKey = good;
  otherKey[8] = static_cast<char>(otherKey[8] ^ 1);
  const std::pair<const char*, std::string> damages[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"header only", good.substr(0, 24)},
      {"empty", ""},
      {"garbage", std::string(good.size(), '\x7f')},
      {"a bit flipped in the binary", flipped},
      {"another key", otherKey},
      {"longer", good + "tail"},
  };
  for (const auto& [what, bytes] : damages) {
    SCOPED_TRACE(what);
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // draw() builds.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    const auto before = ProgramCache::counts();
    EXPECT_EQ(draw(1), (std::array<std::uint8_t, 4>{255, 128, 0, 255}));
    EXPECT_EQ(ProgramCache::counts().refused, before.refused + 1);
    EXPECT_EQ(ProgramCache::counts().compiled, before.compiled + 1);
    EXPECT_EQ(std::filesystem::file_size(file), size);
  }
  // GL holds an error until it is read, so this one check covers all the rounds above.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace ombrix::engine::gl
