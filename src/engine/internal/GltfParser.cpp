/*
 * Turns the JSON text of a glTF file into a Document whose references are plain indices, checked
 * as they are read. parseGltfJson parses the text with simdjson and hands the top object to
 * DocumentParser, which fills one Document array after another through Reader, a typed and named
 * view of one JSON object. The order of those steps matters, since an index is checked against an
 * array already read or against a size counted beforehand. A broken core part throws GltfError,
 * which parseGltfJson turns into a failed Result. Broken metadata, material variants, joints and
 * some animation targets are instead logged or recorded as faults, and parsing goes on.
 */
#include "engine/internal/GltfParser.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/internal/Base64.h"
#include "engine/internal/ExternalFile.h"
#include "engine/internal/GltfError.h"
#include "engine/internal/XmpMetadata.h"
#include "platform/Log.h"

namespace ombrix::engine::internal {
namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// The names a file may list in extensionsRequired; one that is not here refuses the file. Add a
// name only together with the code that carries the extension out, because the same list also
// keeps a name out of extensionsNotDrawn.
constexpr std::array kSupportedRequired = {
    std::string_view("KHR_draco_mesh_compression"),
    std::string_view("EXT_meshopt_compression"),
    std::string_view("KHR_meshopt_compression"),
    std::string_view("KHR_mesh_quantization"),
    std::string_view("KHR_texture_transform"),
    std::string_view("KHR_materials_emissive_strength"),
    std::string_view("KHR_materials_unlit"),
    std::string_view("KHR_lights_punctual"),
    std::string_view("KHR_node_visibility"),
    std::string_view("KHR_animation_pointer"),
    std::string_view("KHR_materials_variants"),
    std::string_view("EXT_mesh_gpu_instancing"),
    std::string_view("EXT_texture_webp"),
    // KTX2 images are kept but not decoded yet; their textures stay empty with a warning.
    std::string_view("KHR_texture_basisu"),
    std::string_view("KHR_materials_ior"),
    std::string_view("KHR_materials_specular"),
    std::string_view("KHR_materials_clearcoat"),
    std::string_view("KHR_materials_sheen"),
    std::string_view("KHR_materials_transmission"),
    std::string_view("KHR_materials_volume"),
    std::string_view("KHR_materials_iridescence"),
    std::string_view("KHR_materials_anisotropy"),
    std::string_view("KHR_materials_dispersion"),
    std::string_view("KHR_materials_pbrSpecularGlossiness"),
    std::string_view("KHR_materials_diffuse_transmission"),
};

// Optional extensions that change nothing we draw (metadata), or whose part the viewer carries
// out on the model it is given (material variants): a file using them loads without a word.
constexpr std::array kKnownOptional = {
    std::string_view("KHR_materials_variants"),
    std::string_view("KHR_xmp_json_ld"),
    std::string_view("KHR_xmp"),
};

std::string str(std::uint64_t v) {
  return std::to_string(v);
}

// Reads one glTF object; `what_` names it in messages ("Accessor 12").
class Reader {
 public:
  // `o` is only a handle into the simdjson parser's memory, so a Reader must not outlive the
  // parser that made it.
  Reader(object o, std::string what) : o_(o), what_(std::move(what)) {}

  const std::string& what() const { return what_; }
  // Prefixes the message with the object's name, as in "Accessor 12: count is missing". It never
  // returns, which is why the callers need no return after it.
  [[noreturn]] void fail(const std::string& message) const {
    throw GltfError(what_ + ": " + message);
  }

  // Tells an absent key from a bad value. A key whose value is JSON null counts as present, so the
  // typed readers below refuse it instead of using their fallback.
  std::optional<element> get(std::string_view key) const {
    element e;
    if (o_.at_key(key).get(e) != simdjson::SUCCESS) return std::nullopt;
    return e;
  }

  // Absent gives nullopt, but a value of another type throws. Code that must tolerate a wrong type
  // uses get() and simdjson directly, as the metadata and variants steps do.
  std::optional<object> getObject(std::string_view key) const {
    auto e = get(key);
    if (!e) return std::nullopt;
    object o;
    if (e->get_object().get(o) != simdjson::SUCCESS) fail(std::string(key) + " is not an object");
    return o;
  }

  std::optional<array> getArray(std::string_view key) const {
    auto e = get(key);
    if (!e) return std::nullopt;
    array a;
    if (e->get_array().get(a) != simdjson::SUCCESS) fail(std::string(key) + " is not an array");
    return a;
  }

  // Reads as signed first so that a negative number gets its own message. The unsigned attempt
  // succeeds only for values above the signed 64-bit range, and a number written 3.0 is a double
  // and is refused as not an integer.
  std::uint64_t toUint(element e, std::string_view key) const {
    std::int64_t v;
    if (e.get_int64().get(v) != simdjson::SUCCESS) {
      std::uint64_t u;
      if (e.get_uint64().get(u) == simdjson::SUCCESS) return u;  // larger than any limit
      fail(std::string(key) + " is not an integer");
    }
    if (v < 0) fail(std::string(key) + " is negative");
    return static_cast<std::uint64_t>(v);
  }

  std::optional<std::uint64_t> optUint(std::string_view key) const {
    auto e = get(key);
    if (!e) return std::nullopt;
    return toUint(*e, key);
  }

  // The fallback stands in only for an absent key; a present value that is negative or not an
  // integer still throws.
  std::uint64_t uint(std::string_view key, std::uint64_t fallback) const {
    return optUint(key).value_or(fallback);
  }

  std::uint64_t requiredUint(std::string_view key) const {
    auto v = optUint(key);
    if (!v) fail(std::string(key) + " is missing");
    return *v;
  }

  // An index into an array of `size` items named `items` ("meshes").
  std::uint32_t checkIndex(std::uint64_t v, std::string_view key, std::size_t size,
                           std::string_view items) const {
    // Must come before the cast below, which would otherwise cut a large value down to a small
    // index that looks valid. With an empty array every index fails here, 0 included.
    if (v >= size) {
      fail(std::string(key) + " " + str(v) + " does not exist (" + std::string(items) + ": " +
           str(size) + ")");
    }
    return static_cast<std::uint32_t>(v);
  }

  // An absent key is allowed and gives nullopt, while a present index out of range throws. index()
  // below is the form for keys that must be there.
  std::optional<std::uint32_t> optIndex(std::string_view key, std::size_t size,
                                        std::string_view items) const {
    auto v = optUint(key);
    if (!v) return std::nullopt;
    return checkIndex(*v, key, size, items);
  }

  std::uint32_t index(std::string_view key, std::size_t size, std::string_view items) const {
    return checkIndex(requiredUint(key), key, size, items);
  }

  // Whole numbers are accepted as well, since simdjson converts an integer such as 1 to 1.0 here.
  double toNumber(element e, std::string_view key) const {
    double d;
    if (e.get_double().get(d) != simdjson::SUCCESS) fail(std::string(key) + " is not a number");
    if (!std::isfinite(d)) fail(std::string(key) + " is not a finite number");
    return d;
  }

  float number(std::string_view key, float fallback) const {
    auto e = get(key);
    return e ? static_cast<float>(toNumber(*e, key)) : fallback;
  }

  bool boolean(std::string_view key, bool fallback) const {
    auto e = get(key);
    if (!e) return fallback;
    bool b;
    if (e->get_bool().get(b) != simdjson::SUCCESS) fail(std::string(key) + " is not a boolean");
    return b;
  }

  // A missing key and an empty string give the same result, so callers test empty() where they
  // mean "not given".
  std::string string(std::string_view key) const {
    auto e = get(key);
    if (!e) return {};
    std::string_view s;
    if (e->get_string().get(s) != simdjson::SUCCESS) fail(std::string(key) + " is not a string");
    return std::string(s);
  }

  std::vector<double> numbers(std::string_view key, std::size_t maxCount) const {
    std::vector<double> out;
    auto a = getArray(key);
    if (!a) return out;
    // Checked before the first value is copied, so an overlong list costs no memory here.
    if (a->size() > maxCount) fail(std::string(key) + " has too many values");
    for (element e : *a) out.push_back(toNumber(e, key));
    return out;
  }

  // Leaves `out` untouched when the key is absent, so callers put the default there first. `out`
  // must have room for N floats in a row; callers pass the first component of a glm vector or
  // matrix. Longer lists are refused inside numbers() and shorter ones by the size check, before
  // anything is written.
  template <std::size_t N>
  void fixedNumbers(std::string_view key, float* out) const {
    if (!get(key)) return;
    auto values = numbers(key, N);
    if (values.size() != N) fail(std::string(key) + " must have " + str(N) + " numbers");
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<float>(values[i]);
  }

