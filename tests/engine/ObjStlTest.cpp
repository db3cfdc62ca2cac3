// OBJ (with its material library and textures) and STL (binary and ASCII), on fixtures made
// here, with counts checked against counts made by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/ModelAnalysis.h"
#include "engine/ModelLoader.h"
#include "platform/Log.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace ombrix::engine {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::span<const std::uint8_t> asBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const SceneNode* node(const Model& m, std::string_view name) {
  for (const SceneNode& n : m.nodes)
    if (n.name == name) return &n;
  return nullptr;
}

// ---- STL ----

struct Tri {
  glm::vec3 a, b, c;
};

std::string binaryStl(std::string header, const std::vector<Tri>& tris,
                      std::uint32_t declared = UINT32_MAX) {
  header.resize(80, ' ');
  std::string out = header;
  const std::uint32_t count =
      declared == UINT32_MAX ? static_cast<std::uint32_t>(tris.size()) : declared;
  out.append(reinterpret_cast<const char*>(&count), 4);
  for (const Tri& t : tris) {
    const float values[12] = {0,     0,     0,     t.a.x, t.a.y, t.a.z,
                              t.b.x, t.b.y, t.b.z, t.c.x, t.c.y, t.c.z};
    out.append(reinterpret_cast<const char*>(values), sizeof values);
    out.append(2, '\0');
  }
  return out;
}

const std::vector<Tri> kSquare = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
                                  {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}};

TEST(Stl, BinaryFileWhoseHeaderStartsWithSolid) {
  // Exporters often write "solid" into a binary header; the size tells the forms apart.
  const std::string file = binaryStl("solid exported by a CAD program", kSquare);
  auto model = importStl(asBytes(file), "part");
  ASSERT_TRUE(model.ok()) << model.error();
  const ModelSummary s = summarizeModel(*model, "part.stl", file.size());
  EXPECT_EQ(s.meshCount, 1u);
  EXPECT_EQ(s.totalVertices, 6u);
  EXPECT_EQ(s.totalTriangles, 2u);
  ASSERT_EQ(model->materials.size(), 1u);
  EXPECT_EQ(model->materials[0].metallicFactor, 0.0f);
  EXPECT_EQ(model->materials[0].baseColorFactor.r, model->materials[0].baseColorFactor.b);
  const SceneNode* mesh = node(*model, "part");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->parent, kRootNode);
  const Geometry& g = model->geometries[0];
  for (const glm::vec3& n : g.normals) EXPECT_EQ(n, glm::vec3(0, 0, 1));  // counter-clockwise
  EXPECT_EQ(g.localBounds.max, glm::vec3(1, 1, 0));
}

TEST(Stl, AsciiFileWithItsSolidName) {
  const std::string file =
      "solid  bracket \n"
      "facet normal 0 0 0\n outer loop\n  vertex 0 0 0\n  vertex 0 0 +1.5\n  vertex 0 2e0 0\n"
      " endloop\nendfacet\n"
      "facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n"
      " endloop\nendfacet\n"
      "endsolid bracket\n";
  auto model = importStl(asBytes(file), "file");
  ASSERT_TRUE(model.ok()) << model.error();
  const ModelSummary s = summarizeModel(*model, "b.stl", 0);
  EXPECT_EQ(s.totalVertices, 6u);
  EXPECT_EQ(s.totalTriangles, 2u);
  ASSERT_NE(node(*model, "bracket"), nullptr);
  const Geometry& g = model->geometries[0];
  EXPECT_EQ(g.positions[1], glm::vec3(0, 0, 1.5f));
  EXPECT_EQ(g.normals[0], glm::vec3(-1, 0, 0));  // from the corners, not the file's zero normal
  EXPECT_EQ(g.normals[3], glm::vec3(0, 0, 1));
}

