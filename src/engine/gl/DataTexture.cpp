/*
 * Stores a flat list of floats in a 2D texture, row after row, so that a list longer than one row
 * still fits the size limit. layout() picks the shape, and upload() creates the texture on first
 * use and refills it. The texture is left bound to GL_TEXTURE_2D on success.
 */
#include "engine/gl/DataTexture.h"

#include <algorithm>

namespace ombrix::engine::gl {

std::optional<DataTexture::Layout> DataTexture::layout(std::size_t texels, int maxSide) {
  if (maxSide < 1) return std::nullopt;
  if (texels == 0) return Layout{};
  const std::size_t width = std::min<std::size_t>({texels, kMaxWidth, std::size_t(maxSide)});
  // Rounds up: 10 texels at width 4 need 3 rows, the last holding 2.
  const std::size_t rows = (texels + width - 1) / width;
  if (rows > static_cast<std::size_t>(maxSide)) return std::nullopt;
  return Layout{static_cast<int>(width), static_cast<int>(rows)};
}

bool DataTexture::upload(const float* values, std::size_t texels, Channels channels, int maxSide) {
  const auto shape = layout(texels, maxSide);
  // A list that does not fit leaves the previous contents untouched.
  if (!shape) return false;
  if (!texture_) texture_ = GlTexture::create();
  glBindTexture(GL_TEXTURE_2D, texture_.id());
  // There are no mipmaps, and OpenGL's default minifying filter would leave the texture incomplete
  // without them.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const bool rgba = channels == Channels::Rgba;
  const GLint internal = rgba ? GL_RGBA32F : GL_R32F;
  const GLenum format = rgba ? GL_RGBA : GL_RED;
  // The enum's value doubles as the number of floats per texel and sets the pointer offset below.
  const std::size_t perTexel = static_cast<std::size_t>(channels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // An empty list still gets one zero texel, so there is a complete texture to bind; `values` is
  // not read and may be null.
  if (texels == 0) {
    const float zero[4] = {0, 0, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, internal, 1, 1, 0, format, GL_FLOAT, zero);
    return true;
  }
  // Whole rows in one go; a shorter last row on its own, so the list needs no padded copy.
  const std::size_t width = static_cast<std::size_t>(shape->width);
  const std::size_t fullRows = texels / width;
  const std::size_t rest = texels % width;
  // With a short last row this only allocates, as reading a full rectangle would run past the end
  // of `values`.
  glTexImage2D(GL_TEXTURE_2D, 0, internal, shape->width, shape->rows, 0, format, GL_FLOAT,
               rest == 0 ? values : nullptr);
  if (rest != 0) {
    if (fullRows > 0)
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, shape->width, static_cast<GLsizei>(fullRows), format,
                      GL_FLOAT, values);
    // For 10 texels at width 4 this writes 2 texels to row 2, starting at texel 8. The rest of
    // that row stays undefined and must not be read.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(fullRows), static_cast<GLsizei>(rest),
                    1, format, GL_FLOAT, values + fullRows * width * perTexel);
  }
  return true;
}

void DataTexture::clear() {
  // Keeps the texture object and shrinks it to the single zero texel.
  upload(nullptr, 0, Channels::Rgba, 1);
}

}  // namespace ombrix::engine::gl