  // Looks up one entry of the object's "extensions". The returned Reader keeps the owner's name,
  // so a fault inside an extension is reported as, for example, "Material 3: ...".
  std::optional<Reader> extension(std::string_view name) const {
    auto extensions = getObject("extensions");
    if (!extensions) return std::nullopt;
    element e;
    if (extensions->at_key(name).get(e) != simdjson::SUCCESS) return std::nullopt;
    object o;
    if (e.get_object().get(o) != simdjson::SUCCESS) fail(std::string(name) + " is not an object");
    return Reader(o, what_);
  }

 private:
  object o_;
  std::string what_;
};

// Visits the objects of a top-level array, each with its Reader.
template <class F>
void forEachObject(object root, std::string_view key, std::string_view singular, F&& f) {
  // A missing array means there are no such objects and is not an error. Otherwise `f` runs once
  // per item in file order, so a callback that appends one entry per call keeps Document positions
  // equal to glTF indices.
  element e;
  if (root.at_key(key).get(e) != simdjson::SUCCESS) return;
  array a;
  if (e.get_array().get(a) != simdjson::SUCCESS)
    throw GltfError(std::string(key) + " is not an array");
  std::size_t i = 0;
  for (element item : a) {
    std::string what = std::string(singular) + " " + str(i);
    object o;
    if (item.get_object().get(o) != simdjson::SUCCESS) throw GltfError(what + " is not an object");
    f(Reader(o, what), i);
    ++i;
  }
}

// Never throws: a value that is not an array counts as 0 here, and forEachObject refuses it when
// that array's turn comes.
std::size_t arraySize(object root, std::string_view key) {
  element e;
  array a;
  if (root.at_key(key).get(e) != simdjson::SUCCESS) return 0;
  if (e.get_array().get(a) != simdjson::SUCCESS) return 0;
  return a.size();
}

// Keeps the file's order and any repeats. The size is passed in because the list may point into an
// array that has not been read yet, such as a node's children.
std::vector<std::uint32_t> indexList(const Reader& r, std::string_view key, std::size_t size,
                                     std::string_view items) {
  std::vector<std::uint32_t> out;
  auto a = r.getArray(key);
  if (!a) return out;
  for (element e : *a) out.push_back(r.checkIndex(r.toUint(e, key), key, size, items));
  return out;
}

// Builds one Document in one pass and is meant for a single parse() call, which moves the result
// out. The steps share doc_, whose growing arrays are also the bounds for later index checks.
class DocumentParser {
 public:
  // Counts ahead the arrays that earlier steps point into: primitives name materials, and nodes
  // name other nodes, skins and cameras before those are read.
  DocumentParser(object root, std::optional<std::span<const std::uint8_t>> bin,
                 ResourceResolver* resources)
      : root_(root), bin_(bin), resources_(resources) {
    counts_.materials = arraySize(root, "materials");
    counts_.nodes = arraySize(root, "nodes");
    counts_.skins = arraySize(root, "skins");
    counts_.cameras = arraySize(root, "cameras");
  }

  // Keep this order. Buffer views need buffers, accessors need views, and meshes need accessors
  // and the variant names. Nodes need metadata, lights and meshes; scenes, skins and animations
  // need nodes; textures need samplers and images; materials need textures and metadata. A step
  // moved ahead of what it refers to would see an empty array and refuse valid indices.
  Document parse() {
    Reader top(root_, "glTF");
    parseAsset(top);
    parseExtensionLists(top);
    parseMetadata(top);
    parseBuffers();
    parseBufferViews();
    parseAccessors();
    parseLights(top);
    parseVariantNames(top);
    parseMeshes();
    parseNodes();
    parseScenes(top);
    parseSkins();
    parseAnimations();
    parseSamplers();
    parseImages();
    parseTextures();
    parseMaterials();
    parseCameras();
    // The move also matters for the buffers: it keeps each `owned` allocation in place, so the
    // `data` spans stay valid. Copied buffers would have spans that still point into this parser's
    // memory.
    return std::move(doc_);
  }

 private:
  void parseAsset(const Reader& top) {
    auto asset = top.getObject("asset");
    if (!asset) throw GltfError("Invalid glTF: asset is missing");
    Reader a(*asset, "asset");
    std::string version = a.string("version");
    if (version.empty()) throw GltfError("Invalid glTF: asset.version is missing");
    // Accepts each 2.x version by its prefix: "2.0" and "2.1" pass, "1.0" and a bare "2" do not.
    if (version.rfind("2.", 0) != 0) throw GltfError("Unsupported glTF version " + version);
  }

  void parseExtensionLists(const Reader& top) {
    auto strings = [&](std::string_view key) {
      std::vector<std::string> out;
      auto a = top.getArray(key);
      if (!a) return out;
      for (element e : *a) {
        std::string_view s;
        if (e.get_string().get(s) != simdjson::SUCCESS)
          top.fail(std::string(key) + " holds a non-string");
        out.emplace_back(s);
      }
      return out;
    };
    // Names that are used but not handled are only recorded. The second loop throws for names the
    // file requires, so a name known only through kKnownOptional loads when used and refuses the
    // file when required.
    for (const std::string& name : strings("extensionsUsed")) {
      const auto known = [&](const auto& list) {
        return std::find(list.begin(), list.end(), name) != list.end();
      };
      if (!known(kSupportedRequired) && !known(kKnownOptional))
        doc_.extensionsNotDrawn.push_back(name);
    }
    for (const std::string& name : strings("extensionsRequired")) {
      if (std::find(kSupportedRequired.begin(), kSupportedRequired.end(), name) ==
          kSupportedRequired.end())
        throw GltfError("Unsupported required extension " + name);
    }
  }

  // KHR_xmp_json_ld: the packets, and the asset's. Metadata changes nothing that is drawn, so a
  // broken part of it is left out with a warning and never refuses the file.
  void parseMetadata(const Reader& top) {
    object all, ext;
    array packets;
    // Read through get() and not getObject(), which would throw on a wrong type. In the chain
    // below a simdjson error travels on to the final comparison, so a missing or mistyped step at
    // any level simply ends the method.
    auto extensions = top.get("extensions");
    if (!extensions || extensions->get_object().get(all) != simdjson::SUCCESS ||
        all.at_key("KHR_xmp_json_ld").get_object().get(ext) != simdjson::SUCCESS ||
        ext.at_key("packets").get_array().get(packets) != simdjson::SUCCESS)
      return;
    // A packet of two bytes would cost a hundred: a hostile file may not fill the memory so.
    constexpr std::size_t kMaxPackets = 4096;
    if (packets.size() > kMaxPackets)
      log::warning("KHR_xmp_json_ld: only the first " + str(kMaxPackets) + " of " +
                   str(packets.size()) + " metadata packets are read");
    for (element e : packets) {
      // Tested before each push, so at most kMaxPackets entries are stored; a reference to a later
      // packet is then reported by metadataOf as not existing.
      if (doc_.metadata.size() == kMaxPackets) break;
      object packet;
      // A packet that is not an object still takes a place as an empty entry. Skipping it would
      // shift the packets behind it and tie objects to the wrong metadata.
      doc_.metadata.push_back(
          e.get_object().get(packet) == simdjson::SUCCESS ? readXmpPacket(packet) : Metadata{});
    }
    // Comes after the loop because metadataOf checks the packet number against the packets already
    // stored.
    if (auto asset = top.getObject("asset"))
      doc_.assetMetadata = metadataOf(Reader(*asset, "asset"));
  }

  // The packet an object refers to, or -1.
  int metadataOf(const Reader& r) {
    // extension() and optUint() throw on a mistyped value. Catching that here turns it into a
    // warning, so a node or material is not refused over its metadata.
    try {
      auto ext = r.extension("KHR_xmp_json_ld");
      if (!ext) return -1;
      const auto packet = ext->optUint("packet");
      // The cast to int cannot overflow, since parseMetadata stores no more than 4096 packets.
      if (packet && *packet < doc_.metadata.size()) return static_cast<int>(*packet);
      log::warning(r.what() + ": its KHR_xmp_json_ld packet does not exist (packets: " +
                   str(doc_.metadata.size()) + "); its metadata is left out");
    } catch (const GltfError& e) {
      log::warning(std::string(e.what()) + "; its metadata is left out");
    }
    return -1;
  }