TEST(Stl, BrokenFilesGiveAClearError) {
  std::string nanFile = binaryStl("", kSquare);
  const float nan = std::nanf("");
  std::memcpy(nanFile.data() + 84 + 12, &nan, 4);
  const std::string facet = "facet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n";
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "shorter than its 84-byte header"},
      {"truncated", binaryStl("", kSquare, 3), "declares 3 triangles but holds 2"},
      {"huge count", binaryStl("", kSquare, 0xFFFFFFF0u), "declares 4294967280 triangles"},
      {"NaN corner", nanFile, "STL triangle 0 has a coordinate that is not a finite number"},
      {"ascii NaN", "solid x\n" + facet + "vertex nan 0 0\nendloop\nendfacet\nendsolid\n",
       "not a finite number"},
      {"ascii word", "solid x\n" + facet + "vertex 1 one 0\nendloop\nendfacet\n",
       "line 6: \"one\" is not a number"},
      {"two corners", "solid x\n" + facet + "endloop\nendfacet\n", "does not have three vertices"},
      {"ends inside", "solid x\n" + facet, "ends inside a facet"},
      {"no triangles", "solid x\nendsolid x\n", "holds no triangles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = importStl(asBytes(c.bytes), "x");
    ASSERT_FALSE(model.ok());
    EXPECT_NE(model.error().find(c.says), std::string::npos) << model.error();
  }
  ImportOptions small;
  small.maxGeometryBytes = 64;
  auto limited = importStl(asBytes(binaryStl("", kSquare)), "x", small);
  ASSERT_FALSE(limited.ok());
  EXPECT_NE(limited.error().find("more memory than a model may use"), std::string::npos);
}

// ---- OBJ ----

// A textured quad, a pentagon without normals, and an object with two materials; the material
// library sits in a subfolder and names its texture relative to itself.
constexpr const char* kObj = R"(# fixture
mtllib mats/scene.mtl
o Quad
v -1 -1 0
v 1 -1 0
v 1 1 0
v -1 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
usemtl Textured
f 1/1/1 2/2/1 3/3/1 4/4/1
o Pent
v 0 0 2
v 1 0 2
v 1.5 1 2
v 0.5 2 2
v -0.5 1 2
usemtl Glass
f 5 6 7 8 9
o Mixed
v 0 0 3
v 1 0 3
v 0 1 3
usemtl Glass
f 10 11 12
usemtl Metal
f 12 11 10
)";

constexpr const char* kMtl = R"(newmtl Textured
Kd 1 1 1
map_Kd ../tex/checker.png
newmtl Glass
Kd 0.2 0.4 0.6
d 0.5
Ke 0.1 0.2 0.3
Ns 98
map_Bump bump.png
newmtl Metal
Kd 0.5 0.5 0.5
Tr 0.25
Pr 0.3
Pm 1
)";

