// Move-only owners of OpenGL objects. Each kind is its own type, so a texture can never be
// passed where a buffer is expected. They must be destroyed while their context is current.
#pragma once

#include <epoxy/gl.h>

#include <utility>

namespace ombrix::engine::gl {

// An id of 0 means the handle owns nothing. Tag supplies only the pair of GL calls that make and
// delete one kind of object, so the ownership rules live here once for all kinds.
template <class Tag>
class GlHandle {
 public:
  // Makes no GL call, so a handle can be a member of an object built before there is a context.
  GlHandle() = default;
  static GlHandle create() {
    GlHandle h;
    Tag::create(&h.id_);
    return h;
  }
  // Takes ownership of an existing name: it is deleted with this handle and must have no other
  // owner.
  explicit GlHandle(GLuint adopted) : id_(adopted) {}
  GlHandle(GlHandle&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  GlHandle& operator=(GlHandle&& o) noexcept {
    // Without this test a self-move would delete the object and leave the handle empty.
    if (this != &o) {
      reset();
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  GlHandle(const GlHandle&) = delete;
  GlHandle& operator=(const GlHandle&) = delete;
  ~GlHandle() { reset(); }

  void reset() {
    // An empty or moved-from handle makes no GL call here.
    if (id_) Tag::destroy(&id_);
    id_ = 0;
  }
  GLuint id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

 private:
  GLuint id_ = 0;
};

struct BufferTag {
  static void create(GLuint* id) { glGenBuffers(1, id); }
  static void destroy(GLuint* id) { glDeleteBuffers(1, id); }
};
struct VertexArrayTag {
  static void create(GLuint* id) { glGenVertexArrays(1, id); }
  static void destroy(GLuint* id) { glDeleteVertexArrays(1, id); }
};
struct TextureTag {
  static void create(GLuint* id) { glGenTextures(1, id); }
  static void destroy(GLuint* id) { glDeleteTextures(1, id); }
};
struct FramebufferTag {
  static void create(GLuint* id) { glGenFramebuffers(1, id); }
  static void destroy(GLuint* id) { glDeleteFramebuffers(1, id); }
};
struct RenderbufferTag {
  static void create(GLuint* id) { glGenRenderbuffers(1, id); }
  static void destroy(GLuint* id) { glDeleteRenderbuffers(1, id); }
};
struct ProgramTag {
  // glCreateProgram returns its name instead of writing it through a pointer, and returns 0 on
  // failure, which leaves the handle empty.
  static void create(GLuint* id) { *id = glCreateProgram(); }
  static void destroy(GLuint* id) { glDeleteProgram(*id); }
};

using GlBuffer = GlHandle<BufferTag>;
using GlVertexArray = GlHandle<VertexArrayTag>;
using GlTexture = GlHandle<TextureTag>;
using GlFramebuffer = GlHandle<FramebufferTag>;
using GlRenderbuffer = GlHandle<RenderbufferTag>;
using GlProgram = GlHandle<ProgramTag>;

}  // namespace ombrix::engine::gl
