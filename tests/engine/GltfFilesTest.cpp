// .gltf files with their buffers and images beside them: the folder rules of the resolver, and
// corpus models split into .gltf + .bin + image files that must import exactly like the .glb.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/ModelAnalysis.h"
#include "engine/ModelLoader.h"
#include "platform/Log.h"
#include "support/TempDir.h"

namespace ombrix::engine {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kCorpus = OMBRIX_CORPUS_DIR;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, std::string_view bytes) {
  // An ofstream does not create folders, so the parents must exist before it opens the file.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Reads four bytes, low byte first. There is no range check: the caller must know that at + 3 is
// inside b.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

std::string base64(const std::vector<std::uint8_t>& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    // Packs up to three bytes into 24 bits, with zeros for those past the end, then cuts them into
    // four 6-bit indexes. The single byte 0xFF gives n = 0xFF0000, indexes 63 and 48, and so
    // "/w==".
    const std::uint32_t n = std::uint32_t{in[i]} << 16 |
                            (i + 1 < in.size() ? std::uint32_t{in[i + 1]} << 8 : 0) |
                            (i + 2 < in.size() ? in[i + 2] : 0);
    out += k[n >> 18];
    out += k[(n >> 12) & 63];
    out += i + 1 < in.size() ? k[(n >> 6) & 63] : '=';
    out += i + 2 < in.size() ? k[n & 63] : '=';
  }
  return out;
}

// Writes `glb` as dir/name.gltf with its BIN chunk in "data files/scene bin.bin" (written
// percent-encoded in the URI) and each embedded image as its own file under "textures/", or
// with the buffer as a data: URI. Returns the bytes of every file written.
std::uint64_t splitGlb(const fs::path& glb, const fs::path& gltf, bool dataUri) {
  const auto bytes = readAll(glb);
  // The first chunk header follows the 12-byte file header, so its length is at byte 12 and the
  // JSON text starts at byte 20.
  const std::uint32_t jsonLength = u32(bytes, 12);
  Json doc = Json::parse(bytes.begin() + 20, bytes.begin() + 20 + jsonLength);
  std::vector<std::uint8_t> bin;
  // After the JSON comes another 8-byte chunk header, length first. Without a second chunk that
  // holds data, bin stays empty and no buffer is written below.
  if (bytes.size() > 20 + jsonLength + 8) {
    const std::size_t at = 20 + jsonLength;
    bin.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + u32(bytes, at)));
  }
  std::uint64_t written = 0;
  const fs::path dir = gltf.parent_path();
  if (doc.contains("images")) {
    for (std::size_t i = 0; i < doc["images"].size(); ++i) {
      Json& image = doc["images"][i];
      // An image that is not embedded keeps the source it already has.
      if (!image.contains("bufferView")) continue;
      const Json& view = doc["bufferViews"][image["bufferView"].get<std::size_t>()];
      // byteOffset may be left out in glTF and then means 0. The offset is applied to bin
      // directly, so the view has to belong to the buffer held in the BIN chunk.
      const std::size_t offset = view.value("byteOffset", std::size_t{0});
      const std::size_t length = view["byteLength"].get<std::size_t>();
      const std::vector<std::uint8_t> data(
          bin.begin() + static_cast<std::ptrdiff_t>(offset),
          bin.begin() + static_cast<std::ptrdiff_t>(offset + length));
      // A PNG file starts with 0x89 followed by "PNG", so its second byte tells it apart; anything
      // else is named .jpg.
      const bool png = data.size() > 1 && data[1] == 'P';
      const std::string file = "image " + std::to_string(i) + (png ? ".png" : ".jpg");
      writeFile(dir / "textures" / file, data);
      written += data.size();
      // glTF lets an image have a bufferView or a uri, not both. Only the reference goes: the view
      // stays in the list, so the indexes of later views still hold, and bin keeps the image's
      // bytes at their old offsets.
      image.erase("bufferView");
      // The space is percent-encoded here but not in the name on disk, so the image loads only if
      // the loader decodes the URI.
      image["uri"] = "textures/image%20" + std::to_string(i) + (png ? ".png" : ".jpg");
    }
  }
  if (!bin.empty()) {
    if (dataUri) {
      // The encoded buffer becomes part of the JSON text, so it is counted with the text below and
      // not added to written here.
      doc["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64(bin);
    } else {
      writeFile(dir / "data files" / "scene bin.bin", bin);
      written += bin.size();
      doc["buffers"][0]["uri"] = "data%20files/scene%20bin.bin";
    }
  }
  // Dumped last, after the URIs of images and buffer have been put in place.
  const std::string text = doc.dump(1);
  writeFile(gltf, text);
  return written + text.size();
}