TEST(Obj, TexturedQuadGroupsAndMaterials) {
  TempDir dir;
  writeFile(dir.path() / "scene.obj", kObj);
  writeFile(dir.path() / "mats" / "scene.mtl", kMtl);
  const std::vector<std::uint8_t> pixels = {255, 0, 0,   255, 0,   255, 0,   255,
                                            0,   0, 255, 255, 255, 255, 255, 255};
  const auto png = encodeTestPng(pixels, 2, 2);
  writeFile(dir.path() / "tex" / "checker.png",
            std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));

  LogCapture log;
  auto loaded = loadModelFile({"scene.obj", dir.path() / "scene.obj", nullptr}, 1u << 20);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->fileSize, std::strlen(kObj) + std::strlen(kMtl) + png.size());
  const Model& m = loaded->model;
  const ModelSummary s = summarizeModel(m, "scene.obj", 0);
  EXPECT_EQ(s.meshCount, 4u);       // Quad, Pent, and Mixed's two materials
  EXPECT_EQ(s.totalVertices, 15u);  // 4 + 5 + 3 + 3
  EXPECT_EQ(s.totalTriangles, 7u);  // 2 + 3 + 1 + 1

  const SceneNode* quad = node(m, "Quad");
  ASSERT_NE(quad, nullptr);
  const Material& textured = m.materials[static_cast<std::size_t>(quad->material)];
  EXPECT_EQ(textured.name, "Textured");
  ASSERT_TRUE(textured.baseColorTexture.present());
  const Image& image = m.images[static_cast<std::size_t>(
      m.textures[static_cast<std::size_t>(textured.baseColorTexture.texture)].image)];
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.rgba, pixels);
  const Geometry& qg = m.geometries[static_cast<std::size_t>(quad->geometry)];
  EXPECT_EQ(qg.uv0[0], glm::vec2(0, 1));  // OBJ's v = 0 is the image's bottom row
  EXPECT_EQ(qg.normals[0], glm::vec3(0, 0, 1));

  const SceneNode* pent = node(m, "Pent");
  ASSERT_NE(pent, nullptr);
  const Geometry& pg = m.geometries[static_cast<std::size_t>(pent->geometry)];
  ASSERT_EQ(pg.normals.size(), pg.positions.size());
  for (const glm::vec3& n : pg.normals) EXPECT_NEAR(n.z, 1.0f, 1e-5f);  // generated

  const Material& glass = m.materials[static_cast<std::size_t>(pent->material)];
  EXPECT_EQ(glass.baseColorFactor, glm::vec4(0.2f, 0.4f, 0.6f, 0.5f));
  EXPECT_EQ(glass.alphaMode, AlphaMode::Blend);
  EXPECT_EQ(glass.emissiveFactor, glm::vec3(0.1f, 0.2f, 0.3f));
  EXPECT_NEAR(glass.roughnessFactor, std::pow(2.0f / 100.0f, 0.25f), 1e-5f);
  EXPECT_EQ(glass.metallicFactor, 0.0f);
  EXPECT_TRUE(glass.normalTexture.present());
  EXPECT_TRUE(
      log.contains(LogLevel::Warning,
                   "Texture \"bump.png\" is left out: the file \"mats/bump.png\" does not exist"));
  // The model carries it too, for the health checks.
  ASSERT_EQ(m.warnings.size(), 1u);
  EXPECT_EQ(m.warnings[0].part, "Texture \"bump.png\"");
  EXPECT_EQ(m.warnings[0].group, "missing data");

  const SceneNode* mixed = node(m, "Mixed");
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->kind, NodeKind::Transform);
  ASSERT_EQ(mixed->children.size(), 2u);
  const Material& metal = m.materials[static_cast<std::size_t>(
      m.nodes[static_cast<std::size_t>(mixed->children[1])].material)];
  EXPECT_EQ(metal.name, "Metal");
  EXPECT_FLOAT_EQ(metal.baseColorFactor.a, 0.75f);
  EXPECT_FLOAT_EQ(metal.roughnessFactor, 0.3f);
  EXPECT_FLOAT_EQ(metal.metallicFactor, 1.0f);
}

TEST(Obj, VertexColoursAndSmoothNormalsByAngle) {
  // A flat square (two faces), a face folded 20 degrees off it along edge 1-4, and a face at 90
  // degrees on the same edge: the fold is smoothed, the right angle stays a hard edge, so the
  // edge's two vertices are split.
  const std::string obj = R"(v 0 0 0 1 0 0
v 1 0 0 0 1 0
v 1 1 0 0 0 1
v 0 1 0 1 1 1
v -1 0.5 -0.36 1 1 1
v 0 0.5 1 1 1 1
f 1 2 3
f 1 3 4
f 1 4 5
f 1 6 4
)";
  auto model = importObj(obj, "folded");
  ASSERT_TRUE(model.ok()) << model.error();
  EXPECT_NE(node(*model, "folded"), nullptr);  // the file's name for a file without groups
  const Geometry& g = model->geometries[0];
  EXPECT_EQ(g.positions.size(), 8u);  // six, and the hard edge's two split
  ASSERT_EQ(g.colors.size(), g.positions.size());
  ASSERT_EQ(g.normals.size(), g.positions.size());
  EXPECT_EQ(g.colors[1], glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(g.colors[g.indices[9]], glm::vec4(1, 0, 0, 1));  // a split copy keeps its colour

  const glm::vec3 smooth = g.normals[g.indices[0]];
  EXPECT_EQ(g.normals[g.indices[6]], smooth);
  EXPECT_LT(smooth.x, -0.05f);
  EXPECT_GT(smooth.z, 0.9f);
  EXPECT_EQ(g.normals[g.indices[1]], glm::vec3(0, 0, 1));  // only on the flat square
  EXPECT_NE(g.indices[9], g.indices[0]);
  EXPECT_EQ(g.normals[g.indices[9]], glm::vec3(-1, 0, 0));
}

