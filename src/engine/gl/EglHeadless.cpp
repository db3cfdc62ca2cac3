/*
 * Sets up a display and a context in steps, where a failing step returns an error and nothing is
 * handed out. Once both exist they move into the EglHeadless object, whose destructor releases
 * them in reverse order.
 */
#include "engine/gl/EglHeadless.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <string>

namespace ombrix::engine::gl {
namespace {

std::string eglErrorText() {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "EGL error 0x%04x", eglGetError());
  return buffer;
}

}  // namespace

Result<std::unique_ptr<EglHeadless>> EglHeadless::create() {
  // Asked without a display, since this extension has to be known before a display can be
  // requested through it.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    return Error{"EGL surfaceless platform is not available"};
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return Error{"no EGL display: " + eglErrorText()};
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor))
    return Error{"EGL does not initialise: " + eglErrorText()};
  // EGL creates OpenGL ES contexts unless told otherwise, and this choice applies to the calling
  // thread.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    eglTerminate(display);
    return Error{"EGL has no desktop OpenGL: " + eglErrorText()};
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  // No config is named because no surface will ever be attached; drawing needs a framebuffer
  // object of the caller's.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    eglTerminate(display);
    return Error{"no OpenGL 3.3 core context: " + eglErrorText()};
  }
  auto out = std::unique_ptr<EglHeadless>(new EglHeadless());
  out->display_ = display;
  out->context_ = context;
  out->makeCurrent();
  return out;
}

void EglHeadless::makeCurrent() {
  eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                 static_cast<EGLContext>(context_));
}

EglHeadless::~EglHeadless() {
  auto display = static_cast<EGLDisplay>(display_);
  // A context that is still current would only be marked for deletion, so it is released first.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, static_cast<EGLContext>(context_));
  eglTerminate(display);
}

}  // namespace ombrix::engine::gl
