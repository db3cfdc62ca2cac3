#include <tiny_obj_loader.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <numeric>
#include <sstream>
#include <tuple>

#include "engine/ModelLoader.h"
#include "engine/internal/GeometryBuilder.h"
#include "engine/internal/GltfError.h"
#include "engine/internal/ImportRules.h"
#include "engine/internal/MeshModel.h"
#include "platform/Log.h"

namespace ombrix::engine {
namespace {

using internal::Fault;
using internal::Faults;
using internal::GltfError;
// A face corner's position, normal and UV indices -> its engine vertex.
using CornerMap = std::map<std::tuple<int, int, int>, std::uint32_t>;

// Normals the file leaves out are made smooth across edges sharper than this.
constexpr float kCreaseDegrees = 60.0f;

// File names inside an OBJ or MTL file are plain paths, not URIs: a '%' is a '%'.
std::string asUri(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '%')
      out += "%25";
    else
      out.push_back(c);
  }
  return out;
}

std::string folderOf(const std::string& uri) {
  const std::size_t slash = uri.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : uri.substr(0, slash + 1);
}

// Which materials of an MTL text give the PBR extension's Pr or Pm themselves (the parser
// cannot tell a 0 it read from its default).
struct PbrKeys {
  bool roughness = false;
  bool metallic = false;
};

std::map<std::string, PbrKeys> scanPbrKeys(std::string_view text) {
  std::map<std::string, PbrKeys> out;
  std::istringstream in{std::string(text)};
  std::string line;
  PbrKeys* current = nullptr;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "newmtl") {
      std::string name;
      std::getline(words >> std::ws, name);
      while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
      current = &out[name];
    } else if (current && key == "Pr") {
      current->roughness = true;
    } else if (current && key == "Pm") {
      current->metallic = true;
    }
  }
  return out;
}

// The parser keeps a face's corner count in a byte, so faces of more corners are cut into a
// fan of triangles in the text before it reads them. Such faces are rare (and nearly always
// convex caps); a file made of them would otherwise cost the parser's triangulation, which grows
// with the cube of the corners, without end.
constexpr std::size_t kMaxFaceCorners = 255;

std::string splitLongFaces(std::string_view text) {
  std::string out;
  std::size_t copied = 0;  // text before this is in `out` (only once a face was split)
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    const std::size_t nextLine = end + 1;
    // As the parser reads a line: leading blanks, "f", a blank, corners up to a NUL.
    const std::size_t lead = line.find_first_not_of(" \t");
    if (lead != std::string_view::npos && line.size() > lead + 1 && line[lead] == 'f' &&
        (line[lead + 1] == ' ' || line[lead + 1] == '\t')) {
      line = line.substr(0, std::min(line.find('\0'), line.size()));
      std::vector<std::string_view> corners;
      std::size_t at = lead + 2;
      while (at < line.size()) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) break;
        const std::size_t stop = std::min(line.find_first_of(" \t", at), line.size());
        corners.push_back(line.substr(at, stop - at));
        at = stop;
      }
      if (corners.size() > kMaxFaceCorners) {
        out.append(text.substr(copied, begin - copied));
        for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
          out += "f ";
          out.append(corners[0]) += ' ';
          out.append(corners[i]) += ' ';
          out.append(corners[i + 1]) += '\n';
        }
        copied = std::min(nextLine, text.size());
      }
    }
    begin = nextLine;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(std::min(copied, text.size())));
  return out;
}