TEST(Obj, BrokenFilesGiveAClearError) {
  struct Case {
    const char* what;
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"index out of range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "out of range"},
      {"normal out of range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//4 2//4 3//4\n", "out of range"},
      {"infinite", "v 1e999 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "not a finite number"},
      {"no faces", "v 0 0 0\n", "holds no faces"},
      {"empty", "", "holds no faces"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = importObj(c.text, "x");
    ASSERT_FALSE(model.ok());
    EXPECT_NE(model.error().find(c.says), std::string::npos) << model.error();
  }
  // A library outside the folder is refused with a warning; the model loads with a default
  // material.
  TempDir dir;
  writeFile(dir.path() / "m.obj",
            "mtllib ../x.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl A\nf 1 2 3\n");
  LogCapture log;
  auto loaded = loadModelFile({"m.obj", dir.path() / "m.obj", nullptr}, 1u << 20);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_TRUE(
      log.contains(LogLevel::Warning,
                   "Material library: \"../x.mtl\" leaves the model's folder; it is not read"));
  ASSERT_EQ(loaded->model.materials.size(), 1u);
  ASSERT_EQ(loaded->model.warnings.size(), 1u);
  EXPECT_EQ(loaded->model.warnings[0].part, "Material library \"../x.mtl\"");
}

// Polygons keep their shape when cut: the triangles of a concave face cover exactly its area
// (a fan from its first corner would cover more). Faces of more corners than the parser can
// count, up to hostile sizes, load too, as fans.
TEST(Obj, PolygonsOfManyCornersAreCutIntoTheirTriangles) {
  auto area = [](const Geometry& g) {
    double sum = 0;
    for (std::size_t t = 0; t + 2 < g.indices.size(); t += 3) {
      const glm::vec3 a = g.positions[g.indices[t]], b = g.positions[g.indices[t + 1]],
                      c = g.positions[g.indices[t + 2]];
      sum += 0.5 * glm::length(glm::cross(b - a, c - a));
    }
    return sum;
  };
  struct Case {
    const char* what;
    int corners;
    double inner;  // the radius of every other corner
  };
  const Case cases[] = {{"star", 12, 0.3},
                        {"convex beyond a byte", 300, 1.0},
                        {"star beyond a byte", 300, 0.5},
                        {"hostile", 50000, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string obj;
    double expected = 0;
    for (int k = 0; k < c.corners; ++k) {
      const double a = 2 * M_PI * k / c.corners, r = k % 2 ? c.inner : 1.0;
      obj +=
          "v " + std::to_string(r * std::cos(a)) + " " + std::to_string(r * std::sin(a)) + " 0\n";
    }
    for (int k = 0; k < c.corners; ++k)  // each pair of neighbours with the centre
      expected +=
          0.5 * (k % 2 ? c.inner : 1.0) * (k % 2 ? 1.0 : c.inner) * std::sin(2 * M_PI / c.corners);
    obj += "f";
    for (int k = 1; k <= c.corners; ++k) obj += " " + std::to_string(k);
    obj += "\n";
    auto model = importObj(obj, "face");
    ASSERT_TRUE(model.ok()) << model.error();
    const Geometry& g = model->geometries[0];
    EXPECT_EQ(g.indices.size(), 3u * (c.corners - 2));
    // Beyond a byte the face is a fan, which covers a star wrongly but stays finite.
    if (c.corners <= 255 || c.inner == 1.0) {
      EXPECT_NEAR(area(g), expected, 1e-3 * expected);
    }
  }
}

}  // namespace
}  // namespace ombrix::engine