  // Finds each buffer's bytes in one of three places: the BIN chunk, a data: URI, or an external
  // file read through the resolver. A buffer with none of them stays in the list with `available`
  // false, and buffers with too few bytes refuse the file.
  void parseBuffers() {
    forEachObject(root_, "buffers", "Buffer", [&](const Reader& r, std::size_t i) {
      Buffer b;
      b.byteLength = r.requiredUint("byteLength");
      std::string uri = r.string("uri");
      // Either meshopt extension can mark a buffer as a fallback, one that is expected to carry no
      // bytes. The flag only silences the warning below.
      bool fallback = false;
      for (const char* name : {"KHR_meshopt_compression", "EXT_meshopt_compression"})
        if (auto ext = r.extension(name)) fallback = fallback || ext->boolean("fallback", false);
      if (uri.empty()) {
        // Only the first buffer, and only without a URI, may stand for the BIN chunk.
        if (i == 0 && bin_) {
          // The chunk may be longer than the buffer because of padding: a byteLength of 13 in a
          // 16-byte chunk gives a 13-byte view. The other way round would read past the chunk.
          if (b.byteLength > bin_->size()) {
            r.fail("byteLength " + str(b.byteLength) + " exceeds the BIN chunk (" +
                   str(bin_->size()) + " bytes)");
          }
          b.data = bin_->first(static_cast<std::size_t>(b.byteLength));
          b.available = true;
        } else if (!fallback) {
          log::warning(r.what() + " has no data; what needs it is left out");
        }
      } else if (uri.rfind("data:", 0) == 0) {
        auto decoded = decodeDataUri(uri);
        if (!decoded) r.fail("data URI cannot be decoded");
        if (decoded->size() < b.byteLength) {
          r.fail("data URI holds " + str(decoded->size()) + " bytes, byteLength is " +
                 str(b.byteLength));
        }
        // The bytes must move into `owned` before `data` is made, so that the span points at
        // memory the buffer itself holds.
        b.owned = std::move(*decoded);
        b.data =
            std::span<const std::uint8_t>(b.owned.data(), static_cast<std::size_t>(b.byteLength));
        b.available = true;
      } else if (auto file = readExternalFile(resources_, uri, r.what(), true)) {
        // Reached only when the file was read. When readExternalFile gives nothing, the buffer
        // stays unavailable and the import goes on, but a file that is too short is refused.
        if (file->size() < b.byteLength)
          r.fail(uri + " holds " + str(file->size()) + " bytes, byteLength is " +
                 str(b.byteLength));
        b.owned = std::move(*file);
        b.data =
            std::span<const std::uint8_t>(b.owned.data(), static_cast<std::size_t>(b.byteLength));
        b.available = true;
      }
      // Pushed in every case that did not throw, also without bytes, because buffer views refer to
      // buffers by position.
      doc_.buffers.push_back(std::move(b));
    });
    // `data` of a data: URI buffer points into `owned`, which moving a vector keeps in place.
  }

  // Checks each view against the declared byteLength of its buffer, not against loaded bytes, so a
  // view into an unavailable buffer still parses. A meshopt view carries two descriptions: where
  // the compressed bytes lie and how large the decoded data is.
  void parseBufferViews() {
    forEachObject(root_, "bufferViews", "Buffer view", [&](const Reader& r, std::size_t) {
      BufferView v;
      v.buffer = r.index("buffer", doc_.buffers.size(), "buffers");
      v.byteOffset = r.uint("byteOffset", 0);
      v.byteLength = r.requiredUint("byteLength");
      std::uint64_t stride = r.uint("byteStride", 0);
      // 0 means the stride was not given and the data is tightly packed, so it is let through
      // before the range test.
      if (stride != 0 && (stride < 4 || stride > 252))
        r.fail("byteStride " + str(stride) + " is out of range");
      v.byteStride = static_cast<std::uint32_t>(stride);
      const Buffer& buffer = doc_.buffers[v.buffer];
      // The ratified extension, or its older vendor form (no colour filter there).
      std::optional<Reader> ext = r.extension("KHR_meshopt_compression");
      const bool ratified = ext.has_value();
      // The older form is looked at only when the ratified one is absent, so a view carrying both
      // is read by the ratified rules.
      if (!ext) ext = r.extension("EXT_meshopt_compression");
      if (ext) {
        const std::string name = ratified ? "KHR_meshopt_compression" : "EXT_meshopt_compression";
        MeshoptCompression m;
        m.buffer = ext->index("buffer", doc_.buffers.size(), "buffers");
        m.byteOffset = ext->uint("byteOffset", 0);
        m.byteLength = ext->requiredUint("byteLength");
        std::uint64_t mstride = ext->requiredUint("byteStride");
        std::uint64_t count = ext->requiredUint("count");
        std::string mode = ext->string("mode");
        std::string filter = ext->string("filter");
        if (mode == "ATTRIBUTES")
          m.mode = MeshoptCompression::Mode::Attributes;
        else if (mode == "TRIANGLES")
          m.mode = MeshoptCompression::Mode::Triangles;
        else if (mode == "INDICES")
          m.mode = MeshoptCompression::Mode::Indices;
        else
          r.fail(name + " mode \"" + mode + "\" is not known");
        // A missing filter reads as an empty string and means none. A missing mode has no such
        // default and was refused above.
        if (filter.empty() || filter == "NONE")
          m.filter = MeshoptCompression::Filter::None;
        else if (filter == "OCTAHEDRAL")
          m.filter = MeshoptCompression::Filter::Octahedral;
        else if (filter == "QUATERNION")
          m.filter = MeshoptCompression::Filter::Quaternion;
        else if (filter == "EXPONENTIAL")
          m.filter = MeshoptCompression::Filter::Exponential;
        else if (filter == "COLOR" && ratified)
          m.filter = MeshoptCompression::Filter::Color;
        else
          r.fail(name + " filter \"" + filter + "\" is not known");
        // Attribute data needs a stride that is a multiple of 4 and at most 256; triangle and
        // index data are plain indices of 2 or 4 bytes. A stride of 12 is thus fine for attributes
        // and refused for indices.
        const bool attributes = m.mode == MeshoptCompression::Mode::Attributes;
        if (mstride == 0 || mstride > 256 || (!attributes && mstride != 2 && mstride != 4) ||
            (attributes && mstride % 4 != 0)) {
          r.fail(name + " byteStride " + str(mstride) + " is not valid");
        }
        // The decoded size must be exactly the view's: 100 elements of 12 bytes need a byteLength
        // of 1200. With count below 2^32 and stride at most 256, the product cannot overflow 64
        // bits; the count test comes first for that reason.
        if (count > 0xFFFFFFFFu || count * mstride != v.byteLength) {
          r.fail(name + " count x byteStride does not match byteLength " + str(v.byteLength));
        }
        m.byteStride = static_cast<std::uint32_t>(mstride);
        m.count = static_cast<std::uint32_t>(count);
        const Buffer& source = doc_.buffers[m.buffer];
        // The offset is tested first, so the subtraction after it cannot wrap below zero. The sum
        // of two numbers taken from the file could wrap.
        if (m.byteOffset > source.byteLength || m.byteLength > source.byteLength - m.byteOffset) {
          r.fail("compressed range exceeds buffer " + str(m.buffer) + " (" +
                 str(source.byteLength) + " bytes)");
        }
        // A compressed view is bounded by the checks above, on its compressed range and its
        // decoded size. The branch below is for views read as they are.
        v.meshopt = m;
      } else if (v.byteOffset > buffer.byteLength ||
                 v.byteLength > buffer.byteLength - v.byteOffset) {
        r.fail("range " + str(v.byteOffset) + " + " + str(v.byteLength) + " exceeds buffer " +
               str(v.buffer) + " (" + str(buffer.byteLength) + " bytes)");
      }
      doc_.bufferViews.push_back(v);
    });
  }

  static std::optional<AccessorType> accessorType(std::string_view s) {
    if (s == "SCALAR") return AccessorType::Scalar;
    if (s == "VEC2") return AccessorType::Vec2;
    if (s == "VEC3") return AccessorType::Vec3;
    if (s == "VEC4") return AccessorType::Vec4;
    if (s == "MAT2") return AccessorType::Mat2;
    if (s == "MAT3") return AccessorType::Mat3;
    if (s == "MAT4") return AccessorType::Mat4;
    return std::nullopt;
  }

  // The listed numbers are exactly the values of ComponentType, which makes the cast valid. 5124
  // is not among them and gives nullopt like any other number.
  static std::optional<ComponentType> componentType(std::uint64_t v) {
    switch (v) {
      case 5120:
      case 5121:
      case 5122:
      case 5123:
      case 5125:
      case 5126:
        return static_cast<ComponentType>(v);
      default:
        return std::nullopt;
    }
  }

