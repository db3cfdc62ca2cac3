// The tools that work on the rendered view: offscreen stills (size, tiles, supersampling,
// transparency, limits), measuring between picked points, and the turntable recorder's WebM
// read back by FFmpeg's own demuxer and decoder.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <thread>

#include "engine/GlbBuilder.h"
#include "engine/ImageDecoder.h"
#include "support/TempDir.h"
#include "viewer/HeadlessViewer.h"
#include "viewer/Measurement.h"
#include "viewer/TurntableRecorder.h"
#include "viewer/ViewerCore.h"

namespace ombrix {
namespace {

// A box 4 x 2 x 1 (glTF units) around the origin, white.
std::vector<std::uint8_t> box() {
  test::Bin bin;
  bin.add<float>({-2, -1, -0.5f, 2, -1, -0.5f, 2, 1, -0.5f, -2, 1, -0.5f,  //
                  -2, -1, 0.5f,  2, -1, 0.5f,  2, 1, 0.5f,  -2, 1, 0.5f});
  bin.add<std::uint16_t>({0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                          3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5});
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":168}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":96},{"buffer":0,"byteOffset":96,"byteLength":72}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":8,"type":"VEC3","min":[-2,-1,-0.5],"max":[2,1,0.5]},)"
      R"({"bufferView":1,"componentType":5123,"count":36,"type":"SCALAR"}],)"
      R"("materials":[{"doubleSided":true}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],)"
      R"("nodes":[{"name":"box","mesh":0}],"scenes":[{"nodes":[0]}]})";
  return test::makeGlb(json, bin.bytes());
}

class ToolsRenderTest : public test::HeadlessViewer {
 protected:
  void SetUp() override {
    startViewer(160, 120);
    if (stopped()) return;
    load("box.glb", box());
    if (stopped()) return;
    core_.renderFrame(0);
  }

  ViewerCore::StillImage still(const ViewerCore::StillRequest& r) {
    auto image = core_.renderStill(r);
    EXPECT_TRUE(image) << image.error();
    return image ? std::move(*image) : ViewerCore::StillImage{};
  }
  static const std::uint8_t* at(const ViewerCore::StillImage& i, int x, int y) {
    return &i.rgba[(static_cast<std::size_t>(y) * i.width + x) * 4];
  }
};

TEST_F(ToolsRenderTest, StillsHaveTheAskedSizeBackgroundAndCoverage) {
  // Any aspect: the model stays in the middle, the corners show the background.
  for (auto [w, h] : {std::pair{64, 48}, std::pair{30, 90}}) {
    const auto opaque = still({.width = w, .height = h, .antiAlias = false});
    ASSERT_EQ(opaque.width, w);
    ASSERT_EQ(opaque.rgba.size(), std::size_t(w * h * 4));
    EXPECT_EQ(at(opaque, 0, 0)[3], 255);
    const auto clear = still({.width = w, .height = h, .antiAlias = false, .transparent = true});
    EXPECT_EQ(at(clear, 0, 0)[3], 0);
    EXPECT_EQ(at(clear, w - 1, h - 1)[3], 0);
    EXPECT_EQ(at(clear, w / 2, h / 2)[3], 255);
    // The model's colour is the same with or without the background.
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(at(clear, w / 2, h / 2)[k], at(opaque, w / 2, h / 2)[k], 1);
  }
}

TEST_F(ToolsRenderTest, SupersamplingSoftensEdgesAndTransparentEdgesKeepTheirColour) {
  const auto countPartial = [](const ViewerCore::StillImage& i) {
    int n = 0;
    for (std::size_t p = 3; p < i.rgba.size(); p += 4) n += i.rgba[p] > 0 && i.rgba[p] < 255;
    return n;
  };
  const auto hard = still({.width = 80, .height = 60, .antiAlias = false, .transparent = true});
  const auto soft =
      still({.width = 80, .height = 60, .supersample = 4, .antiAlias = false, .transparent = true});
  EXPECT_EQ(countPartial(hard), 0);   // one sample per pixel: in or out
  EXPECT_GT(countPartial(soft), 20);  // the silhouette's pixels are partly covered
  // Straight alpha: a partly covered pixel is not darkened toward the empty background (it is
  // as bright as the darkest face, not a fraction of it).
  const auto brightest = [&](std::size_t p) {
    return std::max({soft.rgba[p], soft.rgba[p + 1], soft.rgba[p + 2]});
  };
  int darkestFace = 255;
  for (std::size_t p = 0; p < soft.rgba.size(); p += 4)
    if (soft.rgba[p + 3] == 255) darkestFace = std::min<int>(darkestFace, brightest(p));
  ASSERT_GT(darkestFace, 40);
  for (std::size_t p = 0; p < soft.rgba.size(); p += 4) {
    if (soft.rgba[p + 3] > 32 && soft.rgba[p + 3] < 224) {
      EXPECT_GE(brightest(p), darkestFace * 9 / 10) << "at byte " << p;
    }
  }
}

TEST_F(ToolsRenderTest, TiledStillsMatchOneFrameOfTheSameSize) {
  // Wider than a tile: the still is put together from two renders; the live frame of the same
  // size is one.
  const int w = 2100, h = 40;
  core_.resize(w, h);
  core_.renderFrame(0);
  auto png = core_.takeScreenshot();
  ASSERT_TRUE(png);
  auto live = engine::decodeImage(*png, {});
  ASSERT_TRUE(live);
  const auto tiled = still({.width = w, .height = h, .antiAlias = false});
  ASSERT_EQ(live->rgba.size(), tiled.rgba.size());
  int differing = 0;
  for (std::size_t p = 0; p < tiled.rgba.size(); ++p)
    differing += std::abs(int(tiled.rgba[p]) - int(live->rgba[p])) > 2;
  EXPECT_LE(differing, 8);  // a rounding step at most along the model's edges
}

TEST_F(ToolsRenderTest, SizesOutsideTheLimitsAreRefused) {
  for (auto [w, h] : {std::pair{15, 100}, std::pair{100, 8193}, std::pair{0, 0}, std::pair{-5, 100},
                      std::pair{1 << 30, 1 << 30}}) {
    auto image = core_.renderStill({.width = w, .height = h});
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), "Width and height must be between 16 and 8192 pixels");
  }
}

