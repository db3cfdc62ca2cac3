// Texture upload: the textured corpus models' images uploaded the way the renderer did before
// (level 0, then glGenerateMipmap: Mesa makes the levels on the interface thread), against the
// levels made on the CPU beside the image decoding, given one by one with glTexImage2D, and
// given into storage allocated at once (glTexStorage2D, then glTexSubImage2D per level: what the
// renderer does now). Also the import's cost of making the chains (images decoded on two threads
// with and without them). Runs are interleaved and the medians printed with their ratios (of CPU
// time, against glGenerateMipmap), all from the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "engine/GltfImporter.h"
#include "engine/MipChain.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/SceneResources.h"

using namespace ombrix::engine;

namespace {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

double ms(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Wall-clock and process CPU time (all threads, Mesa's included): on a machine shared with other
// work, the CPU time is the steadier figure.
struct Cost {
  double wall = 0, cpu = 0;
};

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Cost cost(const std::function<void()>& f) {
  const double c = cpuMs();
  const double w = ms(f);
  return {w, cpuMs() - c};
}

enum class Levels { Driver, Chain, BaseOnly, Storage };

// Every image a material reads, in each space it reads it in.
void uploadAll(const Model& model, Levels how) {
  std::vector<GLuint> ids;
  const std::vector<std::uint8_t> spaces = imageSpaces(model);
  for (std::size_t i = 0; i < model.images.size(); ++i) {
    const Image& image = model.images[i];
    if (!image.decoded()) continue;
    for (TexelSpace space : {TexelSpace::Srgb, TexelSpace::Linear}) {
      if (!(spaces[i] & (1u << static_cast<unsigned>(space)))) continue;
      GLuint id = 0;
      glGenTextures(1, &id);
      ids.push_back(id);
      glBindTexture(GL_TEXTURE_2D, id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      const GLint format = space == TexelSpace::Srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
      if (how == Levels::Storage) {
        const auto levels = mipLevels(image.width, image.height);
        glTexStorage2D(GL_TEXTURE_2D, GLsizei(levels.size() + 1), GLenum(format),
                       GLsizei(image.width), GLsizei(image.height));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(image.width), GLsizei(image.height),
                        GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        const auto& chain = image.mips[static_cast<std::size_t>(space)];
        GLint level = 1;
        for (const MipLevel& l : levels)
          glTexSubImage2D(GL_TEXTURE_2D, level++, 0, 0, GLsizei(l.width), GLsizei(l.height),
                          GL_RGBA, GL_UNSIGNED_BYTE, chain.data() + l.offset);
        continue;
      }
      glTexImage2D(GL_TEXTURE_2D, 0, format, GLsizei(image.width), GLsizei(image.height), 0,
                   GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
      if (how == Levels::BaseOnly) continue;
      if (how == Levels::Driver) {
        glGenerateMipmap(GL_TEXTURE_2D);
        continue;
      }
      const auto& chain = image.mips[static_cast<std::size_t>(space)];
      GLint level = 1;
      for (const MipLevel& l : mipLevels(image.width, image.height))
        glTexImage2D(GL_TEXTURE_2D, level++, format, GLsizei(l.width), GLsizei(l.height), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, chain.data() + l.offset);
    }
  }
  glFinish();
  glDeleteTextures(GLsizei(ids.size()), ids.data());
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path corpus = std::filesystem::path(OMBRIX_CORPUS_DIR) / "models";
  std::vector<std::string> names = {"DamagedHelmet", "SheenChairScene", "SpecularTest", "Fox",
                                    "CornellBox"};
  if (argc > 1) names.assign(argv + 1, argv + argc);
  const int runs = 5;
  auto context = gl::EglHeadless::create();
  if (!context) {
    std::fprintf(stderr, "no OpenGL: %s\n", context.error().c_str());
    return 1;
  }
  std::printf(
      "Import with images decoded (2 threads), without and with the mipmap chains; upload of\n"
      "level 0 alone, level 0 + glGenerateMipmap (before), level 0 + the chain's levels by\n"
      "glTexImage2D, the same into glTexStorage2D storage by glTexSubImage2D (now).\n"
      "ms, median of %d; wall clock / process CPU time\n",
      runs);
  std::printf("%-16s %13s %13s %6s | %13s %13s %13s %6s %13s %6s\n", "model", "decode", "+chains",
              "cpu x", "level 0", "glGenMipmap", "chain levels", "cpu x", "storage+sub", "cpu x");
  for (const std::string& name : names) {
    const auto bytes = readFile(corpus / (name + ".glb"));
    if (bytes.empty()) continue;
    ImportOptions plain, chains;
    plain.makeMipmaps = false;
    std::vector<Cost> decode, decodeChains, base, driver, levels, storage;
    Model model;
    for (int r = 0; r < runs; ++r) {
      decode.push_back(cost([&] { (void)importGlb(bytes, plain); }));
      decodeChains.push_back(cost([&] { model = importGlb(bytes, chains).value(); }));
      base.push_back(cost([&] { uploadAll(model, Levels::BaseOnly); }));
      driver.push_back(cost([&] { uploadAll(model, Levels::Driver); }));
      levels.push_back(cost([&] { uploadAll(model, Levels::Chain); }));
      storage.push_back(cost([&] { uploadAll(model, Levels::Storage); }));
    }
    auto wall = [](const std::vector<Cost>& v) {
      std::vector<double> w;
      for (const Cost& c : v) w.push_back(c.wall);
      return median(w);
    };
    auto cpu = [](const std::vector<Cost>& v) {
      std::vector<double> w;
      for (const Cost& c : v) w.push_back(c.cpu);
      return median(w);
    };
    std::printf(
        "%-16s %6.0f/%6.0f %6.0f/%6.0f %6.2f | %6.0f/%6.0f %6.0f/%6.0f %6.0f/%6.0f %6.2f "
        "%6.0f/%6.0f %6.2f\n",
        name.c_str(), wall(decode), cpu(decode), wall(decodeChains), cpu(decodeChains),
        cpu(decodeChains) / std::max(cpu(decode), 1e-3), wall(base), cpu(base), wall(driver),
        cpu(driver), wall(levels), cpu(levels), cpu(levels) / std::max(cpu(driver), 1e-3),
        wall(storage), cpu(storage), cpu(storage) / std::max(cpu(driver), 1e-3));
  }
  return 0;
}