  void checkViewRange(const Reader& r, std::uint32_t view, std::uint64_t offset,
                      std::uint64_t stride, std::uint64_t count, std::uint64_t element,
                      const std::string& prefix) {
    // An empty range reads nothing and passes whatever its offset; going on would make count - 1
    // wrap.
    if (count == 0) return;
    const BufferView& v = doc_.bufferViews[view];
    // At most 2^32 x 2^8: no overflow in 64 bits.
    const std::uint64_t end = stride * (count - 1) + element;
    if (offset > v.byteLength || end > v.byteLength - offset) {
      // An empty prefix means the accessor's main data; the sparse parts pass a prefix that names
      // which of them is at fault.
      if (prefix.empty())
        throw GltfError(r.what() + " reads past the end of buffer view " + str(view));
      r.fail(prefix + "read past the end of buffer view " + str(view));
    }
  }

  // Makes sure that the range an accessor describes lies within its buffer view, for its main data
  // and for both sparse parts. Views are checked against their own byteLength, which for a meshopt
  // view is the decoded size.
  void parseAccessors() {
    forEachObject(root_, "accessors", "Accessor", [&](const Reader& r, std::size_t) {
      Accessor a;
      a.bufferView = r.optIndex("bufferView", doc_.bufferViews.size(), "buffer views");
      a.byteOffset = r.uint("byteOffset", 0);
      auto ct = componentType(r.requiredUint("componentType"));
      if (!ct) r.fail("componentType " + str(r.requiredUint("componentType")) + " is not valid");
      a.componentType = *ct;
      a.normalized = r.boolean("normalized", false);
      if (a.normalized && (a.componentType == ComponentType::Float ||
                           a.componentType == ComponentType::UnsignedInt)) {
        r.fail("normalized is set for a float or 32-bit integer component type");
      }
      std::uint64_t count = r.requiredUint("count");
      // The limit of 2^30 also makes the cast to 32 bits below lossless.
      if (count > kMaxAccessorCount) r.fail("count " + str(count) + " is too large");
      a.count = static_cast<std::uint32_t>(count);
      auto type = accessorType(r.string("type"));
      if (!type) r.fail("type \"" + r.string("type") + "\" is not valid");
      a.type = *type;
      // At most 16 numbers, the components of a MAT4. The length is not compared with the
      // accessor's own type here.
      a.min = r.numbers("min", 16);
      a.max = r.numbers("max", 16);
      const std::uint32_t element = elementSize(a.type, a.componentType);
      if (a.bufferView) {
        const BufferView& v = doc_.bufferViews[*a.bufferView];
        // A view without a stride is tightly packed, so the step is the element's own size, matrix
        // column padding included. A given stride smaller than one element would make elements
        // overlap and is refused.
        std::uint32_t stride = v.byteStride ? v.byteStride : element;
        if (v.byteStride && v.byteStride < element) {
          r.fail("byteStride " + str(v.byteStride) + " of buffer view " + str(*a.bufferView) +
                 " is smaller than one element (" + str(element) + " bytes)");
        }
        checkViewRange(r, *a.bufferView, a.byteOffset, stride, a.count, element, "");
      } else if (a.byteOffset != 0) {
        r.fail("byteOffset without a buffer view");
      }
      // Sparse data replaces single elements on top of the view, or on top of zeros when there is
      // no view. Both of its parts must be present, even with a count of 0.
      if (auto sparse = r.getObject("sparse")) {
        Reader s(*sparse, r.what());
        SparseAccessor sp;
        std::uint64_t scount = s.requiredUint("count");
        if (scount > a.count)
          s.fail("sparse count " + str(scount) + " exceeds count " + str(a.count));
        sp.count = static_cast<std::uint32_t>(scount);
        auto indices = s.getObject("indices");
        auto values = s.getObject("values");
        if (!indices || !values) s.fail("sparse indices or values are missing");
        Reader ri(*indices, r.what());
        Reader rv(*values, r.what());
        sp.indicesView = ri.index("bufferView", doc_.bufferViews.size(), "buffer views");
        sp.indicesOffset = ri.uint("byteOffset", 0);
        auto ict = componentType(ri.requiredUint("componentType"));
        // Stricter than for the accessor itself: positions to replace must be an unsigned type, so
        // signed and float component types are refused.
        if (!ict || (*ict != ComponentType::UnsignedByte && *ict != ComponentType::UnsignedShort &&
                     *ict != ComponentType::UnsignedInt)) {
          r.fail("sparse indices componentType is not valid");
        }
        sp.indicesType = *ict;
        sp.valuesView = rv.index("bufferView", doc_.bufferViews.size(), "buffer views");
        sp.valuesOffset = rv.uint("byteOffset", 0);
        const std::uint32_t isize = componentSize(sp.indicesType);
        // Both sparse parts are taken as tightly packed: the stride passed is the element size,
        // not the view's byteStride. The values use the accessor's own element size.
        checkViewRange(r, sp.indicesView, sp.indicesOffset, isize, sp.count, isize,
                       "sparse indices ");
        checkViewRange(r, sp.valuesView, sp.valuesOffset, element, sp.count, element,
                       "sparse values ");
        a.sparse = sp;
      }
      doc_.accessors.push_back(std::move(a));
    });
  }

  // Maps each attribute name to a checked accessor index, for primitives, morph targets and
  // instancing alike. Names are kept as written, in file order, and unknown ones are not refused.
  Attributes attributes(const Reader& r, object o) {
    Attributes out;
    for (auto field : o) {
      std::string key(field.key);
      out.emplace_back(
          key, r.checkIndex(r.toUint(field.value, key), key, doc_.accessors.size(), "accessors"));
    }
    return out;
  }

  // Reads each mesh with its primitives; the data behind the accessors is not looked at here.
  // Missing primitives or attributes refuse the file, while faults in the variant mappings are
  // only recorded.
  void parseMeshes() {
    forEachObject(root_, "meshes", "Mesh", [&](const Reader& r, std::size_t) {
      Mesh m;
      m.name = r.string("name");
      for (double w : r.numbers("weights", kMaxMorphTargets))
        m.weights.push_back(static_cast<float>(w));
      auto primitives = r.getArray("primitives");
      if (!primitives) r.fail("primitives are missing");
      std::size_t p = 0;
      for (element e : *primitives) {
        object o;
        // `o` is still empty here: this Reader only lends its name to the failure on the next line
        // and is replaced once `o` has been read.
        Reader pr(o, r.what() + " primitive " + str(p));
        if (e.get_object().get(o) != simdjson::SUCCESS) pr.fail("not an object");
        pr = Reader(o, pr.what());
        Primitive prim;
        auto attrs = pr.getObject("attributes");
        if (!attrs) pr.fail("attributes are missing");
        prim.attributes = attributes(pr, *attrs);
        prim.indices = pr.optIndex("indices", doc_.accessors.size(), "accessors");
        // Checked against the size counted in the constructor, because the materials themselves
        // are read much later.
        prim.material = pr.optIndex("material", counts_.materials, "materials");
        // A missing mode means 4, triangles. The cast below takes the glTF number as it is, so
        // PrimitiveMode has to keep the same numbering from 0 to 6.
        std::uint64_t mode = pr.uint("mode", 4);
        if (mode > 6) pr.fail("mode " + str(mode) + " is not valid");
        prim.mode = static_cast<PrimitiveMode>(mode);
        if (auto targets = pr.getArray("targets")) {
          if (targets->size() > kMaxMorphTargets) pr.fail("has too many morph targets");
          for (element t : *targets) {
            object to;
            if (t.get_object().get(to) != simdjson::SUCCESS)
              pr.fail("morph target is not an object");
            prim.targets.push_back(attributes(pr, to));
          }
        }
        if (auto draco = pr.extension("KHR_draco_mesh_compression")) {
          DracoCompression d;
          d.bufferView = draco->index("bufferView", doc_.bufferViews.size(), "buffer views");
          auto dattrs = draco->getObject("attributes");
          if (!dattrs) pr.fail("KHR_draco_mesh_compression attributes are missing");
          for (auto field : *dattrs) {
            // The number is an id inside the Draco data and not an accessor index, so it cannot be
            // checked against the document; it only has to fit 32 bits.
            std::uint64_t id = pr.toUint(field.value, field.key);
            if (id > 0xFFFFFFFFu) pr.fail("Draco attribute id is out of range");
            d.attributes.emplace_back(std::string(field.key), static_cast<std::uint32_t>(id));
          }
          prim.draco = std::move(d);
        }
        // Passes the raw element and not extension(), which would throw when the variants entry is
        // not an object. parseVariantMappings records that as a fault instead.
        if (auto e = pr.get("extensions")) parseVariantMappings(*e, pr.what(), prim);
        m.primitives.push_back(std::move(prim));
        ++p;
      }
      doc_.meshes.push_back(std::move(m));
    });
  }

