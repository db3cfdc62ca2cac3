// ViewerCore::renderStill: the current view drawn offscreen at a size of its own.

#include <epoxy/gl.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <new>

#include "viewer/ViewerCore.h"

namespace ombrix {
namespace {

namespace gl = engine::gl;

// Rendered pixels per tile side: a multisampled tile of this size costs about 130 MB at most,
// and every driver takes it.
constexpr int kTileSide = 2048;

}  // namespace

Result<ViewerCore::StillImage> ViewerCore::renderStill(const StillRequest& request) {
  const auto bad = [](const std::string& why) { return Result<StillImage>::failure(why); };
  if (!renderer_ || !camera_) return bad("The 3D view is not ready");
  if (request.width < kMinStill || request.width > kMaxStill || request.height < kMinStill ||
      request.height > kMaxStill)
    return bad("Width and height must be between " + std::to_string(kMinStill) + " and " +
               std::to_string(kMaxStill) + " pixels");
  const int ss = std::clamp(request.supersample, 1, 4);
  const int w = request.width, h = request.height;

  StillImage out;
  out.width = w;
  out.height = h;
  try {
    out.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  } catch (const std::bad_alloc&) {
    return bad("Not enough memory for a " + std::to_string(w) + " x " + std::to_string(h) +
               " picture");
  }

  const gl::FrameView full = viewAt(static_cast<double>(w) / h, request.alphaOffset);
  gl::FrameSettings settings = frameSettings_;
  if (request.transparent) settings.clearColor = glm::vec4(0);

  gl::FrameTarget tile;
  tile.setSamples(request.antiAlias ? gl::FrameTarget::kSamples : 0);
  const int outTile = std::max(1, kTileSide / ss);  // output pixels per tile side
  for (int oy = 0; oy < h; oy += outTile) {
    for (int ox = 0; ox < w; ox += outTile) {
      const int tw = std::min(outTile, w - ox), th = std::min(outTile, h - oy);
      const int rw = tw * ss, rh = th * ss;
      if (auto r = tile.resize(rw, rh); !r) return bad("Cannot render the picture: " + r.error());
      // The tile's part of the whole picture's clip space, stretched to fill the tile.
      const double x0 = 2.0 * ox / w - 1, x1 = 2.0 * (ox + tw) / w - 1;
      const double y1 = 1 - 2.0 * oy / h, y0 = 1 - 2.0 * (oy + th) / h;
      glm::dmat4 crop(1.0);
      crop = glm::scale(crop, glm::dvec3(2 / (x1 - x0), 2 / (y1 - y0), 1));
      crop = glm::translate(crop, glm::dvec3(-(x0 + x1) / 2, -(y0 + y1) / 2, 0));
      gl::FrameView view = full;
      view.projection = glm::mat4(crop * glm::dmat4(full.projection));
      renderer_->render(tile, view, frameLighting(), grid_, settings);
      const std::vector<std::uint8_t> pixels = tile.readPixels();
      if (pixels.size() != static_cast<std::size_t>(rw) * rh * 4)
        return bad("Cannot read the rendered picture back");
      // Box filter over each output pixel's ss x ss rendered pixels; the frame holds colour
      // premultiplied by coverage, so average first and divide by alpha after.
      const float n = static_cast<float>(ss * ss);
      for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
          float c[4] = {0, 0, 0, 0};
          for (int sy = 0; sy < ss; ++sy)
            for (int sx = 0; sx < ss; ++sx) {
              const std::size_t i = (static_cast<std::size_t>(y * ss + sy) * rw +
                                     static_cast<std::size_t>(x * ss + sx)) *
                                    4;
              for (int k = 0; k < 4; ++k) c[k] += pixels[i + static_cast<std::size_t>(k)];
            }
          const float a = c[3] / n;
          std::uint8_t* o =
              &out.rgba[(static_cast<std::size_t>(oy + y) * w + static_cast<std::size_t>(ox + x)) *
                        4];
          for (int k = 0; k < 3; ++k) {
            float v = c[k] / n;
            if (request.transparent) v = a > 0 ? std::min(255.f, v * 255.f / a) : 0.f;
            o[k] = static_cast<std::uint8_t>(v + 0.5f);
          }
          o[3] = static_cast<std::uint8_t>(request.transparent ? a + 0.5f : 255);
        }
      }
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return out;
}

Result<std::vector<std::uint8_t>> ViewerCore::renderTurned(gl::FrameTarget& target,
                                                           double alphaOffset, int height,
                                                           int top) {
  using R = Result<std::vector<std::uint8_t>>;
  if (!renderer_ || !camera_) return R::failure("The 3D view is not ready");
  const int w = target.width(), th = target.height();
  if (w < 1 || th < 1 || height < th || top < 0 || top > height - th)
    return R::failure("The picture has no such rows");
  gl::FrameView view = viewAt(static_cast<double>(w) / height, alphaOffset);
  if (th != height) {
    // The band's part of the whole picture's clip space, stretched to fill the target.
    const double y1 = 1 - 2.0 * top / height, y0 = 1 - 2.0 * (top + th) / height;
    glm::dmat4 crop(1.0);
    crop = glm::scale(crop, glm::dvec3(1, 2 / (y1 - y0), 1));
    crop = glm::translate(crop, glm::dvec3(0, -(y0 + y1) / 2, 0));
    view.projection = glm::mat4(crop * glm::dmat4(view.projection));
  }
  renderer_->render(target, view, frameLighting(), grid_, frameSettings_);
  std::vector<std::uint8_t> pixels = target.readPixels();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (pixels.size() != static_cast<std::size_t>(target.width()) * target.height() * 4)
    return R::failure("Cannot read the rendered picture back");
  // A transparent background shows as black: the colour is premultiplied by coverage.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return pixels;
}

}  // namespace ombrix
