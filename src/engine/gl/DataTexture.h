// DataTexture: a list of float texels (joint matrices, morph deltas, morph weights) kept in a 2D
// texture row after row, so that a long list fits the GPU's limit on both sides instead of
// growing one side past it. Shaders find texel i at (i % width, i / width), the width read with
// textureSize.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/gl/GlHandle.h"

namespace ombrix::engine::gl {

class DataTexture {
 public:
  // Rows never get wider than this, so that a long list makes a roughly square texture.
  static constexpr int kMaxWidth = 4096;

  struct Layout {
    int width = 1;
    int rows = 1;
  };
  // The shape for `texels` texels with at most `maxSide` texels on either side; nothing when
  // they do not fit.
  static std::optional<Layout> layout(std::size_t texels, int maxSide);

  enum class Channels { Red = 1, Rgba = 4 };
  // Replaces the content with `texels` texels of `values` (`channels` floats each). False when
  // they do not fit within `maxSide`; the texture then keeps what it held.
  bool upload(const float* values, std::size_t texels, Channels channels, int maxSide);
  // One zero texel: what a draw without this kind of data binds.
  void clear();

  GLuint id() const { return texture_.id(); }
  explicit operator bool() const { return static_cast<bool>(texture_); }

 private:
  GlTexture texture_;
};

}  // namespace ombrix::engine::gl
