/*
 * Builds a glTF binary in memory from JSON text fragments and one byte buffer, then writes it to
 * disk. Each mesh appends its vertex arrays and indices to the buffer and records a view and an
 * accessor for each block; images, when asked for, follow the meshes as views alone. The JSON is
 * joined last because it needs the buffer's length. That also gives the file's size before
 * anything is written, which is how a file from an earlier run gets reused.
 */
#include "GeneratedModel.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace ombrix::bench {
namespace {

constexpr int kGrid = 45;  // vertices per side: 2 x 44 x 44 = 3872 triangles per mesh

// Appends the value's bytes as they lie in memory. GLB is little-endian, so this matches the
// format on a little-endian host.
template <class T>
void put(std::vector<std::uint8_t>& out, const T& v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace

GeneratedModelStats writeGeneratedModel(const std::filesystem::path& path,
                                        const GeneratedModelShape& shape) {
  const int kMeshes = shape.meshes;
  const int vertices = kGrid * kGrid;
  const int triangles = 2 * (kGrid - 1) * (kGrid - 1);
  std::vector<std::uint8_t> bin;
  std::string views, accessors, meshes, nodes;
  auto addView = [&](std::size_t offset, std::size_t length) {
    if (!views.empty()) views += ",";
    views += "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
             ",\"byteLength\":" + std::to_string(length) + "}";
  };
  int viewCount = 0;
  // Call addView first: the accessor takes view number viewCount, and the counter moves on here,
  // not in addView. Meshes add views and accessors in pairs, so the returned number is the index
  // of both.
  auto addAccessor = [&](int componentType, int count, const char* type, const std::string& extra) {
    if (!accessors.empty()) accessors += ",";
    accessors += "{\"bufferView\":" + std::to_string(viewCount) +
                 ",\"componentType\":" + std::to_string(componentType) +
                 ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"" + extra + "}";
    return viewCount++;
  };
  for (int m = 0; m < kMeshes; ++m) {
    const float phase = static_cast<float>(m) * 0.37f;
    struct Attribute {
      const char* name;
      const char* type;
      int floats;
    };
    // The order must match the rows of `values` below, which are picked by position in this table.
    // Together the attributes take 18 floats, or 72 bytes, per vertex.
    const Attribute attributes[] = {{"POSITION", "VEC3", 3},   {"NORMAL", "VEC3", 3},
                                    {"TANGENT", "VEC4", 4},    {"TEXCOORD_0", "VEC2", 2},
                                    {"TEXCOORD_1", "VEC2", 2}, {"COLOR_0", "VEC4", 4}};
    std::string attributeJson;
    for (const Attribute& a : attributes) {
      const std::size_t start = bin.size();
      for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
          const float u = static_cast<float>(x) / (kGrid - 1),
                      v = static_cast<float>(y) / (kGrid - 1);
          const float h = 0.1f * std::sin(6.0f * u + phase) * std::cos(5.0f * v);
          const float values[][4] = {{u, h, v, 0}, {0, 1, 0, 0}, {1, 0, 0, 1},
                                     {u, v, 0, 0}, {v, u, 0, 0}, {u, v, h, 1}};
          const std::size_t which = static_cast<std::size_t>(&a - attributes);
          // Rows are padded to four floats and the first `floats` of them are stored: a NORMAL
          // writes 0, 1, 0 and drops the last zero.
          for (int c = 0; c < a.floats; ++c) put(bin, values[which][c]);
        }
      }
      addView(start, bin.size() - start);
      // glTF requires bounds on positions. These can be constants because u and v run from 0 to 1
      // and the height is 0.1 times a sine and a cosine; a larger amplitude needs wider bounds.
      std::string extra =
          std::string(a.name) == "POSITION" ? ",\"min\":[0,-0.1,0],\"max\":[1,0.1,1]" : "";
      const int accessor = addAccessor(5126, vertices, a.type, extra);
      if (!attributeJson.empty()) attributeJson += ",";
      attributeJson += "\"" + std::string(a.name) + "\":" + std::to_string(accessor);
    }
    const std::size_t start = bin.size();
    for (int y = 0; y + 1 < kGrid; ++y) {
      for (int x = 0; x + 1 < kGrid; ++x) {
        const std::uint32_t i = static_cast<std::uint32_t>(y * kGrid + x);
        // The cell's two triangles share the edge from i + 1 to i + kGrid. The first cell gives 0,
        // 45, 1 and 1, 45, 46, wound to face up the y axis like the stored normals.
        for (std::uint32_t index : {i, i + kGrid, i + 1, i + 1, i + kGrid, i + kGrid + 1})
          put(bin, index);
      }
    }
    addView(start, bin.size() - start);
    const int indices = addAccessor(5125, triangles * 3, "SCALAR", "");
    if (m > 0) {
      meshes += ",";
      nodes += ",";
    }
    // The test also keeps the remainder from dividing by zero when there are no images.
    const std::string material =
        shape.images > 0 ? ",\"material\":" + std::to_string(m % shape.images) : "";
    meshes += "{\"name\":\"grid" + std::to_string(m) + "\",\"primitives\":[{\"attributes\":{" +
              attributeJson + "},\"indices\":" + std::to_string(indices) + material + "}]}";
    // Sixteen meshes to a row, one unit apart, so the unit-wide grids meet edge to edge: mesh 17
    // lands at x = 1, z = 1.
    nodes += "{\"mesh\":" + std::to_string(m) + ",\"translation\":[" + std::to_string(m % 16) +
             ",0," + std::to_string(m / 16) + "]}";
  }
  std::string images, textures, materials;
  for (int i = 0; i < shape.images && shape.encodePng; ++i) {
    const int side = shape.imageSide;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * side * 4);
    // The seed depends on the image index alone, so each run makes the same texels, while
    // different images get different noise.
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(i) * 7919u;
    for (std::size_t t = 0; t < rgba.size(); t += 4) {
      // Noise over a gradient, so the PNG does not shrink to nothing.
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const std::size_t x = (t / 4) % static_cast<std::size_t>(side);
      // The cast wraps past 255: x = 250 with noise 31 gives 281, stored as 25.
      rgba[t] = static_cast<std::uint8_t>(x + (state & 31));
      rgba[t + 1] = static_cast<std::uint8_t>(i * 37 + ((state >> 8) & 31));
      rgba[t + 2] = static_cast<std::uint8_t>((state >> 16) & 255);
      rgba[t + 3] = 255;
    }
    const std::vector<std::uint8_t> png = shape.encodePng(rgba, side);
    const std::size_t start = bin.size();
    bin.insert(bin.end(), png.begin(), png.end());
    while (bin.size() % 4) bin.push_back(0);
    // The view has the PNG's own length, without the zeros that bring the next block to a multiple
    // of four.
    addView(start, png.size());
    const std::string sep = i ? "," : "";
    images +=
        sep + "{\"bufferView\":" + std::to_string(viewCount++) + ",\"mimeType\":\"image/png\"}";
    textures += sep + "{\"source\":" + std::to_string(i) + "}";
    materials += sep +
                 "{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" + std::to_string(i) +
                 "}}}";
  }
  std::string sceneNodes;
  for (int m = 0; m < kMeshes; ++m) sceneNodes += (m ? "," : "") + std::to_string(m);
  // The image, texture and material arrays are left out when there are none, because glTF does not
  // allow empty arrays.
  std::string json =
      "{\"asset\":{\"version\":\"2.0\",\"generator\":\"ombrix "
      "bench\"},\"buffers\":[{\"byteLength\":" +
      std::to_string(bin.size()) + "}],\"bufferViews\":[" + views + "],\"accessors\":[" +
      accessors + "],\"meshes\":[" + meshes + "],\"nodes\":[" + nodes +
      "],\"scenes\":[{\"nodes\":[" + sceneNodes + "]}],\"scene\":0" +
      (images.empty() ? std::string()
                      : ",\"images\":[" + images + "],\"textures\":[" + textures +
                            "],\"materials\":[" + materials + "]") +
      "}";
  while (json.size() % 4) json.push_back(' ');
  while (bin.size() % 4) bin.push_back(0);

  // The size is the 12-byte file header plus an 8-byte header for each of the two chunks and their
  // padded contents.
  GeneratedModelStats stats{kMeshes, std::uint64_t{kMeshes} * vertices,
                            std::uint64_t{kMeshes} * triangles,
                            12 + 8 + json.size() + 8 + bin.size()};
  std::error_code ec;
  // A missing file sets `ec` and returns the largest value, which does not match, so the file gets
  // written. Size is the sole test: after a change that keeps the length, delete the old file.
  if (std::filesystem::file_size(path, ec) == stats.bytes) return stats;
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint8_t> header;
  put(header, std::uint32_t{0x46546C67});
  put(header, std::uint32_t{2});
  put(header, static_cast<std::uint32_t>(stats.bytes));
  put(header, static_cast<std::uint32_t>(json.size()));
  put(header, std::uint32_t{0x4E4F534A});
  out.write(reinterpret_cast<const char*>(header.data()),
            static_cast<std::streamsize>(header.size()));
  out.write(json.data(), static_cast<std::streamsize>(json.size()));
  header.clear();
  put(header, static_cast<std::uint32_t>(bin.size()));
  put(header, std::uint32_t{0x004E4942});
  out.write(reinterpret_cast<const char*>(header.data()),
            static_cast<std::streamsize>(header.size()));
  out.write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
  return stats;
}

}  // namespace ombrix::bench