TEST(GltfFiles, SplitCorpusModelsImportLikeTheirGlb) {
  for (const char* name : {"AlphaBlend", "BoxInterleaved", "CornellBox", "DamagedHelmet"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const fs::path glb = kCorpus / "models" / (std::string(name) + ".glb");
    const fs::path gltf = dir.path() / (std::string(name) + ".gltf");
    // Kept to check the reported size: the sum of the image files, the buffer file and the JSON
    // text.
    const std::uint64_t written = splitGlb(glb, gltf, false);

    auto a = loadModelFile({glb.filename().string(), glb, nullptr}, 1u << 30);
    auto b = loadModelFile({gltf.filename().string(), gltf, nullptr}, 1u << 30);
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    // The size reported for a .gltf covers the files it pulls in as well as the .gltf itself.
    EXPECT_EQ(b->fileSize, written);
    // Both summaries get the same name and size, so what is compared comes from the models alone.
    const ModelSummary sa = summarizeModel(a->model, "m", 0);
    const ModelSummary sb = summarizeModel(b->model, "m", 0);
    // Two empty models would also agree with each other; this makes sure there is something to
    // compare.
    EXPECT_GT(sb.totalVertices, 0u);
    EXPECT_EQ(sa.meshCount, sb.meshCount);
    EXPECT_EQ(sa.totalVertices, sb.totalVertices);
    EXPECT_EQ(sa.totalTriangles, sb.totalTriangles);
    EXPECT_EQ(sa.materialCount, sb.materialCount);
    EXPECT_EQ(sa.textureCount, sb.textureCount);
    // Stops the test on a mismatch, since the loop below indexes both lists with one counter. The
    // same goes for the geometries.
    ASSERT_EQ(a->model.images.size(), b->model.images.size());
    for (std::size_t i = 0; i < a->model.images.size(); ++i) {
      EXPECT_TRUE(b->model.images[i].decoded());
      EXPECT_EQ(a->model.images[i].width, b->model.images[i].width);
      // The comparison is inside EXPECT_TRUE so that a failure reports the image number and not
      // the contents of two pixel arrays.
      EXPECT_TRUE(a->model.images[i].rgba == b->model.images[i].rgba) << "image " << i;
    }
    ASSERT_EQ(a->model.geometries.size(), b->model.geometries.size());
    for (std::size_t g = 0; g < a->model.geometries.size(); ++g)
      EXPECT_EQ(a->model.geometries[g].positions, b->model.geometries[g].positions);
  }
}

TEST(GltfFiles, DataUriBuffersAndFilesGivenInMemory) {
  TempDir dir;
  const fs::path glb = kCorpus / "models" / "BoxInterleaved.glb";
  const fs::path gltf = dir.path() / "box.gltf";
  // With a data: URI the .gltf needs no buffer file beside it, which is what lets the load from
  // memory below succeed.
  splitGlb(glb, gltf, true);
  auto fromFolder = loadModelFile({"box.gltf", gltf, nullptr}, 1u << 30);
  ASSERT_TRUE(fromFolder.ok()) << fromFolder.error();
  EXPECT_EQ(summarizeModel(fromFolder->model, "m", 0).totalTriangles, 12u);
  // The buffer is inside the .gltf, so the size of that one file is the whole size.
  EXPECT_EQ(fromFolder->fileSize, fs::file_size(gltf));

  // Without a folder only data: URIs can be read: an external buffer is then missing.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(readAll(gltf));
  auto inMemory = loadModelFile({"box.gltf", {}, bytes}, 1u << 30);
  ASSERT_TRUE(inMemory.ok()) << inMemory.error();
  // Writes over the same .gltf, now with an external buffer. The bytes are read again afterwards
  // because the earlier vector still holds the data: version.
  splitGlb(glb, gltf, false);
  bytes = std::make_shared<const std::vector<std::uint8_t>>(readAll(gltf));
  // The buffer file does exist on disk, but the empty path gives the loader no folder to look in,
  // so the load must fail and name the file.
  auto noFolder = loadModelFile({"box.gltf", {}, bytes}, 1u << 30);
  ASSERT_FALSE(noFolder.ok());
  EXPECT_NE(noFolder.error().find("scene bin.bin"), std::string::npos) << noFolder.error();
}

// An image that is missing costs only its pixels, so the model still loads with a warning. A
// missing buffer takes the geometry with it, so the load is refused.
TEST(GltfFiles, MissingBufferRefusesAndMissingImageWarns) {
  TempDir dir;
  const fs::path gltf = dir.path() / "AlphaBlend.gltf";
  splitGlb(kCorpus / "models" / "AlphaBlend.glb", gltf, false);
  fs::remove(dir.path() / "textures" / "image 0.png");
  {
    // Captures the log of the first load only; the second load reports its problem through the
    // returned error.
    LogCapture log;
    auto loaded = loadModelFile({"AlphaBlend.gltf", gltf, nullptr}, 1u << 30);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_FALSE(loaded->model.images[0].decoded());
    // The message shows the decoded name, with a space, although the URI in the file says %20.
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "Image 0: the file \"textures/image 0.png\" does not exist"));
  }
  fs::remove(dir.path() / "data files" / "scene bin.bin");
  auto refused = loadModelFile({"AlphaBlend.gltf", gltf, nullptr}, 1u << 30);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Buffer 0: the file \"data files/scene bin.bin\" does not exist");
}

