// swap_floor [WIDTH HEIGHT [FRAMES]]: what a window frame costs on this display before any
// interface is drawn, the floor under every interface frame. A window of the main window's kind
// (SDL, OpenGL 3.3 core, double-buffered, no vsync so the swap is timed and not the display's
// rhythm) is cleared and shown FRAMES times; then filled from a window-sized offscreen picture by
// a framebuffer copy, as a window that kept its last picture offscreen would; then shown by
// copying the back buffer's whole area or one small rectangle to the window without a swap (the
// way to show a partly redrawn frame where the display offers it). Each step is timed alone:
// wall and process CPU per frame, the rasteriser's threads included (the X server's copy is in
// its own process). Run it on an X display (under Xvfb for the virtual display the tests use).
#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double wallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void measure(const char* name, int frames, const std::function<void(int)>& frame) {
  for (int i = 0; i < 5; ++i) frame(i);  // warm: the driver's first frames allocate
  const double wall = wallMs(), cpu = cpuMs();
  for (int i = 0; i < frames; ++i) frame(i);
  std::printf("%-44s %7.2f ms wall  %7.2f ms CPU  per frame\n", name, (wallMs() - wall) / frames,
              (cpuMs() - cpu) / frames);
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc > 2 ? std::atoi(argv[1]) : 1280;
  const int height = argc > 2 ? std::atoi(argv[2]) : 800;
  const int frames = argc > 3 ? std::atoi(argv[3]) : 300;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "swap_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_Window* window = SDL_CreateWindow("swap_floor", 0, 0, width, height, SDL_WINDOW_OPENGL);
  SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!gl) {
    std::fprintf(stderr, "swap_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);
  std::printf("%s, %d x %d, %d frames\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              width, height, frames);

  // What the display offers for showing only part of a frame: the age of the back buffer after
  // a swap (whether it still holds the last frame), how a swap treats it, and copying only a
  // rectangle of it to the window.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  Display* display = SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11
                         ? wm.info.x11.display
                         : nullptr;
  const bool glx = display && glXGetCurrentContext();
  const auto has = [&](const char* name) {
    return glx && epoxy_has_glx_extension(display, DefaultScreen(display), name);
  };
  std::printf("GLX_EXT_buffer_age %s, GLX_MESA_copy_sub_buffer %s",
              has("GLX_EXT_buffer_age") ? "yes" : "no",
              has("GLX_MESA_copy_sub_buffer") ? "yes" : "no");
  if (has("GLX_OML_swap_method")) {
    int id = 0, count = 0, method = 0;
    glXQueryContext(display, glXGetCurrentContext(), GLX_FBCONFIG_ID, &id);
    const int wanted[] = {GLX_FBCONFIG_ID, id, None};
    if (GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count)) {
      if (count > 0) glXGetFBConfigAttrib(display, configs[0], GLX_SWAP_METHOD_OML, &method);
      XFree(configs);
    }
    std::printf(", swap method %s", method == GLX_SWAP_COPY_OML ? "copy (the back buffer is kept)"
                                    : method == GLX_SWAP_EXCHANGE_OML
                                        ? "exchange"
                                        : "undefined (the back buffer is not kept)");
  }
  std::printf("\n");

  const auto pump = [] {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
  };
  const auto clear = [&](int i) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(static_cast<float>(i % 2), 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  };
  measure("clear", frames, [&](int i) {
    clear(i);
    glFinish();
  });
  measure("clear and swap", frames, [&](int i) {
    pump();
    clear(i);
    SDL_GL_SwapWindow(window);
    glFinish();
  });

  GLuint picture = 0, framebuffer = 0;
  glGenTextures(1, &picture);
  glBindTexture(GL_TEXTURE_2D, picture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture, 0);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const auto copy = [&] {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  };
  measure("copy a window-sized picture in", frames, [&](int) {
    copy();
    glFinish();
  });
  measure("copy it in and swap", frames, [&](int) {
    pump();
    copy();
    SDL_GL_SwapWindow(window);
    glFinish();
  });

  // The viewport's share of the window at the default layout (1280 x 800 less two 300 px panels
  // and the bars), put in as the interface did (a blended textured quad) and as it does where
  // the frame is opaque (a copy).
  const int frameW = width - 600, frameH = height - 66;
  measure("copy a viewport-sized picture in", frames, [&](int) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, frameW, frameH, 300, 0, 300 + frameW, frameH, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glFinish();
  });
  GLuint program = glCreateProgram();
  const auto attach = [&](GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
  };
  attach(GL_VERTEX_SHADER, R"(#version 330 core
uniform vec4 rect;
out vec2 uv;
void main() {
  vec2 p = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  uv = p;
  gl_Position = vec4(mix(rect.xy, rect.zw, p), 0.0, 1.0);
})");
  attach(GL_FRAGMENT_SHADER, R"(#version 330 core
in vec2 uv;
uniform sampler2D image;
out vec4 colour;
void main() { colour = texture(image, uv); })");
  glLinkProgram(program);
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindTexture(GL_TEXTURE_2D, picture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  measure("draw it in as a blended textured quad", frames, [&](int) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(300, 0, frameW, frameH);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glUniform4f(glGetUniformLocation(program, "rect"), -1, -1, 1, 1);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_BLEND);
    glFinish();
  });
  glViewport(0, 0, width, height);

  if (has("GLX_MESA_copy_sub_buffer")) {
    const GLXDrawable drawable = glXGetCurrentDrawable();
    measure("show the whole frame by a sub-buffer copy", frames, [&](int) {
      pump();
      glXCopySubBufferMESA(display, drawable, 0, 0, width, height);
      glFinish();
    });
    measure("show a 200 x 40 rectangle by a sub-buffer copy", frames, [&](int) {
      pump();
      glXCopySubBufferMESA(display, drawable, 900, 300, 200, 40);
      glFinish();
    });
  }

  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
}
