#include <gtest/gtest.h>

#include "engine/ModelAnalysis.h"
#include "engine/camera/OrbitCamera.h"
#include "platform/Log.h"

namespace ombrix::engine {
namespace {

TEST(ModelAnalysis, TrianglesAreTheOnesDrawn) {
  struct Case {
    PrimitiveMode mode;
    bool indexed;
    std::size_t count;
    std::uint64_t triangles;
  };
  const Case cases[] = {
      {PrimitiveMode::Triangles, true, 7, 2},      {PrimitiveMode::Triangles, false, 9, 3},
      {PrimitiveMode::TriangleStrip, true, 6, 4},  {PrimitiveMode::TriangleFan, false, 5, 3},
      {PrimitiveMode::TriangleStrip, false, 1, 0}, {PrimitiveMode::Points, false, 9, 0},
      {PrimitiveMode::Lines, true, 6, 0},          {PrimitiveMode::LineLoop, false, 6, 0},
      {PrimitiveMode::LineStrip, false, 6, 0},
  };
  for (const Case& c : cases) {
    Geometry g;
    g.mode = c.mode;
    g.indexed = c.indexed;
    g.positions.resize(c.indexed ? 3 : c.count);
    if (c.indexed) g.indices.assign(c.count, 0);
    EXPECT_EQ(drawnTriangles(g), c.triangles) << static_cast<int>(c.mode) << " " << c.count;
  }
}

TEST(ModelAnalysis, NameDropsTheFirstLowerCaseGlb) {
  EXPECT_EQ(modelName("Robot.glb"), "Robot");
  EXPECT_EQ(modelName("Robot.GLB"), "Robot.GLB");
  EXPECT_EQ(modelName("scene.gltf"), "scene.gltf");
  EXPECT_EQ(modelName("a.glb.glb"), "a.glb");
  EXPECT_EQ(modelName("my.glbfile.glb"), "myfile.glb");
}

// A root with one child mesh whose box is `box`, the way the importer builds it.
Model modelWithBox(const Aabb& box) {
  Model model;
  SceneNode root;
  root.name = kRootName;
  root.transform.rotation = glm::quat(0.0f, 0.0f, 1.0f, 0.0f);
  root.transform.scale = glm::vec3(1.0f, 1.0f, -1.0f);
  root.children = {1};
  SceneNode mesh;
  mesh.name = "body";
  mesh.kind = NodeKind::Mesh;
  mesh.parent = 0;
  mesh.geometry = 0;
  model.nodes = {root, mesh};
  model.meshes = {0, 1};
  Geometry g;
  g.positions = {box.min, box.max};
  g.localBounds = box;
  model.geometries.push_back(g);
  return model;
}

TEST(ModelAnalysis, FitScalesTheLargestExtentToThreeUnits) {
  Aabb box;
  box.min = {-1.0f, 0.0f, 2.0f};
  box.max = {1.0f, 12.5f, 3.0f};
  Model model = modelWithBox(box);
  LogCapture log;
  auto fit = fitModel(model);
  ASSERT_TRUE(fit.has_value());
  EXPECT_FLOAT_EQ(fit->factor, 0.24f);
  EXPECT_FLOAT_EQ(fit->originalSize, 12.5f);
  EXPECT_TRUE(log.contains(LogLevel::Info, "Model original size: 12.50, scaling by 0.240"));
  EXPECT_NEAR(fit->bounds.size().y, 3.0f, 1e-5);
  // Scaled about the origin, not moved; the flip of the root mirrors x.
  EXPECT_NEAR(fit->bounds.min.z, 0.48f, 1e-5);
  EXPECT_NEAR(fit->center.y, 1.5f, 1e-5);
  // The camera looks at the scaled model from outside it, at a distance its zoom allows.
  EXPECT_EQ(fit->framing.target, fit->center);
  EXPECT_GT(fit->framing.radius, glm::length(fit->bounds.size()) / 2);
  EXPECT_GE(fit->framing.radius, fit->framing.lowerRadiusLimit);
  EXPECT_LE(fit->framing.radius, fit->framing.upperRadiusLimit);
  EXPECT_EQ(model.root().transform.scale, glm::vec3(0.24f, 0.24f, -0.24f));
}

TEST(ModelAnalysis, FramingFitsTheNarrowerFieldOfView) {
  // A model of the fitted size seen across the view, through the framing's camera. The
  // viewport at 800 x 600 between two 300 px panels is 200 x 534: far taller than wide.
  const Framing framing;
  double reference = 0;
  for (double aspect : {1.0, 200.0 / 534.0, 0.2, 1.6, 2.4}) {
    SCOPED_TRACE(aspect);
    OrbitCamera camera;
    camera.alpha = framing.azimuth;
    camera.beta = framing.polar;
    camera.radius = Framing::radiusFor(kFitSize, aspect);
    const glm::dmat4 toClip = camera.projectionMatrix(aspect) * camera.viewMatrix();
    auto reach = [&](const glm::dvec3& axis) {
      const glm::dvec4 clip = toClip * glm::dvec4(axis * (kFitSize / 2.0), 1.0);
      return glm::length(glm::dvec2(clip) / clip.w);
    };
    const double across = reach(camera.rightAxis()), upright = reach(camera.upAxis());
    if (aspect == 1.0) reference = upright;
    // The narrower direction shows the model as a square view does, the wider one shows more
    // room around it; nothing is cut.
    EXPECT_NEAR(std::max(across, upright), reference, 1e-9);
    EXPECT_LT(std::max(across, upright), 1.0);
  }
  EXPECT_EQ(Framing::radiusFor(kFitSize, 1.5), framing.radius);
}

TEST(ModelAnalysis, ModelWithoutVerticesIsNotScaled) {
  Model model = modelWithBox(Aabb{});
  model.geometries[0].positions.clear();
  LogCapture log;
  EXPECT_FALSE(fitModel(model).has_value());
  EXPECT_EQ(model.root().transform.scale, glm::vec3(1.0f, 1.0f, -1.0f));
  EXPECT_TRUE(log.contains(
      LogLevel::Info, "Model has no vertex with a finite position; it is not scaled or framed"));
}

TEST(ModelAnalysis, SummaryCountsMeshesInstancesAndOptionalMembers) {
  Aabb box;
  box.min = glm::vec3(0.0f);
  box.max = glm::vec3(1.0f);
  Model model = modelWithBox(box);
  model.geometries[0].positions.resize(5);
  model.geometries[0].mode = PrimitiveMode::Triangles;  // 5 vertices, no indices: one triangle
  model.nodes[1].material = 2;
  SceneNode instance = model.nodes[1];
  instance.kind = NodeKind::Instance;
  instance.material = 2;
  model.nodes.push_back(instance);
  model.nodes[0].children.push_back(2);
  model.meshes.push_back(2);
  model.textures.resize(4);
  model.skins.resize(2);
  model.skins[0].joints = {1, 2};
  model.skins[1].joints = {1};
  model.animationGroups.resize(3);
  const ModelSummary s = summarizeModel(model, "Robot.glb", 1234);
  EXPECT_EQ(s.name, "Robot");
  EXPECT_EQ(s.path, "Robot.glb");
  EXPECT_EQ(s.meshCount, 2u);
  EXPECT_EQ(s.totalVertices, 5u);
  EXPECT_EQ(s.totalTriangles, 1u);
  EXPECT_EQ(s.animationCount, 3u);
  EXPECT_EQ(s.materialCount, 1u);
  EXPECT_EQ(s.textureCount, 4u);
  EXPECT_EQ(s.boneCount, 3u);
  EXPECT_EQ(s.fileSize, 1234u);
}

}  // namespace
}  // namespace ombrix::engine