  // Meshes and lights are already in the Document at this point; skins, cameras and the nodes
  // themselves are checked against the sizes counted beforehand.
  void parseNodes() {
    forEachObject(root_, "nodes", "Node", [&](const Reader& r, std::size_t) {
      Node n;
      n.name = r.string("name");
      n.mesh = r.optIndex("mesh", doc_.meshes.size(), "meshes");
      n.skin = r.optIndex("skin", counts_.skins, "skins");
      n.camera = r.optIndex("camera", counts_.cameras, "cameras");
      // A child may come later in the file than its parent, so the bound is the full node count
      // and not the nodes read so far.
      n.children = indexList(r, "children", counts_.nodes, "nodes");
      for (double w : r.numbers("weights", kMaxMorphTargets))
        n.weights.push_back(static_cast<float>(w));
      // A matrix wins: translation, rotation and scale are not read when one is present.
      if (r.get("matrix")) {
        glm::mat4 m;
        // `m` starts without values, which is fine because the key is known to exist: fixedNumbers
        // either fills all 16 or throws.
        r.fixedNumbers<16>("matrix", &m[0][0]);  // column-major in both
        n.transform.matrix = m;
      } else {
        r.fixedNumbers<3>("translation", &n.transform.translation.x);
        // glTF stores a rotation as x, y, z, w, while the glm::quat constructor takes w first. The
        // default 0, 0, 0, 1 therefore becomes quat(1, 0, 0, 0), no rotation.
        float q[4] = {0, 0, 0, 1};
        r.fixedNumbers<4>("rotation", q);
        n.transform.rotation = glm::quat(q[3], q[0], q[1], q[2]);
        r.fixedNumbers<3>("scale", &n.transform.scale.x);
      }
      if (auto light = r.extension("KHR_lights_punctual")) {
        n.light = light->index("light", doc_.lights.size(), "lights");
      }
      n.metadata = metadataOf(r);
      if (auto visibility = r.extension("KHR_node_visibility"))
        n.visible = visibility->boolean("visible", true);
      if (auto inst = r.extension("EXT_mesh_gpu_instancing")) {
        if (auto attrs = inst->getObject("attributes")) n.instancing = attributes(r, *attrs);
      }
      doc_.nodes.push_back(std::move(n));
    });
  }

  void parseScenes(const Reader& top) {
    forEachObject(root_, "scenes", "Scene", [&](const Reader& r, std::size_t) {
      SceneDef s;
      s.name = r.string("name");
      s.nodes = indexList(r, "nodes", doc_.nodes.size(), "nodes");
      doc_.scenes.push_back(std::move(s));
    });
    // Read after the loop because the default scene's index is checked against the scenes just
    // stored. It stays empty when the file names none.
    doc_.scene = top.optIndex("scene", doc_.scenes.size(), "scenes");
  }

  // Some faults spoil one skin and others the whole file. Bad or missing joints set `fault`, while
  // a bad skeleton index or an unfit inverse bind matrix accessor throws.
  void parseSkins() {
    forEachObject(root_, "skins", "Skin", [&](const Reader& r, std::size_t) {
      SkinDef s;
      s.name = r.string("name");
      s.inverseBindMatrices = r.optIndex("inverseBindMatrices", doc_.accessors.size(), "accessors");
      s.skeleton = r.optIndex("skeleton", doc_.nodes.size(), "nodes");
      // A joint that does not exist breaks this skin only; the importer leaves it out.
      if (auto joints = r.getArray("joints")) {
        for (element e : *joints) {
          const std::uint64_t joint = r.toUint(e, "joints");
          if (joint >= doc_.nodes.size()) {
            s.fault =
                "joints " + str(joint) + " does not exist (nodes: " + str(doc_.nodes.size()) + ")";
            // The first bad joint ends the list. With 10 nodes, joints 3, 12, 4 leave only 3 in
            // the list and a fault that names 12.
            break;
          }
          s.joints.push_back(static_cast<std::uint32_t>(joint));
        }
      }
      if (s.joints.empty() && s.fault.empty()) s.fault = "joints are missing";
      // Skipped for a skin that already has a fault, since its joint list may be cut short and the
      // skin is not used anyway.
      if (s.inverseBindMatrices && s.fault.empty()) {
        const Accessor& a = doc_.accessors[*s.inverseBindMatrices];
        if (a.type != AccessorType::Mat4 || a.componentType != ComponentType::Float) {
          r.fail("inverseBindMatrices accessor " + str(*s.inverseBindMatrices) +
                 " is not float MAT4");
        }
        // One matrix per joint is the minimum; an accessor with more of them is accepted.
        if (a.count < s.joints.size()) {
          r.fail("inverseBindMatrices accessor " + str(*s.inverseBindMatrices) + " has " +
                 str(a.count) + " matrices for " + str(s.joints.size()) + " joints");
        }
      }
      doc_.skins.push_back(std::move(s));
    });
  }

