// ETC1S files made at test time by the reference encoder from generated pictures, decoded by us
// and compared with the encoder's own unpacking of the same file.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/ImageDecoder.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace ombrix::engine {
namespace {

namespace fs = std::filesystem;

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

Picture readPng(const fs::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return p;
  png.format = PNG_FORMAT_RGBA;
  p.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, p.rgba.data(), 0, nullptr)) return {};
  p.width = png.width;
  p.height = png.height;
  return p;
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Soft gradients with a few hard edges and, with `alpha`, a varying alpha: enough for the encoder
// to use many endpoints and selectors.
std::vector<std::uint8_t> picture(std::uint32_t w, std::uint32_t h, bool alpha) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const double fx = double(x) / w, fy = double(y) / h;
      out.push_back(static_cast<std::uint8_t>(255 * fx));
      out.push_back(static_cast<std::uint8_t>(127 + 120 * std::sin(9 * fx + 5 * fy)));
      out.push_back(static_cast<std::uint8_t>(((x / 3 + y / 5) % 2) ? 230 : 20 + 200 * fy));
      out.push_back(alpha ? static_cast<std::uint8_t>(255 * (1 - fy) * (x % 7 == 0 ? 0.5 : 1))
                          : 255);
    }
  return out;
}

bool haveEncoder() {
  return fs::exists(OMBRIX_BASISU);
}

int run(const fs::path& dir, const std::string& args) {
  const std::string command =
      "cd '" + dir.string() + "' && nice -n 19 '" OMBRIX_BASISU "' " + args + " > encoder.log 2>&1";
  return std::system(command.c_str());
}

struct Fixture {
  const char* name;
  std::uint32_t width, height;
  bool alpha, mipmap, linear;
};

const Fixture kFixtures[] = {
    {"odd_alpha_mips", 13, 10, true, true, false},
    {"square_linear_mips", 64, 64, false, true, true},
    {"tiny", 5, 7, false, false, false},
    {"wide_alpha_linear", 67, 18, true, false, true},
    {"large_mips", 256, 200, false, true, false},
};

// Encodes a fixture into `dir` and unpacks it there; the file's bytes.
std::vector<std::uint8_t> encode(const fs::path& dir, const Fixture& f) {
  const auto png = encodeTestPng(picture(f.width, f.height, f.alpha), int(f.width), int(f.height));
  std::ofstream(dir / (std::string(f.name) + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  std::string args = std::string("-ktx2 -no_multithreading -file ") + f.name +
                     ".png -output_file " + f.name + ".ktx2";
  if (f.mipmap) args += " -mipmap";
  if (f.linear) args += " -linear";
  if (run(dir, args) != 0) return {};
  if (run(dir, std::string("-unpack -no_ktx -no_multithreading -file ") + f.name + ".ktx2") != 0)
    return {};
  return readFile(dir / (std::string(f.name) + ".ktx2"));
}

TEST(Etc1sOracle, DecodedTexelsEqualTheEncodersOwn) {
  if (!haveEncoder()) GTEST_SKIP() << "the reference encoder is not installed (scripts/setup)";
  TempDir dir;
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const auto bytes = encode(dir.path(), f);
    ASSERT_FALSE(bytes.empty()) << "the encoder failed; see encoder.log";
    auto image = decodeImage(bytes, ImageLimits{});
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->encoding, "KTX2 ETC1S");
    ASSERT_EQ(image->width, f.width);
    ASSERT_EQ(image->height, f.height);

    std::uint32_t levels = 1;
    if (f.mipmap)
      for (std::uint32_t s = std::max(f.width, f.height); s > 1; s >>= 1) ++levels;
    EXPECT_EQ(image->carriedLevels, levels - 1);
    std::size_t mipAt = 0;
    for (std::uint32_t l = 0; l < levels; ++l) {
      SCOPED_TRACE("level " + std::to_string(l));
      const std::uint32_t w = std::max(1u, f.width >> l), h = std::max(1u, f.height >> l);
      const std::uint8_t* ours = l == 0 ? image->rgba.data() : image->carriedMips.data() + mipAt;
      if (l > 0) mipAt += std::size_t{w} * h * 4;
      // The encoder names a level only when the file has more than one.
      const std::string level =
          (levels > 1 ? "_" + std::to_string(l) : std::string()) + "_0_0000.png";
      // ETC1S is a subset of ETC1, so the encoder's ETC1 unpacking is exact for colour.
      const Picture rgb =
          readPng(dir.path() / (std::string(f.name) + "_unpacked_rgb_ETC1_RGB" + level));
      ASSERT_EQ(rgb.width, w);
      ASSERT_EQ(rgb.height, h);
      std::size_t differ = 0;
      for (std::size_t i = 0; i < std::size_t{w} * h; ++i)
        for (int c = 0; c < 3; ++c) differ += ours[i * 4 + c] != rgb.rgba[i * 4 + c];
      EXPECT_EQ(differ, 0u) << "colour values that differ";
      if (!f.alpha) {
        for (std::size_t i = 0; i < std::size_t{w} * h; ++i) ASSERT_EQ(ours[i * 4 + 3], 255);
        continue;
      }
      // The encoder unpacks alpha only through other block formats; its EAC alpha is a close
      // re-encoding of the same slice, so ours must be within a few steps of it everywhere.
      const Picture a =
          readPng(dir.path() / (std::string(f.name) + "_unpacked_a_ETC2_RGBA" + level));
      ASSERT_EQ(a.width, w);
      int worst = 0;
      for (std::size_t i = 0; i < std::size_t{w} * h; ++i)
        worst = std::max(worst, std::abs(int(ours[i * 4 + 3]) - int(a.rgba[i * 4])));
      EXPECT_LE(worst, 8) << "largest alpha difference";
    }
  }
}

// Every cut and a sweep of byte changes of a real file: each is decoded or refused, never more.
TEST(Etc1sOracle, DamagedFilesAreRefusedOrDecoded) {
  if (!haveEncoder()) GTEST_SKIP() << "the reference encoder is not installed (scripts/setup)";
  TempDir dir;
  const auto bytes = encode(dir.path(), kFixtures[0]);
  ASSERT_FALSE(bytes.empty());
  std::size_t refused = 0;
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    auto cut = std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    refused += !decodeImage(cut, ImageLimits{}).ok();
  }
  EXPECT_EQ(refused, bytes.size());
  for (std::size_t at = 12; at < bytes.size(); ++at)
    for (std::uint8_t x : {0x01, 0x80, 0xFF}) {
      auto changed = bytes;
      changed[at] ^= x;
      (void)decodeImage(changed, ImageLimits{});
    }
}

}  // namespace
}  // namespace ombrix::engine