TEST_F(ToolsRenderTest, MeasuresBetweenTwoPickedPointsInTheModelsOwnUnits) {
  // Two points on the box's top face (glTF y = 1), 3 apart in x and 0.5 in z.
  const glm::vec3 a(-1.5f, 1, -0.25f), b(1.5f, 1, 0.25f);
  const engine::Model& model = *core_.model();
  const glm::mat4 world = model.worldMatrix(core_.meshes().front());
  const engine::gl::FrameView view = core_.frameView();
  auto pixel = [&](glm::vec3 p) {
    const glm::vec4 c = view.projection * view.view * world * glm::vec4(p, 1);
    return glm::dvec2((c.x / c.w + 1) / 2 * 160, (1 - c.y / c.w) / 2 * 120);
  };
  Measurement m;
  EXPECT_FALSE(m.click(core_, pixel(a).x, pixel(a).y));  // not measuring
  m.setActive(true);
  EXPECT_FALSE(m.click(core_, 1, 1));  // the background
  ASSERT_TRUE(m.click(core_, pixel(a).x, pixel(a).y));
  EXPECT_FALSE(m.distance(core_.fitFactor()));
  ASSERT_TRUE(m.click(core_, pixel(b).x, pixel(b).y));
  EXPECT_NEAR(core_.fitFactor(), 0.75, 1e-6);  // 4 units become 3
  ASSERT_TRUE(m.distance(core_.fitFactor()));
  EXPECT_NEAR(*m.distance(core_.fitFactor()), std::sqrt(9.0 + 0.25), 0.03);
  // A third point starts anew; leaving drops everything.
  ASSERT_TRUE(m.click(core_, pixel(a).x, pixel(a).y));
  EXPECT_EQ(m.points().size(), 1u);
  m.setActive(false);
  EXPECT_TRUE(m.points().empty());
}

// What FFmpeg reads back from a video file.
struct Probe {
  int width = 0, height = 0, frames = 0;
  double seconds = 0;
  std::string codec;
};

Probe probe(const std::filesystem::path& file) {
  Probe p;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return p;
  if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
    const AVStream* s = format->streams[0];
    p.width = s->codecpar->width;
    p.height = s->codecpar->height;
    p.codec = avcodec_get_name(s->codecpar->codec_id);
    if (format->duration > 0) p.seconds = double(format->duration) / AV_TIME_BASE;
    const AVCodec* decoder = avcodec_find_decoder(s->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(ctx, s->codecpar);
    if (avcodec_open2(ctx, decoder, nullptr) >= 0) {
      AVPacket* packet = av_packet_alloc();
      AVFrame* frame = av_frame_alloc();
      auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) ++p.frames;
      };
      while (av_read_frame(format, packet) >= 0) {
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        drain();
      }
      avcodec_send_packet(ctx, nullptr);
      drain();
      av_frame_free(&frame);
      av_packet_free(&packet);
    }
    avcodec_free_context(&ctx);
  }
  avformat_close_input(&format);
  return p;
}

