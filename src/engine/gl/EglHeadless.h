// An OpenGL 3.3 core context without any window or X server (EGL on Mesa's surfaceless
// platform), for tests and command-line rendering. Current on the creating thread.
#pragma once

#include <memory>

#include "platform/Result.h"

namespace ombrix::engine::gl {

class EglHeadless {
 public:
  static Result<std::unique_ptr<EglHeadless>> create();
  ~EglHeadless();
  EglHeadless(const EglHeadless&) = delete;
  EglHeadless& operator=(const EglHeadless&) = delete;

  void makeCurrent();

 private:
  EglHeadless() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace ombrix::engine::gl