// Cuts polygons into triangles by clipping ears in the polygon's own plane, so concave faces
// keep their shape. The work of all faces of a file together is bounded: past the bound, and
// for faces whose plane cannot be found, fans are cut instead.
class PolygonCutter {
 public:
  // Triangles covering the polygon `p` (corners in order), as triples of corner numbers in the
  // polygon's winding.
  void cut(std::span<const glm::vec3> p, std::vector<std::uint32_t>& out) {
    const auto n = static_cast<std::uint32_t>(p.size());
    std::vector<std::uint32_t> ring(n);
    std::iota(ring.begin(), ring.end(), 0u);
    if (n == 4) {  // across the shorter diagonal
      if (glm::length(p[2] - p[0]) < glm::length(p[3] - p[1]))
        out.insert(out.end(), {0, 1, 2, 0, 2, 3});
      else
        out.insert(out.end(), {0, 1, 3, 1, 2, 3});
      return;
    }
    glm::dvec3 normal(0.0);  // Newell's method: any polygon, convex or not
    for (std::uint32_t i = 0; i < n; ++i) {
      const glm::dvec3 a(p[i]), b(p[(i + 1) % n]);
      normal += glm::dvec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x),
                           (a.x - b.x) * (a.y + b.y));
    }
    const glm::dvec3 size = glm::abs(normal);
    const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
    const double facing = normal[axis];
    if (n <= 3 || !std::isfinite(facing) || facing == 0.0) return fan(ring, out);
    // The polygon seen along its normal's largest axis, turning counter-clockwise.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const double sign = facing > 0 ? 1.0 : -1.0;
    std::vector<glm::dvec2> q(n);
    for (std::uint32_t i = 0; i < n; ++i) q[i] = glm::dvec2(p[i][u], p[i][v]);
    auto turn = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
      return sign * ((q[b].x - q[a].x) * (q[c].y - q[a].y) - (q[b].y - q[a].y) * (q[c].x - q[a].x));
    };
    std::size_t i = 0, misses = 0;
    while (ring.size() > 3) {
      if (work_ > kMaxWork) return fan(ring, out);
      const std::size_t m = ring.size();
      i %= m;
      const std::uint32_t a = ring[(i + m - 1) % m], b = ring[i], c = ring[(i + 1) % m];
      bool ear = turn(a, b, c) > 0;
      for (std::size_t k = 0; ear && k < m; ++k) {
        const std::uint32_t x = ring[k];
        if (x == a || x == b || x == c) continue;
        ear = !(turn(a, b, x) >= 0 && turn(b, c, x) >= 0 && turn(c, a, x) >= 0);
      }
      work_ += m;
      // After a whole round without an ear (a self-crossing or degenerate face), the corner is
      // cut anyway so that the work ends.
      if (ear || misses >= m) {
        out.insert(out.end(), {a, b, c});
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
        misses = 0;
      } else {
        ++i;
        ++misses;
      }
    }
    out.insert(out.end(), {ring[0], ring[1], ring[2]});
  }

 private:
  static void fan(const std::vector<std::uint32_t>& ring, std::vector<std::uint32_t>& out) {
    for (std::size_t i = 1; i + 1 < ring.size(); ++i)
      out.insert(out.end(), {ring[0], ring[i], ring[i + 1]});
  }

  static constexpr std::uint64_t kMaxWork = 50'000'000;  // corner tests for a whole file
  std::uint64_t work_ = 0;
};

// Material libraries through the resolver, with the same folder rules as every other file.
class MaterialLibraries : public tinyobj::MaterialReader {
 public:
  MaterialLibraries(ResourceResolver* resources, Faults& faults)
      : resources_(resources), faults_(faults) {}

  bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                  std::map<std::string, int>* map, std::string* warn, std::string*) override {
    const std::string part = "Material library \"" + name + "\"";
    if (!resources_) {
      faults_.report(Fault::MissingData, part, part + " is not loaded: the model has no folder");
      return false;
    }
    Resource r = resources_->read(asUri(name));
    if (r.status != Resource::Status::Read) {
      faults_.report(Fault::MissingData, part, "Material library: " + r.message);
      return false;
    }
    const std::string text(r.bytes.begin(), r.bytes.end());
    const std::size_t first = materials->size();
    std::istringstream in(text);
    std::string err;
    tinyobj::LoadMtl(map, materials, &in, warn, &err);
    const auto keys = scanPbrKeys(text);
    for (std::size_t m = first; m < materials->size(); ++m) {
      auto it = keys.find((*materials)[m].name);
      pbr_.push_back(it == keys.end() ? PbrKeys{} : it->second);
      folders_.push_back(folderOf(asUri(name)));
    }
    return true;
  }

  // Per material, in the parser's order.
  std::vector<PbrKeys> pbr_;
  std::vector<std::string> folders_;  // where its textures are, relative to the model's folder

 private:
  ResourceResolver* resources_;
  Faults& faults_;
};

class ObjBuilder {
 public:
  ObjBuilder(const ImportOptions& options) : options_(options) {}

