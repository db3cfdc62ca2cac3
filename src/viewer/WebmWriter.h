// WebmWriter: RGBA frames in, a WebM file (VP9 video) out, through FFmpeg's libraries. Not
// thread-aware: one thread drives it (the recorder's encoder thread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/Result.h"

namespace ombrix {

class WebmWriter {
 public:
  // Creates (truncates) `file` and prepares an encoder for `width` x `height` (even numbers) at
  // `fps` frames per second.
  static Result<std::unique_ptr<WebmWriter>> open(const std::filesystem::path& file, int width,
                                                  int height, int fps);
  ~WebmWriter();
  WebmWriter(const WebmWriter&) = delete;
  WebmWriter& operator=(const WebmWriter&) = delete;

  // One frame, rows top first, width * height * 4 bytes.
  Result<void> write(std::span<const std::uint8_t> rgba);
  // Drains the encoder and completes the file; the writer is done afterwards.
  Result<void> finish();

 private:
  struct Parts;
  explicit WebmWriter(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace ombrix
