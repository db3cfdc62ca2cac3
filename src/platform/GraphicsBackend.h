// The graphics interfaces a window can draw with. Texts that name the backend in use take its
// name from here, so that they follow the choice instead of repeating it.
#pragma once

#include <string_view>

namespace ombrix {

enum class GraphicsBackend { OpenGL, Vulkan };

constexpr std::string_view backendName(GraphicsBackend backend) {
  switch (backend) {
    case GraphicsBackend::Vulkan:
      return "Vulkan";
    case GraphicsBackend::OpenGL:
      break;
  }
  return "OpenGL";
}

}  // namespace ombrix
