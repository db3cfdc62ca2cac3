// OpenEXR pictures written here by the library itself (scanline and tiled, half and float, with
// and without alpha, a data window off the origin) decode to the light that was written; damaged
// and hostile files are refused with a message, the header's sizes checked before the library
// makes its buffers.
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <ImfTiledRgbaFile.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/RadianceImage.h"
#include "support/TempDir.h"

namespace ombrix::engine {
namespace {

constexpr int kW = 7, kH = 5;

// Light that half floats hold exactly, with a bright spot beyond what 8 bits can say.
float value(int x, int y, int c) {
  return c == 0 ? 0.25f * x : c == 1 ? 0.5f * y : (x == 3 && y == 2 ? 1024.0f : 0.125f);
}

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

enum class Form { ScanlineHalfRgba, TiledHalfRgb, ScanlineFloatRgb, OffOrigin };

std::vector<std::uint8_t> write(Form form, const std::filesystem::path& path) {
  const Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(kW - 1, kH - 1));
  if (form == Form::ScanlineFloatRgb) {
    Imf::Header header(kW, kH);
    for (const char* c : {"R", "G", "B"}) header.channels().insert(c, Imf::Channel(Imf::FLOAT));
    std::vector<float> planes[3];
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) planes[c].push_back(value(x, y, c));
    Imf::FrameBuffer fb;
    const char* names[] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c)
      fb.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(planes[c].data()),
                                     sizeof(float), sizeof(float) * kW));
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(fb);
    file.writePixels(kH);
  } else {
    std::vector<Imf::Rgba> pixels;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        pixels.emplace_back(value(x, y, 0), value(x, y, 1), value(x, y, 2), 0.5f);
    if (form == Form::TiledHalfRgb) {
      Imf::TiledRgbaOutputFile file(path.c_str(), kW, kH, 4, 2, Imf::ONE_LEVEL, Imf::ROUND_DOWN,
                                    Imf::WRITE_RGB);
      file.setFrameBuffer(pixels.data(), 1, kW);
      file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
    } else {
      // Off the origin: a data window inside a larger display window, at (-3, 10).
      const Imath::Box2i data = form == Form::OffOrigin
                                    ? Imath::Box2i(Imath::V2i(-3, 10), Imath::V2i(kW - 4, kH + 9))
                                    : window;
      Imf::Header header(Imath::Box2i(Imath::V2i(-10, 0), Imath::V2i(20, 40)), data);
      Imf::RgbaOutputFile file(path.c_str(), header, Imf::WRITE_RGBA);
      const auto base =
          reinterpret_cast<std::uintptr_t>(pixels.data()) -
          static_cast<std::uintptr_t>(data.min.x + data.min.y * kW) * sizeof(Imf::Rgba);
      file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(base), 1, kW);
      file.writePixels(kH);
    }
  }
  return bytesOf(path);
}

TEST(OpenExrImageTest, ScanlineAndTiledHalfAndFloatGiveTheWrittenLight) {
  TempDir dir;
  for (Form form :
       {Form::ScanlineHalfRgba, Form::TiledHalfRgb, Form::ScanlineFloatRgb, Form::OffOrigin}) {
    SCOPED_TRACE(static_cast<int>(form));
    const auto bytes = write(form, dir.path() / "light.exr");
    EXPECT_TRUE(isOpenExr(bytes));
    // Through the picture routine the environment uses, which tells the two kinds apart.
    auto image = decodeEnvironmentPicture(bytes);
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width, kW);
    ASSERT_EQ(image->height, kH);
    ASSERT_EQ(image->rgb.size(), static_cast<std::size_t>(kW * kH * 3));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(image->rgb[static_cast<std::size_t>((y * kW + x) * 3 + c)], value(x, y, c))
              << x << "," << y << " channel " << c;
  }
}

// Sets the 16 bytes of the dataWindow attribute's value in a written file.
void setDataWindow(std::vector<std::uint8_t>& bytes, std::int32_t minX, std::int32_t minY,
                   std::int32_t maxX, std::int32_t maxY) {
  const std::string key = "dataWindow";
  auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
  ASSERT_NE(at, bytes.end());
  // name, zero, "box2i", zero, a 4-byte size, then the value.
  std::size_t v = static_cast<std::size_t>(at - bytes.begin()) + key.size() + 1 + 6 + 4;
  for (std::int32_t n : {minX, minY, maxX, maxY})
    for (int i = 0; i < 4; ++i) bytes[v++] = static_cast<std::uint8_t>(n >> (8 * i));
}

TEST(OpenExrImageTest, DamagedAndHostileFilesAreRefused) {
  TempDir dir;
  const auto good = write(Form::ScanlineHalfRgba, dir.path() / "good.exr");
  const auto tiled = write(Form::TiledHalfRgb, dir.path() / "tiled.exr");
  const auto refused = [](std::vector<std::uint8_t> bytes, const std::string& words,
                          const HdrLimits& limits = {}) {
    auto image = decodeOpenExr(bytes, limits);
    ASSERT_FALSE(image) << words;
    EXPECT_NE(image.error().find(words), std::string::npos) << image.error();
    EXPECT_EQ(image.error().rfind("OpenEXR: ", 0), 0u) << image.error();
  };
  refused({'v', '/', '1', 1}, "not an OpenEXR file");
  refused({}, "not an OpenEXR file");
  // Cut anywhere: in the header, in the offset table, in the pixels.
  for (const std::size_t keep :
       {std::size_t{9}, std::size_t{60}, good.size() - 40, good.size() - 1})
    for (const auto& file : {good, tiled}) {
      SCOPED_TRACE(keep);
      auto cut =
          std::vector<std::uint8_t>(file.begin(), file.begin() + std::min(keep, file.size()));
      EXPECT_FALSE(decodeOpenExr(cut));
    }

  auto huge = good;
  setDataWindow(huge, 0, 0, 1 << 20, 1 << 20);
  refused(huge, "too large");
  auto backwards = good;
  setDataWindow(backwards, 5, 5, 0, 0);
  refused(backwards, "an empty picture");
  auto far = good;
  setDataWindow(far, 2'000'000'000, 0, 2'000'000'006, 4);
  refused(far, "too far from the origin");
  refused(good, "too large", HdrLimits{.maxDimension = 4});
  refused(good, "too large", HdrLimits{.maxPixels = 20});

  auto deep = good;
  deep[5] |= 0x08;  // the deep-data flag of the version field
  refused(deep, "deep");
  auto multi = good;
  multi[5] |= 0x10;
  refused(multi, "multi-part");

  // Damage inside the compressed pixels: a message or the picture, never a crash.
  auto scrambled = good;
  for (std::size_t i = scrambled.size() / 2; i < scrambled.size(); i += 3) scrambled[i] ^= 0x5a;
  (void)decodeOpenExr(scrambled);
}

}  // namespace
}  // namespace ombrix::engine