TEST(GltfFiles, FolderRulesRefuseWhatLiesOutside) {
  TempDir root;
  const fs::path model = root.path() / "model";
  writeFile(root.path() / "secret.bin", std::string("outside"));
  // The space and the plus sign are there for the decoding cases: "%20" and "%2B" must become
  // these characters, and a plain "+" must stay a plus.
  writeFile(model / "sub dir" / "a+b.bin", std::string("inside"));
  writeFile(model / "plain.bin", std::string("plain"));
  // One link leads out of the folder and one stays inside, so the cases show that the target
  // decides and not the fact of being a link. The folder link "up" does the same for a link in the
  // middle of a path.
  fs::create_symlink(root.path() / "secret.bin", model / "out-link.bin");
  fs::create_symlink(model / "plain.bin", model / "in-link.bin");
  fs::create_directory_symlink(root.path(), model / "up");
  // Opening a pipe for reading can block until something writes to it, so it has to be refused
  // before that.
  ASSERT_EQ(::mkfifo((model / "pipe").c_str(), 0600), 0);

  struct Case {
    const char* uri;
    Resource::Status status;
    const char* says;  // part of the message, or the bytes read
  };
  // The rules apply to the decoded path: "%2E%2E/secret.bin" is refused just as "../secret.bin"
  // is. Dots are allowed as long as the result stays inside, so "./sub dir/../plain.bin" reads
  // plain.bin. A backslash counts as a separator, a drive letter as an absolute path, and the
  // scheme is matched in any case, as "HTTPS:" shows.
  const Case cases[] = {
      {"plain.bin", Resource::Status::Read, "plain"},
      {"sub%20dir/a%2Bb.bin", Resource::Status::Read, "inside"},
      {"./sub dir/../plain.bin", Resource::Status::Read, "plain"},
      {"in-link.bin", Resource::Status::Read, "plain"},
      {"sub dir\\a+b.bin", Resource::Status::Read, "inside"},
      {"../secret.bin", Resource::Status::Refused, "\"../secret.bin\" leaves the model's folder"},
      {"sub dir/../../secret.bin", Resource::Status::Refused, "leaves the model's folder"},
      {"%2E%2E/secret.bin", Resource::Status::Refused, "leaves the model's folder"},
      {"/etc/passwd", Resource::Status::Refused, "\"/etc/passwd\" is an absolute path"},
      {"%2Fetc%2Fpasswd", Resource::Status::Refused, "is an absolute path"},
      {"C:/model/plain.bin", Resource::Status::Refused, "is an absolute path"},
      {"out-link.bin", Resource::Status::Refused, "\"out-link.bin\" is a link that points outside"},
      {"up/secret.bin", Resource::Status::Refused, "points outside the model's folder"},
      {"pipe", Resource::Status::Refused, "\"pipe\" is not a regular file"},
      {"sub%20dir", Resource::Status::Refused, "is not a regular file"},
      {"http://example.com/a.bin", Resource::Status::Refused,
       "remote file, which is never downloaded"},
      {"HTTPS://example.com/a.bin", Resource::Status::Refused, "never downloaded"},
      {"file:///etc/passwd", Resource::Status::Refused, "uses the file: scheme"},
      {"missing.bin", Resource::Status::Missing, "the file \"missing.bin\" does not exist"},
  };
  // One resolver serves all the cases, so its limit has to cover their sum; the readable ones add
  // up to 27 bytes.
  FolderResolver resolver(model, 1u << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const Resource r = resolver.read(c.uri);
    EXPECT_EQ(r.status, c.status) << r.message;
    if (c.status == Resource::Status::Read)
      EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.says);
    else
      EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
  }
  // The limit counts every file read together.
  FolderResolver small(model, 8);
  // "plain" takes 5 of the 8 bytes. "inside" needs 6 and only 3 are left, so it is refused
  // although it would fit alone. The refused file is not counted, and bytesRead stays at 5.
  EXPECT_EQ(small.read("plain.bin").status, Resource::Status::Read);
  EXPECT_EQ(small.read("sub%20dir/a%2Bb.bin").status, Resource::Status::TooLarge);
  EXPECT_EQ(small.bytesRead(), 5u);
}