  // Reads the samplers of an animation before its channels, whatever their order in the JSON,
  // because a channel's sampler index is checked against them. A bad sampler refuses the file,
  // whereas a target that does not exist is kept on its channel as a fault.
  void parseAnimations() {
    forEachObject(root_, "animations", "Animation", [&](const Reader& r, std::size_t) {
      AnimationDef a;
      a.name = r.string("name");
      if (auto samplers = r.getArray("samplers")) {
        std::size_t i = 0;
        for (element e : *samplers) {
          object o;
          if (e.get_object().get(o) != simdjson::SUCCESS) r.fail("sampler is not an object");
          Reader s(o, r.what() + " sampler " + str(i++));
          AnimationSamplerDef d;
          d.input = s.index("input", doc_.accessors.size(), "accessors");
          d.output = s.index("output", doc_.accessors.size(), "accessors");
          std::string interp = s.string("interpolation");
          if (interp.empty() || interp == "LINEAR")
            d.interpolation = Interpolation::Linear;
          else if (interp == "STEP")
            d.interpolation = Interpolation::Step;
          else if (interp == "CUBICSPLINE")
            d.interpolation = Interpolation::CubicSpline;
          else
            s.fail("interpolation \"" + interp + "\" is not valid");
          a.samplers.push_back(d);
        }
      }
      if (auto channels = r.getArray("channels")) {
        std::size_t i = 0;
        for (element e : *channels) {
          object o;
          if (e.get_object().get(o) != simdjson::SUCCESS) r.fail("channel is not an object");
          Reader c(o, r.what() + " channel " + str(i++));
          AnimationChannelDef d;
          d.sampler = c.index("sampler", a.samplers.size(), "samplers");
          auto target = c.getObject("target");
          if (!target) {
            d.fault = "target is missing";
            // The channel is kept with its fault and not dropped, so that the reason can still be
            // told later.
            a.channels.push_back(d);
            continue;
          }
          Reader t(*target, c.what());
          // Only a node that is named but does not exist is a fault. A target without a node
          // leaves `node` empty without one, which is how a KHR_animation_pointer channel can
          // look.
          if (auto node = t.optUint("node"); node && *node >= doc_.nodes.size()) {
            d.fault = "target node " + str(*node) +
                      " does not exist (nodes: " + str(doc_.nodes.size()) + ")";
          } else {
            d.node = node ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*node))
                          : std::nullopt;
          }
          std::string path = t.string("path");
          // The name is kept even when it matches none of the paths below; `path` then stays empty
          // and the channel gets no fault for it.
          d.pathName = path;
          if (path == "translation")
            d.path = AnimationPath::Translation;
          else if (path == "rotation")
            d.path = AnimationPath::Rotation;
          else if (path == "scale")
            d.path = AnimationPath::Scale;
          else if (path == "weights")
            d.path = AnimationPath::Weights;
          else if (path == "pointer") {
            d.path = AnimationPath::Property;
            // A broken pointer leaves out its channel only.
            std::string pointer;
            try {
              // A mistyped extension or pointer throws inside here. The empty catch leaves
              // `pointer` empty, and the test below turns that into the channel's fault.
              if (auto ext = t.extension("KHR_animation_pointer")) pointer = ext->string("pointer");
            } catch (const GltfError&) {
            }
            if (pointer.empty())
              d.fault = "path \"pointer\" without a KHR_animation_pointer pointer";
            else
              d.pointer = std::move(pointer);
          }
          a.channels.push_back(d);
        }
      }
      doc_.animations.push_back(std::move(a));
    });
  }

  void parseSamplers() {
    forEachObject(root_, "samplers", "Sampler", [&](const Reader& r, std::size_t) {
      Sampler s;
      s.name = r.string("name");
      auto filter = [&](std::string_view key, bool min) {
        std::uint64_t v = r.uint(key, 0);
        // 0 stands for a filter the file does not give. The mipmap filters 9984 to 9987 make sense
        // only for minification, so magFilter refuses them.
        bool ok = v == 0 || v == 9728 || v == 9729 || (min && v >= 9984 && v <= 9987);
        if (!ok) r.fail(std::string(key) + " " + str(v) + " is not valid");
        return static_cast<Filter>(v);
      };
      auto wrap = [&](std::string_view key) {
        // 10497, repeat, is the glTF default when the key is absent; unlike the filters there is
        // no "not given" value here.
        std::uint64_t v = r.uint(key, 10497);
        if (v != 10497 && v != 33071 && v != 33648)
          r.fail(std::string(key) + " " + str(v) + " is not valid");
        return static_cast<Wrap>(v);
      };
      s.magFilter = filter("magFilter", false);
      s.minFilter = filter("minFilter", true);
      s.wrapS = wrap("wrapS");
      s.wrapT = wrap("wrapT");
      doc_.samplers.push_back(std::move(s));
    });
  }

  // Only records where each image is: a URI or a checked buffer view. Nothing is loaded or decoded
  // in this step.
  void parseImages() {
    forEachObject(root_, "images", "Image", [&](const Reader& r, std::size_t) {
      ImageDef i;
      i.name = r.string("name");
      i.mimeType = r.string("mimeType");
      i.uri = r.string("uri");
      i.bufferView = r.optIndex("bufferView", doc_.bufferViews.size(), "buffer views");
      doc_.images.push_back(std::move(i));
    });
  }

  // Settles on one image per texture. A WebP image comes first, then the plain source, and a Basis
  // or DDS image is used only when neither is given. With source 0 and WebP source 3, the result
  // is source 3 and fallback 0.
  void parseTextures() {
    forEachObject(root_, "textures", "Texture", [&](const Reader& r, std::size_t) {
      TextureDef t;
      t.name = r.string("name");
      t.sampler = r.optIndex("sampler", doc_.samplers.size(), "samplers");
      t.source = r.optIndex("source", doc_.images.size(), "images");
      // WebP is decoded, so it wins over the fallback image; the fallback stays for when the
      // WebP image cannot be decoded.
      if (auto webp = r.extension("EXT_texture_webp")) {
        if (auto source = webp->optIndex("source", doc_.images.size(), "images")) {
          t.fallback = t.source;
          t.source = source;
        }
      }
      for (const char* ext : {"KHR_texture_basisu", "MSFT_texture_dds"}) {
        if (auto e = r.extension(ext)) {
          // Does not replace a source found above, so a texture offering both a plain image and a
          // KTX2 one uses the plain one.
          if (!t.source) t.source = e->optIndex("source", doc_.images.size(), "images");
        }
      }
      doc_.textures.push_back(std::move(t));
    });
  }

  // Reads one texture slot of a material or of one of its extensions. An absent key gives a
  // default TextureRef, so callers can assign the result without a test; a present one must have a
  // valid index.
  TextureRef textureRef(const Reader& r, std::string_view key) {
    TextureRef ref;
    auto o = r.getObject(key);
    if (!o) return ref;
    Reader t(*o, r.what() + " " + std::string(key));
    ref.texture = static_cast<int>(t.index("index", doc_.textures.size(), "textures"));
    std::uint64_t texCoord = t.uint("texCoord", 0);
    if (texCoord > 7) t.fail("texCoord " + str(texCoord) + " is out of range");
    ref.texCoord = static_cast<std::uint32_t>(texCoord);
    // The normal map calls its factor "scale" and the occlusion map "strength". One field holds
    // either, and 1 is used when the slot has neither.
    ref.scale = t.number("scale", t.number("strength", 1.0f));
    if (auto tt = t.extension("KHR_texture_transform")) {
      TextureTransform x;
      tt->fixedNumbers<2>("offset", &x.offset.x);
      x.rotation = tt->number("rotation", 0.0f);
      tt->fixedNumbers<2>("scale", &x.scale.x);
      // The transform may name its own texture coordinate set. It is kept apart from ref.texCoord
      // and stays unset when not given.
      if (auto tc = tt->optUint("texCoord")) {
        if (*tc > 7) t.fail("texCoord " + str(*tc) + " is out of range");
        x.texCoord = static_cast<std::uint32_t>(*tc);
      }
      ref.transform = x;
    }
    return ref;
  }

  // Reads the core metallic-roughness material first and the extension layers after it. Factors
  // read with fixedNumbers keep the defaults of Material when the file leaves them out.
  void parseMaterials() {
    forEachObject(root_, "materials", "Material", [&](const Reader& r, std::size_t) {
      Material m;
      m.name = r.string("name");
      m.metadata = metadataOf(r);
      if (auto pbr = r.getObject("pbrMetallicRoughness")) {
        Reader p(*pbr, r.what());
        p.fixedNumbers<4>("baseColorFactor", &m.baseColorFactor.x);
        m.baseColorTexture = textureRef(p, "baseColorTexture");
        m.metallicFactor = p.number("metallicFactor", 1.0f);
        m.roughnessFactor = p.number("roughnessFactor", 1.0f);
        m.metallicRoughnessTexture = textureRef(p, "metallicRoughnessTexture");
      }
      m.normalTexture = textureRef(r, "normalTexture");
      m.occlusionTexture = textureRef(r, "occlusionTexture");
      m.emissiveTexture = textureRef(r, "emissiveTexture");
      r.fixedNumbers<3>("emissiveFactor", &m.emissiveFactor.x);
      std::string alpha = r.string("alphaMode");
      if (alpha.empty() || alpha == "OPAQUE")
        m.alphaMode = AlphaMode::Opaque;
      else if (alpha == "MASK")
        m.alphaMode = AlphaMode::Mask;
      else if (alpha == "BLEND")
        m.alphaMode = AlphaMode::Blend;
      else
        r.fail("alphaMode \"" + alpha + "\" is not valid");
      m.alphaCutoff = r.number("alphaCutoff", 0.5f);
      m.doubleSided = r.boolean("doubleSided", false);
      if (auto e = r.extension("KHR_materials_emissive_strength"))
        m.emissiveStrength = e->number("emissiveStrength", 1.0f);
      // The presence of the extension is the whole setting; nothing inside it is read.
      if (r.extension("KHR_materials_unlit")) m.unlit = true;
      // Must stay behind the core values: the specular-glossiness layer overwrites the base colour
      // and clears the metallic-roughness texture set above.
      parseMaterialLayers(r, m);
      doc_.materials.push_back(std::move(m));
    });
  }

  // The KHR_materials_* layers. Values outside what an extension allows are brought to its
  // nearest valid one (a factor above 1 draws as 1), so that no layer can add light.
  void parseMaterialLayers(const Reader& r, Material& m) {
    // `unit` holds a factor between 0 and 1, while `colour` only lifts negative components to 0. A
    // specular colour of 2 therefore stays 2, which the specular extension permits.
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    auto colour = [](glm::vec3 c) { return glm::max(c, glm::vec3(0.0f)); };
    if (auto e = r.extension("KHR_materials_ior")) {
      const float ior = e->number("ior", 1.5f);
      // Zero is the extension's own mode of a Fresnel term of one; other values below one have
      // no meaning and draw as the vacuum's.
      m.ior = ior == 0.0f ? 0.0f : std::max(ior, 1.0f);
    }
    if (auto e = r.extension("KHR_materials_specular")) {
      Material::Specular x;
      x.factor = unit(e->number("specularFactor", 1.0f));
      x.texture = textureRef(*e, "specularTexture");
      // The default already in `x` survives when the key is absent; the clamp after it then works
      // on that default. The other colour factors below follow the same pattern.
      e->fixedNumbers<3>("specularColorFactor", &x.colorFactor.x);
      x.colorFactor = colour(x.colorFactor);
      x.colorTexture = textureRef(*e, "specularColorTexture");
      m.specular = x;
    }
    if (auto e = r.extension("KHR_materials_clearcoat")) {
      Material::Clearcoat x;
      x.factor = unit(e->number("clearcoatFactor", 0.0f));
      x.texture = textureRef(*e, "clearcoatTexture");
      x.roughnessFactor = unit(e->number("clearcoatRoughnessFactor", 0.0f));
      x.roughnessTexture = textureRef(*e, "clearcoatRoughnessTexture");
      x.normalTexture = textureRef(*e, "clearcoatNormalTexture");
      m.clearcoat = x;
    }
    if (auto e = r.extension("KHR_materials_sheen")) {
      Material::Sheen x;
      e->fixedNumbers<3>("sheenColorFactor", &x.colorFactor.x);
      x.colorFactor = glm::clamp(x.colorFactor, glm::vec3(0.0f), glm::vec3(1.0f));
      x.colorTexture = textureRef(*e, "sheenColorTexture");
      x.roughnessFactor = unit(e->number("sheenRoughnessFactor", 0.0f));
      x.roughnessTexture = textureRef(*e, "sheenRoughnessTexture");
      m.sheen = x;
    }
    if (auto e = r.extension("KHR_materials_transmission")) {
      Material::Transmission x;
      x.factor = unit(e->number("transmissionFactor", 0.0f));
      x.texture = textureRef(*e, "transmissionTexture");
      m.transmission = x;
    }
    if (auto e = r.extension("KHR_materials_volume")) {
      Material::Volume x;
      x.thicknessFactor = std::max(e->number("thicknessFactor", 0.0f), 0.0f);
      x.thicknessTexture = textureRef(*e, "thicknessTexture");
      const float distance = e->number("attenuationDistance", 0.0f);
      if (distance > 0.0f) x.attenuationDistance = distance;  // absent or not positive: none
      e->fixedNumbers<3>("attenuationColor", &x.attenuationColor.x);
      x.attenuationColor = glm::clamp(x.attenuationColor, glm::vec3(0.0f), glm::vec3(1.0f));
      m.volume = x;
    }
    if (auto e = r.extension("KHR_materials_iridescence")) {
      Material::Iridescence x;
      x.factor = unit(e->number("iridescenceFactor", 0.0f));
      x.texture = textureRef(*e, "iridescenceTexture");
      x.ior = std::max(e->number("iridescenceIor", 1.3f), 1.0f);
      // Each limit is only kept from falling below 0. The two are not put in order, so a minimum
      // above the maximum is passed on as the file has it.
      x.thicknessMinimum = std::max(e->number("iridescenceThicknessMinimum", 100.0f), 0.0f);
      x.thicknessMaximum = std::max(e->number("iridescenceThicknessMaximum", 400.0f), 0.0f);
      x.thicknessTexture = textureRef(*e, "iridescenceThicknessTexture");
      m.iridescence = x;
    }
    if (auto e = r.extension("KHR_materials_anisotropy")) {
      Material::Anisotropy x;
      x.strength = unit(e->number("anisotropyStrength", 0.0f));
      // An angle, so it is taken as given: turning further than a full circle is still a valid
      // direction.
      x.rotation = e->number("anisotropyRotation", 0.0f);
      x.texture = textureRef(*e, "anisotropyTexture");
      m.anisotropy = x;
    }
    if (auto e = r.extension("KHR_materials_dispersion"))
      m.dispersion = std::max(e->number("dispersion", 0.0f), 0.0f);
    if (auto e = r.extension("KHR_materials_pbrSpecularGlossiness")) {
      // Drawn with its own model; the diffuse colour takes the base colour's place (which the
      // metallic-roughness fallback of the same material may have set).
      Material::SpecularGlossiness x;
      // Reset before reading, because an absent diffuseFactor means white. Without this, a
      // fallback base colour of 0.5 would remain and darken the material.
      m.baseColorFactor = glm::vec4(1.0f);
      e->fixedNumbers<4>("diffuseFactor", &m.baseColorFactor.x);
      m.baseColorFactor = glm::clamp(m.baseColorFactor, glm::vec4(0.0f), glm::vec4(1.0f));
      // Assigned even when there is no diffuse texture: the empty reference then removes the base
      // colour texture of the fallback, which belongs to the other model.
      m.baseColorTexture = textureRef(*e, "diffuseTexture");
      e->fixedNumbers<3>("specularFactor", &x.specularFactor.x);
      x.specularFactor = glm::clamp(x.specularFactor, glm::vec3(0.0f), glm::vec3(1.0f));
      x.glossinessFactor = unit(e->number("glossinessFactor", 1.0f));
      x.specularGlossinessTexture = textureRef(*e, "specularGlossinessTexture");
      m.metallicRoughnessTexture = {};
      m.specularGlossiness = x;
    }
    if (auto e = r.extension("KHR_materials_diffuse_transmission")) {
      Material::DiffuseTransmission x;
      x.factor = unit(e->number("diffuseTransmissionFactor", 0.0f));
      x.texture = textureRef(*e, "diffuseTransmissionTexture");
      e->fixedNumbers<3>("diffuseTransmissionColorFactor", &x.colorFactor.x);
      x.colorFactor = glm::clamp(x.colorFactor, glm::vec3(0.0f), glm::vec3(1.0f));
      x.colorTexture = textureRef(*e, "diffuseTransmissionColorTexture");
      m.diffuseTransmission = x;
    }
  }

  // The block of values decides the kind of camera more than `type` does. A perspective block is
  // used unless the type says orthographic; otherwise an orthographic block is needed, and a
  // camera with neither usable block refuses the file.
  void parseCameras() {
    forEachObject(root_, "cameras", "Camera", [&](const Reader& r, std::size_t) {
      Camera c;
      c.name = r.string("name");
      std::string type = r.string("type");
      if (auto p = r.getObject("perspective"); p && type != "orthographic") {
        Reader pr(*p, r.what());
        c.perspective = true;
        c.yfov = pr.number("yfov", 0.8f);
        // aspectRatio and zfar may be left out in glTF. They become 0 here, which tells "not
        // given" from a real value.
        c.aspectRatio = pr.number("aspectRatio", 0.0f);
        c.znear = pr.number("znear", 0.1f);
        c.zfar = pr.number("zfar", 0.0f);
      } else if (auto o = r.getObject("orthographic")) {
        Reader orr(*o, r.what());
        c.perspective = false;
        c.xmag = orr.number("xmag", 1.0f);
        c.ymag = orr.number("ymag", 1.0f);
        c.znear = orr.number("znear", 0.0f);
        c.zfar = orr.number("zfar", 100.0f);
      } else {
        r.fail("has neither perspective nor orthographic values");
      }
      doc_.cameras.push_back(std::move(c));
    });
  }

  // The lights sit inside the extension at the top level and not in a top-level array, so
  // forEachObject cannot be used. Nodes check their light index against this list, which has to be
  // complete before parseNodes runs.
  void parseLights(const Reader& top) {
    auto ext = top.extension("KHR_lights_punctual");
    if (!ext) return;
    auto lights = ext->getArray("lights");
    if (!lights) return;
    std::size_t i = 0;
    for (element e : *lights) {
      object o;
      if (e.get_object().get(o) != simdjson::SUCCESS)
        throw GltfError("Light " + str(i) + " is not an object");
      Reader r(o, "Light " + str(i++));
      Light l;
      l.name = r.string("name");
      std::string type = r.string("type");
      if (type == "directional")
        l.type = Light::Type::Directional;
      else if (type == "point")
        l.type = Light::Type::Point;
      else if (type == "spot")
        l.type = Light::Type::Spot;
      else
        r.fail("type \"" + type + "\" is not valid");
      r.fixedNumbers<3>("color", &l.color.x);
      l.intensity = r.number("intensity", 1.0f);
      l.range = r.number("range", 0.0f);
      // Read whenever the block is there, whatever the light's type. The default outer angle is
      // pi/4, or 45 degrees.
      if (auto spot = r.getObject("spot")) {
        Reader s(*spot, r.what());
        l.innerConeAngle = s.number("innerConeAngle", 0.0f);
        l.outerConeAngle = s.number("outerConeAngle", 0.7853982f);
      }
      doc_.lights.push_back(std::move(l));
    }
  }

  // KHR_materials_variants is optional to show: a broken entry leaves out only itself, with a
  // warning, and never refuses the file.
  void variantFault(const std::string& part, const std::string& message) {
    doc_.variantFaults.emplace_back(part, part + ": " + message);
  }

  // The forgiving counterpart of Reader::toUint: a negative, fractional, mistyped or too large
  // number gives nullopt, and the caller records a fault instead of refusing the file.
  static std::optional<std::uint64_t> asIndex(element e) {
    std::int64_t v;
    if (e.get_int64().get(v) != simdjson::SUCCESS || v < 0) return std::nullopt;
    return static_cast<std::uint64_t>(v);
  }

  // Fills variantNames with exactly one name per list entry, because primitives refer to variants
  // by position. Must run before parseMeshes, which sizes its table of mapped variants from these
  // names.
  void parseVariantNames(const Reader& top) {
    auto extensions = top.get("extensions");
    object all, ext;
    element variants;
    if (!extensions || extensions->get_object().get(all) != simdjson::SUCCESS ||
        all.at_key("KHR_materials_variants").get_object().get(ext) != simdjson::SUCCESS)
      return;
    array list;
    if (ext.at_key("variants").get(variants) != simdjson::SUCCESS ||
        variants.get_array().get(list) != simdjson::SUCCESS) {
      variantFault("KHR_materials_variants", "the variants list is missing");
      return;
    }
    std::size_t unnamed = 0;
    for (element v : list) {
      const std::size_t i = doc_.variantNames.size();
      std::string_view name;
      object o;
      if (v.get_object().get(o) != simdjson::SUCCESS ||
          o.at_key("name").get_string().get(name) != simdjson::SUCCESS || name.empty()) {
        // Three nameless variants are reported one by one and the rest are summed up after the
        // loop: 5 of them give 3 messages and then "2 more variants have no name".
        if (unnamed++ < 3)
          variantFault("Variant " + str(i), "has no name; it is shown as Variant " + str(i + 1));
        // The placeholder holds the position, so the variants behind it keep their indices. It
        // counts from 1, so entry 0 is shown as "Variant 1".
        doc_.variantNames.push_back("Variant " + str(i + 1));
        continue;
      }
      doc_.variantNames.emplace_back(name);
    }
    if (unnamed > 3)
      variantFault("KHR_materials_variants", str(unnamed - 3) + " more variants have no name");
  }

  // Flattens the mappings of one primitive into pairs of variant and material. Nothing in it
  // throws for bad content: a bad mapping is skipped whole, and a bad variant inside a good
  // mapping is skipped alone.
  void parseVariantMappings(element extensions, const std::string& what, Primitive& prim) {
    object all;
    element ext;
    if (extensions.get_object().get(all) != simdjson::SUCCESS ||
        all.at_key("KHR_materials_variants").get(ext) != simdjson::SUCCESS)
      return;
    const std::string part = what + " variants";
    array mappings;
    object o;
    if (ext.get_object().get(o) != simdjson::SUCCESS ||
        o.at_key("mappings").get_array().get(mappings) != simdjson::SUCCESS) {
      variantFault(part, "the mappings list is missing");
      return;
    }
    // A few faults are told each; the rest of a primitive's are counted, so that a hostile
    // list cannot flood the log.
    constexpr std::size_t kToldFaults = 3;
    std::size_t faults = 0;
    auto fault = [&](const std::string& entry, const std::string& message) {
      if (faults++ < kToldFaults) variantFault(entry, message);
    };
    // One flag per variant, shared by all mappings of the primitive, so a variant claimed by two
    // different mappings is noticed too. The first claim in file order wins.
    std::vector<bool> mapped(doc_.variantNames.size(), false);
    std::size_t m = 0;
    for (element e : mappings) {
      // Counted up before any test can skip the entry, so the number in a message is the mapping's
      // position in the file.
      const std::string entry = part + " mapping " + str(m++);
      object mapping;
      array variants;
      if (e.get_object().get(mapping) != simdjson::SUCCESS) {
        fault(entry, "is not an object");
        continue;
      }
      element materialValue;
      std::optional<std::uint64_t> material;
      if (mapping.at_key("material").get(materialValue) == simdjson::SUCCESS)
        material = asIndex(materialValue);
      // Both numbers are proven to be in range before they reach variantMaterials, whose users
      // rely on every index being checked.
      if (!material || *material >= counts_.materials) {
        fault(entry, "names no material of the file (materials: " + str(counts_.materials) + ")");
        continue;
      }
      if (mapping.at_key("variants").get_array().get(variants) != simdjson::SUCCESS) {
        fault(entry, "has no variants list");
        continue;
      }
      for (element v : variants) {
        const auto variant = asIndex(v);
        if (!variant || *variant >= mapped.size()) {
          fault(entry,
                "names a variant that does not exist (variants: " + str(mapped.size()) + ")");
          continue;
        }
        if (mapped[*variant]) {
          fault(entry, "maps variant " + str(*variant) + " a second time; the first is kept");
          continue;
        }
        mapped[*variant] = true;
        prim.variantMaterials.push_back({static_cast<int>(*variant), static_cast<int>(*material)});
      }
    }
    // Counts what the lambda kept silent about: with 5 faults, 3 were told and this line adds "2
    // more".
    if (faults > kToldFaults)
      variantFault(part, str(faults - kToldFaults) + " more broken entries are left out");
  }

  // Sizes of the arrays that are referred to before they are read.
  struct Counts {
    std::size_t materials, nodes, skins, cameras;
  };

  object root_;
  // A view of the caller's bytes. Buffer 0 may keep pointing into them after parsing, so they must
  // outlive the returned Document.
  std::optional<std::span<const std::uint8_t>> bin_;
  ResourceResolver* resources_;
  Counts counts_{};
  Document doc_;
};

}  // namespace

