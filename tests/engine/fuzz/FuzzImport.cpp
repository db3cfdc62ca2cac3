// libFuzzer entry: any bytes through the whole import and the model analysis. A crash, a leak,
// undefined behaviour, a timeout or an allocation beyond the limits is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/GltfImporter.h"
#include "engine/ModelAnalysis.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ombrix::LogCapture quiet;  // keeps the lines of one input only
  ombrix::engine::ImportOptions options;
  options.imageThreads = 1;
  options.maxGeometryBytes = 64u << 20;
  options.imageLimits.maxDimension = 4096;
  options.imageLimits.maxBytes = 64u << 20;
  auto model = ombrix::engine::importGlb(std::span<const std::uint8_t>(data, size), options);
  if (model.ok()) {
    (void)ombrix::engine::summarizeModel(*model, "fuzz.glb", size);
    (void)ombrix::engine::fitModel(*model);
  }
  return 0;
}