  Model build(std::string_view text, std::string_view name) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    MaterialLibraries libraries(options_.resources, faults_);
    std::istringstream in{splitLongFaces(text)};
    // Polygons come whole and are cut here (PolygonCutter).
    const bool ok =
        tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, &libraries, false, false);
    if (!ok) throw GltfError("The OBJ file cannot be read: " + firstLine(err));
    if (!warn.empty()) log::warning("OBJ: " + firstLine(warn));

    checkFinite(attrib.vertices, "vertex position");
    checkFinite(attrib.normals, "normal");
    checkFinite(attrib.texcoords, "texture coordinate");
    checkFinite(attrib.colors, "vertex colour");
    const bool hasColors = !attrib.colors.empty() && attrib.colors.size() == attrib.vertices.size();

    model_ = internal::emptyModel();
    for (std::size_t m = 0; m < materials.size(); ++m) {
      const PbrKeys keys = m < libraries.pbr_.size() ? libraries.pbr_[m] : PbrKeys{};
      const std::string folder = m < libraries.folders_.size() ? libraries.folders_[m] : "";
      model_.materials.push_back(convert(materials[m], keys, folder));
    }
    int defaultMaterial = -1;
    PolygonCutter cutter;
    std::vector<glm::vec3> facePositions;
    std::vector<std::uint32_t> triangles;

    for (std::size_t s = 0; s < shapes.size(); ++s) {
      const tinyobj::mesh_t& mesh = shapes[s].mesh;
      const std::string shapeName = shapes[s].name.empty() ? std::string(name) : shapes[s].name;
      // One geometry per material of the shape, as glTF has one primitive per material.
      std::map<int, Geometry> parts;
      std::map<int, bool> missingNormals;
      std::map<int, CornerMap> corners;
      std::size_t offset = 0;
      for (std::size_t f = 0; f < mesh.num_face_vertices.size(); ++f) {
        const std::size_t n = mesh.num_face_vertices[f];
        if (offset + n > mesh.indices.size()) throw GltfError("The OBJ file's faces are broken");
        int material = f < mesh.material_ids.size() ? mesh.material_ids[f] : -1;
        if (material < 0 || static_cast<std::size_t>(material) >= materials.size()) material = -1;
        Geometry& g = parts[material];
        auto& seen = corners[material];
        if (n < 3) {  // not a surface
          offset += n;
          continue;
        }
        facePositions.clear();
        for (std::size_t k = 0; k < n; ++k)
          facePositions.push_back(position(mesh.indices[offset + k], attrib));
        triangles.clear();
        cutter.cut(facePositions, triangles);
        for (std::uint32_t k : triangles) {
          const tinyobj::index_t& i = mesh.indices[offset + k];
          g.indices.push_back(corner(g, seen, i, attrib, hasColors, missingNormals[material]));
        }
        offset += n;
        budget_ += triangles.size() * sizeof(std::uint32_t);
        if (budget_ > options_.maxGeometryBytes)
          throw GltfError("The OBJ file's geometry needs more memory than a model may use");
      }
      std::vector<std::pair<int, Geometry>> kept;
      for (auto& [material, g] : parts)
        if (!g.indices.empty()) kept.emplace_back(material, std::move(g));
      if (kept.empty()) continue;
      const bool several = kept.size() > 1;
      const int parent = several ? internal::addNode(model_, kRootNode, shapeName) : kRootNode;
      for (std::size_t p = 0; p < kept.size(); ++p) {
        auto& [material, g] = kept[p];
        g.indexed = true;
        g.name = shapeName;
        if (missingNormals[material]) generateNormals(g);
        g.localBounds = internal::vertexBounds(g.positions);
        int materialIndex = material;
        if (materialIndex < 0) {
          if (defaultMaterial < 0) defaultMaterial = addDefaultMaterial();
          materialIndex = defaultMaterial;
        }
        model_.geometries.push_back(std::move(g));
        const std::string nodeName =
            several
                ? shapeName + "_" + model_.materials[static_cast<std::size_t>(materialIndex)].name
                : shapeName;
        internal::addNode(model_, parent, nodeName, static_cast<int>(model_.geometries.size()) - 1,
                          materialIndex);
      }
    }
    if (model_.geometries.empty()) throw GltfError("The OBJ file holds no faces");
    decodeImages();
    model_.warnings = faults_.take();
    return std::move(model_);
  }

 private:
  static std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    return line.substr(0, 300);
  }

  static void checkFinite(const std::vector<tinyobj::real_t>& values, const char* what) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!std::isfinite(values[i]))
        throw GltfError(std::string("The OBJ file has a ") + what + " that is not a finite number");
    }
  }

  static glm::vec3 position(const tinyobj::index_t& i, const tinyobj::attrib_t& attrib) {
    if (i.vertex_index < 0 ||
        static_cast<std::size_t>(i.vertex_index) >= attrib.vertices.size() / 3)
      throw GltfError("The OBJ file has a face with a vertex index out of range");
    const auto v = static_cast<std::size_t>(i.vertex_index) * 3;
    return {attrib.vertices[v], attrib.vertices[v + 1], attrib.vertices[v + 2]};
  }

  // The engine vertex for one face corner; corners with the same position, normal and texture
  // coordinate share it.
  std::uint32_t corner(Geometry& g, CornerMap& seen, const tinyobj::index_t& i,
                       const tinyobj::attrib_t& attrib, bool hasColors, bool& missingNormal) {
    const auto count = [](const std::vector<tinyobj::real_t>& v, std::size_t n) {
      return static_cast<std::int64_t>(v.size() / n);
    };
    if (i.vertex_index < 0 || i.vertex_index >= count(attrib.vertices, 3))
      throw GltfError("The OBJ file has a face with a vertex index out of range");
    if (i.normal_index >= count(attrib.normals, 3))
      throw GltfError("The OBJ file has a face with a normal index out of range");
    if (i.texcoord_index >= count(attrib.texcoords, 2))
      throw GltfError("The OBJ file has a face with a texture coordinate index out of range");
    const bool hasNormal = i.normal_index >= 0;
    if (!hasNormal) missingNormal = true;
    auto [it, added] = seen.try_emplace({i.vertex_index, i.normal_index, i.texcoord_index},
                                        static_cast<std::uint32_t>(g.positions.size()));
    if (!added) return it->second;
    budget_ += sizeof(glm::vec3) * 2 + sizeof(glm::vec2) + (hasColors ? sizeof(glm::vec4) : 0);
    if (budget_ > options_.maxGeometryBytes)
      throw GltfError("The OBJ file's geometry needs more memory than a model may use");
    const auto v = static_cast<std::size_t>(i.vertex_index);
    g.positions.emplace_back(attrib.vertices[v * 3], attrib.vertices[v * 3 + 1],
                             attrib.vertices[v * 3 + 2]);
    const auto n = static_cast<std::size_t>(std::max(0, i.normal_index));
    g.normals.push_back(hasNormal ? glm::vec3(attrib.normals[n * 3], attrib.normals[n * 3 + 1],
                                              attrib.normals[n * 3 + 2])
                                  : glm::vec3(0.0f));
    if (!attrib.texcoords.empty()) {  // every corner has a UV or none has: gaps get 0
      const auto t = static_cast<std::size_t>(std::max(0, i.texcoord_index));
      // OBJ puts v = 0 at the image's bottom row; the engine at its top row.
      g.uv0.push_back(i.texcoord_index >= 0
                          ? glm::vec2(attrib.texcoords[t * 2], 1.0f - attrib.texcoords[t * 2 + 1])
                          : glm::vec2(0.0f));
    }
    if (hasColors)
      g.colors.emplace_back(attrib.colors[v * 3], attrib.colors[v * 3 + 1],
                            attrib.colors[v * 3 + 2], 1.0f);
    return static_cast<std::uint32_t>(g.positions.size() - 1);
  }

  void generateNormals(Geometry& g) {
    // Corners that carry their own normal keep it; the others get smooth ones.
    const std::vector<glm::vec3> given = g.normals.toVector();
    const std::size_t before = g.positions.size();
    internal::generateSmoothNormals(g, kCreaseDegrees);
    const std::span<glm::vec3> normals = g.normals.edit();
    for (std::size_t v = 0; v < before; ++v)
      if (given[v] != glm::vec3(0.0f)) normals[v] = given[v];
  }

  int addDefaultMaterial() {
    Material m;
    m.name = "OBJ default";
    m.baseColorFactor = glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
    m.metallicFactor = 0.0f;
    m.roughnessFactor = 0.6f;
    model_.materials.push_back(m);
    return static_cast<int>(model_.materials.size()) - 1;
  }

  TextureRef texture(const std::string& file, const std::string& folder) {
    TextureRef ref;
    if (file.empty()) return ref;
    const std::string uri = folder + asUri(file);
    auto it = textureOf_.find(uri);
    if (it != textureOf_.end()) {
      ref.texture = it->second;
      return ref;
    }
    Image image;
    image.name = file;
    model_.images.push_back(std::move(image));
    imageUris_.push_back(uri);
    Texture t;
    t.name = file;
    t.image = static_cast<int>(model_.images.size()) - 1;
    model_.textures.push_back(t);
    ref.texture = static_cast<int>(model_.textures.size()) - 1;
    textureOf_[uri] = ref.texture;
    return ref;
  }

  // Phong-style MTL values to metallic-roughness. The specular exponent Ns becomes roughness
  // through the usual Blinn-Phong to microfacet match: alpha = sqrt(2 / (Ns + 2)) and
  // roughness = sqrt(alpha), so Ns 0 is fully rough and Ns 1000 gives 0.21. Pr and Pm, when the
  // material gives them, win.
  Material convert(const tinyobj::material_t& src, PbrKeys keys, const std::string& folder) {
    Material m;
    m.name = src.name;
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    const float alpha = unit(src.dissolve);
    m.baseColorFactor =
        glm::vec4(unit(src.diffuse[0]), unit(src.diffuse[1]), unit(src.diffuse[2]), alpha);
    if (alpha < 1.0f) m.alphaMode = AlphaMode::Blend;
    m.baseColorTexture = texture(src.diffuse_texname, folder);
    m.emissiveFactor =
        glm::vec3(unit(src.emission[0]), unit(src.emission[1]), unit(src.emission[2]));
    m.emissiveTexture = texture(src.emissive_texname, folder);
    if (m.emissiveTexture.present() && m.emissiveFactor == glm::vec3(0.0f))
      m.emissiveFactor = glm::vec3(1.0f);
    const float ns =
        std::isfinite(src.shininess) ? std::clamp(src.shininess, 0.0f, 100000.0f) : 0.0f;
    m.roughnessFactor = std::sqrt(std::sqrt(2.0f / (ns + 2.0f)));
    m.metallicFactor = 0.0f;
    if (keys.roughness) m.roughnessFactor = unit(src.roughness);
    if (keys.metallic) m.metallicFactor = unit(src.metallic);
    const std::string& normalMap =
        !src.normal_texname.empty() ? src.normal_texname : src.bump_texname;
    m.normalTexture = texture(normalMap, folder);
    if (m.normalTexture.present()) {
      const float bm = !src.normal_texname.empty() ? src.normal_texopt.bump_multiplier
                                                   : src.bump_texopt.bump_multiplier;
      m.normalTexture.scale = std::isfinite(bm) ? bm : 1.0f;
    }
    return m;
  }

  void decodeImages() {
    for (std::size_t i = 0; i < model_.images.size(); ++i) {
      const std::string what = "Texture \"" + model_.images[i].name + "\"";
      if (!options_.resources) {
        faults_.report(Fault::MissingData, what, what + " is not loaded: the model has no folder");
        continue;
      }
      Resource r = options_.resources->read(imageUris_[i]);
      if (r.status != Resource::Status::Read) {
        faults_.report(Fault::MissingData, what, what + " is left out: " + r.message);
        continue;
      }
      if (!options_.decodeImages) continue;
      auto decoded = decodeImage(r.bytes, options_.imageLimits, &imageBudget_);
      if (!decoded) {
        faults_.report(
            Fault::ImageData, what,
            what + " cannot be decoded (" + decoded.error() + "); its textures stay empty");
        continue;
      }
      Image& image = model_.images[i];
      image.width = decoded->width;
      image.height = decoded->height;
      image.mimeType = decoded->mimeType;
      image.rgba = std::move(decoded->rgba);
    }
  }

  const ImportOptions& options_;
  Faults faults_;
  Model model_;
  std::uint64_t budget_ = 0;
  std::map<std::string, int> textureOf_;
  std::vector<std::string> imageUris_;
  std::atomic<std::uint64_t> imageBudget_{options_.imageLimits.maxBytes};
};

}  // namespace

Result<Model> importObj(std::string_view text, std::string_view name,
                        const ImportOptions& options) {
  try {
    return ObjBuilder(options).build(text, name);
  } catch (const GltfError& e) {
    return Result<Model>::failure(e.what());
  } catch (const std::bad_alloc&) {
    return Result<Model>::failure("The model needs more memory than is available");
  } catch (const std::exception& e) {
    return Result<Model>::failure(std::string("The OBJ file cannot be imported: ") + e.what());
  }
}

}  // namespace ombrix::engine