// The recorder draws its frames in bands of rows: pieced together they are the picture drawn
// whole, up to rounding at the bands' edges.
TEST_F(ToolsRenderTest, ATurnedPictureDrawnInBandsIsThePictureDrawnWhole) {
  constexpr int kW = 96, kH = 64, kBand = 24;
  engine::gl::FrameTarget whole, band;
  whole.setSamples(0);
  band.setSamples(0);
  ASSERT_TRUE(whole.resize(kW, kH));
  ASSERT_TRUE(band.resize(kW, kBand));
  const auto full = core_.renderTurned(whole, 0.7, kH, 0);
  ASSERT_TRUE(full) << full.error();
  const std::size_t row = kW * 4;
  EXPECT_NE(std::vector<std::uint8_t>(full->begin(), full->begin() + 4),
            std::vector<std::uint8_t>(full->begin() + (kH / 2) * row + row / 2,
                                      full->begin() + (kH / 2) * row + row / 2 + 4))
      << "the box is not in the picture";
  std::vector<std::uint8_t> pieced(full->size());
  for (int top : {0, kBand, kH - kBand}) {
    const auto part = core_.renderTurned(band, 0.7, kH, top);
    ASSERT_TRUE(part) << part.error();
    std::copy(part->begin(), part->end(), pieced.begin() + static_cast<std::ptrdiff_t>(top * row));
  }
  std::size_t differing = 0;
  for (std::size_t i = 0; i < pieced.size(); ++i)
    differing += std::abs(int(pieced[i]) - int((*full)[i])) > 8;
  EXPECT_LE(differing, full->size() / 200) << "the bands are not the picture's rows";
  EXPECT_FALSE(core_.renderTurned(band, 0.7, kH, kH - kBand + 2)) << "rows past the picture";
}

// The recorder draws at its own pace into its own target: several frames in one call when they
// are quick, none of them in the 3D view's frame, which is neither changed nor asked to redraw.
TEST_F(ToolsRenderTest, TheTurntableRecorderWritesAWebmOfTheAskedLength) {
  TempDir dir;
  const auto file = dir.path() / "box.webm";
  TurntableRecorder recorder;
  const TurntableOptions options{.duration = 1, .fps = 24, .width = 96, .height = 64};
  const auto view = core_.takeScreenshot();
  ASSERT_TRUE(view);
  ASSERT_FALSE(core_.needsFrame());
  ASSERT_TRUE(recorder.start(options, file));
  EXPECT_FALSE(recorder.start(options, file));  // one at a time
  EXPECT_EQ(recorder.framesTotal(), 24);
  recorder.step(core_, 10'000);
  EXPECT_GE(recorder.framesRendered(), TurntableRecorder::kMaxQueued)
      << "one frame a call paces the video by the interface's loop";
  int calls = 1;
  for (; calls < 5000 && recorder.recording(); ++calls) {
    recorder.step(core_);
    EXPECT_FALSE(core_.needsFrame()) << "the recording asked the 3D view for a frame";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(core_.takeScreenshot() == view) << "the recording drew into the 3D view's frame";
  auto outcome = recorder.takeOutcome();
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(*outcome) << outcome->error();
  EXPECT_EQ(**outcome, file);
  const Probe p = probe(file);
  EXPECT_EQ(p.codec, "vp9");
  EXPECT_EQ(p.width, 96);
  EXPECT_EQ(p.height, 64);
  EXPECT_EQ(p.frames, 24);
  EXPECT_NEAR(p.seconds, 1.0, 0.05);
}

TEST_F(ToolsRenderTest, ACancelledRecordingLeavesNoFileAndLimitsAreRefused) {
  TempDir dir;
  const auto file = dir.path() / "box.webm";
  TurntableRecorder recorder;
  ASSERT_TRUE(recorder.start({.duration = 2, .fps = 30, .width = 64, .height = 64}, file));
  for (int i = 0; i < 3; ++i) recorder.step(core_);
  recorder.cancel();
  EXPECT_FALSE(recorder.recording());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(recorder.takeOutcome());

  struct Case {
    TurntableOptions options;
    const char* message;
  };
  const Case cases[] = {
      {{.duration = 0}, "The duration must be between 1 and 120 seconds"},
      {{.duration = 121}, "The duration must be between 1 and 120 seconds"},
      {{.duration = -5}, "The duration must be between 1 and 120 seconds"},
      {{.fps = 25}, "The frame rate must be 24, 30 or 60"},
      {{.width = 8194}, "Width and height must be between 16 and 8192 pixels"},
      {{.format = "mp4"}, "Only WebM videos can be recorded"},
  };
  for (const Case& c : cases) {
    auto started = recorder.start(c.options, file);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), c.message);
  }
  EXPECT_TRUE(TurntableRecorder::check({}));
}

}  // namespace
}  // namespace ombrix