TEST(GltfFiles, RefusedUrisWarnAndLeaveTheirDataOut) {
  TempDir dir;
  // Nothing in this JSON uses the buffers, so the load can succeed without them. What is tested is
  // that each refused URI gets its own warning, with the reason and the index of its buffer or
  // image.
  const std::string json = R"({"asset":{"version":"2.0"},
    "buffers":[{"uri":"https://example.com/a.bin","byteLength":36},{"uri":"../b.bin","byteLength":4}],
    "images":[{"uri":"/tmp/x.png"}]})";
  writeFile(dir.path() / "m.gltf", json);
  LogCapture log;
  auto loaded = loadModelFile({"m.gltf", dir.path() / "m.gltf", nullptr}, 1u << 20);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_TRUE(log.contains(LogLevel::Warning,
                           "Buffer 0: \"https://example.com/a.bin\" is a remote file, which is "
                           "never downloaded; it is not read"));
  EXPECT_TRUE(log.contains(LogLevel::Warning,
                           "Buffer 1: \"../b.bin\" leaves the model's folder; it is not read"));
  EXPECT_TRUE(log.contains(LogLevel::Warning,
                           "Image 0: \"/tmp/x.png\" is an absolute path; it is not read"));
}

// The type is chosen by the ending of the given name, in any case: "Scene.BABYLON" is reported as
// .babylon.
TEST(ModelLoader, EveryAcceptedEndingLoadsOrSaysWhy) {
  TempDir dir;
  writeFile(dir.path() / "scene.babylon", std::string("{}"));
  auto babylon = loadModelFile({"Scene.BABYLON", dir.path() / "scene.babylon", nullptr}, 1u << 20);
  ASSERT_FALSE(babylon.ok());
  EXPECT_EQ(babylon.error(), "This file type cannot be opened: .babylon");

  // A binary container is read as one whatever its name says.
  const fs::path glb = kCorpus / "models" / "BoxInterleaved.glb";
  // The name says .gltf but the bytes are a GLB container, and the contents win.
  auto misnamed = loadModelFile({"box.gltf", glb, nullptr}, 1u << 20);
  ASSERT_TRUE(misnamed.ok()) << misnamed.error();
  EXPECT_EQ(misnamed->fileSize, fs::file_size(glb));

  // The text is invalid for each of these formats. Their messages differ, so only a failure with
  // some explanation is required.
  for (const char* name : {"x.glb", "x.gltf", "x.obj", "x.stl"}) {
    SCOPED_TRACE(name);
    writeFile(dir.path() / name, std::string("not a model"));
    auto broken = loadModelFile({name, dir.path() / name, nullptr}, 1u << 20);
    ASSERT_FALSE(broken.ok());
    EXPECT_FALSE(broken.error().empty());
  }
}

}  // namespace
}  // namespace ombrix::engine