// The default branch covers the two 32-bit types, UnsignedInt and Float.
std::uint32_t componentSize(ComponentType type) {
  switch (type) {
    case ComponentType::Byte:
    case ComponentType::UnsignedByte:
      return 1;
    case ComponentType::Short:
    case ComponentType::UnsignedShort:
      return 2;
    default:
      return 4;
  }
}

// The divisor is the largest positive value of the type, so 255 as an unsigned byte becomes 1. The
// lowest signed value goes slightly past the range, -128 / 127 being about -1.008, so a caller
// that needs -1 as the limit has to clamp.
float normalizedDivisor(ComponentType type) {
  switch (type) {
    case ComponentType::Byte:
      return 127.0f;
    case ComponentType::UnsignedByte:
      return 255.0f;
    case ComponentType::Short:
      return 32767.0f;
    case ComponentType::UnsignedShort:
      return 65535.0f;
    default:
      return 1.0f;
  }
}

std::uint32_t componentCount(AccessorType type) {
  // Indexed by the enum value, so the entries must follow the order of AccessorType from Scalar to
  // Mat4. The same holds for the names in accessorTypeName.
  constexpr std::uint32_t counts[] = {1, 2, 3, 4, 4, 9, 16};
  return counts[static_cast<int>(type)];
}

// Gives the bytes from the start of an element to its end, padding included, which is also the
// step between elements of a tightly packed view.
std::uint32_t elementSize(AccessorType type, ComponentType component) {
  const std::uint32_t size = componentSize(component);
  if (type == AccessorType::Mat2 || type == AccessorType::Mat3 || type == AccessorType::Mat4) {
    const std::uint32_t n = type == AccessorType::Mat2 ? 2 : type == AccessorType::Mat3 ? 3 : 4;
    // A MAT3 of bytes has columns of 3 bytes padded to 4, so it takes 3 x 4 = 12 bytes and not 9.
    // With 16-bit components a column of 6 grows to 8, giving 24; float matrices need no padding.
    return n * ((n * size + 3) / 4 * 4);  // every column starts on a 4-byte boundary
  }
  return componentCount(type) * size;
}

