# The importer's sources, shared by the engine library and the clang fuzzing build.
set(OMBRIX_ENGINE_IMPORT_SOURCES
  AllocationFaults.cpp
  FileBytes.cpp
  FileReader.cpp
  GltfImporter.cpp
  ImageDecoder.cpp
  MipChain.cpp
  ModelAnalysis.cpp
  ModelLoader.cpp
  ObjImporter.cpp
  RadianceImage.cpp
  RadianceImageExr.cpp
  ResourceResolver.cpp
  Scene.cpp
  StlImporter.cpp
  internal/AccessorReader.cpp
  internal/AnimationBuilder.cpp
  internal/Base64.cpp
  internal/DracoDecoder.cpp
  internal/ExternalFile.cpp
  internal/GeometryBuilder.cpp
  internal/GlbContainer.cpp
  internal/GltfParser.cpp
  internal/ImportRules.cpp
  internal/MeshModel.cpp
  internal/MeshoptDecoder.cpp
  ktx2/BitReader.cpp
  ktx2/Etc1s.cpp
  ktx2/Ktx2Container.cpp
  ktx2/Ktx2Decoder.cpp
  internal/XmpMetadata.cpp
)

# The libraries behind the importer; the caller links the targets these define.
macro(ombrix_find_engine_dependencies)
  find_package(simdjson REQUIRED)
  find_package(draco REQUIRED)
  find_package(meshoptimizer REQUIRED)
  find_package(tinyobjloader REQUIRED)
  find_package(PNG REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
  pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
  pkg_check_modules(OPENEXR REQUIRED IMPORTED_TARGET OpenEXR)
  pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
endmacro()
set(OMBRIX_ENGINE_IMPORT_LIBS
  simdjson::simdjson draco::draco meshoptimizer::meshoptimizer tinyobjloader::tinyobjloader PNG::PNG PkgConfig::TURBOJPEG
  PkgConfig::WEBP PkgConfig::OPENEXR PkgConfig::ZSTD)
