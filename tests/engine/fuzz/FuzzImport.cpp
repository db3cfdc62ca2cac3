// libFuzzer entry: any bytes through the whole import and the model analysis. A crash, a leak,
// undefined behaviour, a timeout or an allocation beyond the limits is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "engine/GltfImporter.h"
#include "engine/ModelAnalysis.h"
#include "platform/Log.h"

namespace {

void put(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Most mutations that insert or erase bytes inside the JSON break the container's lengths, and
// the file stops at the first check. This rebuilds the container around the mutated JSON (up to
// the BIN chunk's type tag) and BIN data, so those mutations reach the parser and the scene.
std::vector<std::uint8_t> withRepairedContainer(std::span<const std::uint8_t> in) {
  if (in.size() < 20 || std::memcmp(in.data(), "glTF", 4) != 0) return {};
  const std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
  const std::size_t tag = text.find(std::string_view("BIN\0", 4), 20);
  const std::size_t jsonEnd = tag == std::string_view::npos ? in.size() : tag - 4;
  if (jsonEnd < 20) return {};
  std::vector<std::uint8_t> json(in.begin() + 20,
                                 in.begin() + static_cast<std::ptrdiff_t>(jsonEnd));
  while (json.size() % 4) json.push_back(' ');
  std::vector<std::uint8_t> bin;
  if (tag != std::string_view::npos)
    bin.assign(in.begin() + static_cast<std::ptrdiff_t>(tag + 4), in.end());
  while (bin.size() % 4) bin.push_back(0);
  std::vector<std::uint8_t> out;
  put(out, 0x46546C67);
  put(out, 2);
  put(out, static_cast<std::uint32_t>(20 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
  put(out, static_cast<std::uint32_t>(json.size()));
  put(out, 0x4E4F534A);
  out.insert(out.end(), json.begin(), json.end());
  if (!bin.empty()) {
    put(out, static_cast<std::uint32_t>(bin.size()));
    put(out, 0x004E4942);
    out.insert(out.end(), bin.begin(), bin.end());
  }
  return out;
}

void importAndAnalyse(std::span<const std::uint8_t> bytes) {
  ombrix::engine::ImportOptions options;
  options.imageThreads = 1;
  options.maxGeometryBytes = 64u << 20;
  options.imageLimits.maxDimension = 4096;
  options.imageLimits.maxBytes = 64u << 20;
  auto model = ombrix::engine::importGlb(bytes, options);
  if (model.ok()) {
    (void)ombrix::engine::summarizeModel(*model, "fuzz.glb", bytes.size());
    (void)ombrix::engine::fitModel(*model);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ombrix::LogCapture quiet;  // keeps the lines of one input only
  const std::span<const std::uint8_t> bytes(data, size);
  importAndAnalyse(bytes);
  const std::vector<std::uint8_t> repaired = withRepairedContainer(bytes);
  if (!repaired.empty()) importAndAnalyse(repaired);
  return 0;
}