const char* accessorTypeName(AccessorType type) {
  constexpr const char* names[] = {"SCALAR", "VEC2", "VEC3", "VEC4", "MAT2", "MAT3", "MAT4"};
  return names[static_cast<int>(type)];
}

// The only way into the parser, and the place where its exceptions end. The simdjson parser is
// local, so what the Document keeps from the JSON has to be copied out before this returns.
Result<Document> parseGltfJson(std::string_view json,
                               std::optional<std::span<const std::uint8_t>> bin,
                               ResourceResolver* resources) {
  simdjson::dom::parser parser;
  element root;
  // The last argument lets simdjson copy the text into a buffer with the padding it needs. The
  // JSON is usually a view into the middle of a file, with no such spare bytes guaranteed behind
  // it.
  if (auto error = parser.parse(json.data(), json.size(), true).get(root)) {
    return Result<Document>::failure(std::string("Invalid glTF JSON: ") +
                                     simdjson::error_message(error));
  }
  object top;
  if (root.get_object().get(top) != simdjson::SUCCESS) {
    return Result<Document>::failure("Invalid glTF JSON: the top level is not an object");
  }
  // Catches GltfError and what derives from it, such as LimitError. Exceptions of other kinds,
  // like a failed allocation, pass through to the caller.
  try {
    return DocumentParser(top, bin, resources).parse();
  } catch (const GltfError& e) {
    return Result<Document>::failure(e.what());
  }
}

}  // namespace ombrix::engine::internal
