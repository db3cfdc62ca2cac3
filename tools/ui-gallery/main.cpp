// Draws every widget of the interface kit in each of its states into a PNG, without a window.
//   ui-gallery --out FILE.png
#include <cstdio>
#include <fstream>
#include <string>

#include "Gallery.h"
#include "engine/gl/EglHeadless.h"
#include "engine/gl/PngEncoder.h"

// Runs a straight chain, arguments to context to page to PNG to file, where the first failure
// prints to stderr and ends the run. Exit code 2 means bad usage, 1 a failed step.
int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A trailing --out with no value fails the bound check and gets the usage text; if repeated,
    // the last path wins.
    if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else {
      std::fprintf(stderr, "usage: ui-gallery --out FILE.png\n");
      return 2;
    }
  }
  // Catches both no arguments and an empty path.
  if (out.empty()) {
    std::fprintf(stderr, "usage: ui-gallery --out FILE.png\n");
    return 2;
  }
  // Must precede renderGallery, which draws in the current context; the variable keeps its result
  // until main returns.
  auto context = ombrix::engine::gl::EglHeadless::create();
  if (!context) {
    std::fprintf(stderr, "ui-gallery: no OpenGL context: %s\n", context.error().c_str());
    return 1;
  }
  auto page = ombrix::gallery::renderGallery();
  if (!page) {
    std::fprintf(stderr, "ui-gallery: %s\n", page.error().c_str());
    return 1;
  }
  auto png = ombrix::engine::gl::encodePng(page->rgba, page->width, page->height);
  if (!png) {
    std::fprintf(stderr, "ui-gallery: %s\n", png.error().c_str());
    return 1;
  }
  // Opened only after encoding succeeds, so an earlier failure leaves an existing file untouched.
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  if (!file) {
    std::fprintf(stderr, "ui-gallery: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
