/*
 * Imports an STL file, binary or text, as a model with one geometry and one grey material. isAscii
 * picks the form, and the matching reader returns a flat list of corners, three per triangle,
 * after checking the memory budget. importStl then computes a flat normal for each triangle,
 * numbers the corners in order without merging equal ones, and adds a node under the root. The
 * readers report broken input by throwing GltfError, which importStl turns into a failed result.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/ModelLoader.h"
#include "engine/internal/GeometryBuilder.h"
#include "engine/internal/GltfError.h"
#include "engine/internal/MeshModel.h"
#include "platform/Log.h"

namespace ombrix::engine {
namespace {

using internal::GltfError;

constexpr std::size_t kHeaderBytes = 80;
// 12 bytes of normal, 36 of corners and 2 of attribute make 50, with no padding between records.
constexpr std::size_t kTriangleBytes = 50;  // normal, three corners, attribute word
// Bytes each triangle costs once imported: three corners of position and normal, three indices.
constexpr std::uint64_t kBytesPerTriangle = 3 * (2 * sizeof(glm::vec3) + sizeof(std::uint32_t));

struct Triangles {
  std::string solidName;
  std::vector<glm::vec3> corners;  // three per triangle
};

// Copies the bytes because records are not aligned: the first corner of triangle 1 starts at 84 +
// 50 + 12 = 146, which is no multiple of 4.
float readFloat(const std::uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

std::uint32_t readU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// Must run before corners are stored. It charges 84 bytes per triangle, the cost of the finished
// geometry, although the corners reserved here take only 36. Callers pass at most a 32-bit count,
// so the product fits in 64 bits.
void reserve(Triangles& out, std::uint64_t triangles, const ImportOptions& options) {
  if (triangles * kBytesPerTriangle > options.maxGeometryBytes)
    throw GltfError("The STL file's " + std::to_string(triangles) +
                    " triangles need more memory than a model may use");
  out.corners.reserve(static_cast<std::size_t>(triangles * 3));
}

Triangles readBinary(std::span<const std::uint8_t> bytes, const ImportOptions& options) {
  // This test must come first: the subtraction for `room` is unsigned and would wrap on a shorter
  // file.
  if (bytes.size() < kHeaderBytes + 4)
    throw GltfError("The STL file is truncated: it is shorter than its 84-byte header");
  const std::uint64_t count = readU32(bytes.data() + kHeaderBytes);
  // Whole records only: a 184-byte file has room for (184 - 84) / 50 = 2 triangles. Bytes beyond
  // the declared count are ignored.
  const std::uint64_t room = (bytes.size() - kHeaderBytes - 4) / kTriangleBytes;
  if (count > room) {
    throw GltfError("The STL file is truncated: it declares " + std::to_string(count) +
                    " triangles but holds " + std::to_string(room));
  }
  Triangles out;
  reserve(out, count, options);
  for (std::uint64_t t = 0; t < count; ++t) {
    // The final 12 skips the stored normal, which importStl computes anew. The attribute word is
    // passed over because each round works out its start from t.
    const std::uint8_t* p = bytes.data() + kHeaderBytes + 4 + t * kTriangleBytes + 12;
    for (int k = 0; k < 3; ++k, p += 12)
      out.corners.emplace_back(readFloat(p), readFloat(p + 4), readFloat(p + 8));
  }
  return out;
}

// Whitespace-separated words of an ASCII STL, with the line each starts on.
class Words {
 public:
  explicit Words(std::string_view text) : text_(text) {}
  // Returns false at the end of the text and leaves `word` untouched. Words are views into the
  // text, so they are valid only as long as it is. Newlines are counted while skipping towards a
  // word, so line() gives the line of the word last returned.
  bool next(std::string_view& word) {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ >= text_.size()) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    word = text_.substr(start, pos_ - start);
    return true;
  }
  // The rest of the current line (the solid's name).
  std::string_view restOfLine() {
    const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
    std::string_view rest = text_.substr(pos_, end - pos_);
    // Stops in front of the newline, so that the following next() still counts it.
    pos_ = end;
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
      rest.remove_prefix(1);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
      rest.remove_suffix(1);
    return rest;
  }
  std::size_t line() const { return line_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

// Reads word by word and does not depend on line layout, except for solid names. A vertex is
// accepted only in an open facet, and a facet closes only with exactly three, so the corner count
// is a multiple of three on return.
Triangles readAscii(std::string_view text, const ImportOptions& options) {
  Triangles out;
  Words words(text);
  std::string_view w;
  words.next(w);  // "solid"
  out.solidName = std::string(words.restOfLine().substr(0, 256));
  auto fail = [&](const std::string& why) {
    throw GltfError("The ASCII STL file is broken at line " + std::to_string(words.line()) + ": " +
                    why);
  };
  auto number = [&]() {
    std::string_view n;
    if (!words.next(n)) fail("a coordinate is missing");
    float f = 0.0f;
    // from_chars takes no leading '+', which some writers put there.
    if (!n.empty() && n.front() == '+') n.remove_prefix(1);
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), f);
    // The whole word must be used up, so "1.5x" fails, as does a number too large for a float.
    // "nan" and "inf" do parse; importStl rejects them in corners.
    if (ec != std::errc() || end != n.data() + n.size())
      fail("\"" + std::string(n.substr(0, 40)) + "\" is not a number");
    return f;
  };
  std::size_t inFacet = 0;  // corners of the facet being read
  bool facetOpen = false;
  // A generous estimate keeps the budget check ahead of the allocation.
  reserve(out, std::min<std::uint64_t>(text.size() / 64 + 1, 1u << 20), options);
  while (words.next(w)) {
    if (w == "facet") {
      if (facetOpen) fail("a facet starts before the previous one ended");
      facetOpen = true;
      inFacet = 0;
    } else if (w == "normal") {
      // The values are dropped but must still parse, which also moves the reader past them.
      number(), number(), number();  // recomputed from the corners
    } else if (w == "vertex") {
      if (!facetOpen) fail("a vertex lies outside a facet");
      if (++inFacet > 3) fail("a facet has more than three vertices");
      // Separate declarators are evaluated left to right. As arguments of one call, the three
      // reads could happen in another order and swap the axes.
      const float x = number(), y = number(), z = number();
      // Counts the triangle this corner may complete: with 5 corners stored, (5 + 1) / 3 = 2
      // triangles, or 168 bytes, are held against the budget.
      if ((out.corners.size() + 1) / 3 * kBytesPerTriangle > options.maxGeometryBytes)
        throw GltfError("The STL file's triangles need more memory than a model may use");
      out.corners.emplace_back(x, y, z);
    } else if (w == "endfacet") {
      if (!facetOpen || inFacet != 3) fail("a facet does not have three vertices");
      facetOpen = false;
    } else if (w == "solid") {
      // A name may contain words such as "facet", so the rest of the line must not reach the
      // parser.
      words.restOfLine();  // files that join several solids
    } else if (w == "outer" || w == "loop" || w == "endloop" || w == "endsolid") {
      if (w == "endsolid") words.restOfLine();
    } else {
      fail("unexpected \"" + std::string(w.substr(0, 40)) + "\"");
    }
  }
  // Without this check a cut-off facet could leave one or two stray corners. A missing "endsolid"
  // is accepted.
  if (facetOpen) fail("the file ends inside a facet");
  return out;
}

// A binary file's 80-byte header may start with "solid" too, so the text form is taken only when
// the size does not match the binary form and the text reads like an ASCII STL.
bool isAscii(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= kHeaderBytes + 4) {
    const std::uint64_t count = readU32(bytes.data() + kHeaderBytes);
    // An exact size match settles it as binary whatever the header says: 2 triangles make 80 + 4 +
    // 100 = 184 bytes.
    if (kHeaderBytes + 4 + count * kTriangleBytes == bytes.size()) return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || text.compare(start, 5, "solid") != 0) return false;
  // Text has no NUL bytes; binary triangles nearly always do.
  if (text.find('\0') != std::string_view::npos) return false;
  // Whatever fails these tests goes to readBinary, so its errors then speak of the binary form.
  return text.find("facet") != std::string_view::npos ||
         text.find("endsolid") != std::string_view::npos;
}

}  // namespace

Result<Model> importStl(std::span<const std::uint8_t> bytes, std::string_view name,
                        const ImportOptions& options) {
  try {
    const bool ascii = isAscii(bytes);
    Triangles tris =
        ascii
            ? readAscii(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        options)
            : readBinary(bytes, options);
    const std::size_t count = tris.corners.size() / 3;
    if (count == 0) throw GltfError("The STL file holds no triangles");
    Geometry g;
    g.name = tris.solidName.empty() ? std::string(name) : tris.solidName;
    g.indexed = true;
    g.positions = std::move(tris.corners);
    g.normals.resize(g.positions.size());
    g.indices.resize(g.positions.size());
    const std::span<glm::vec3> normals = g.normals.edit();
    const std::span<std::uint32_t> indices = g.indices.edit();
    for (std::size_t t = 0; t < count; ++t) {
      const glm::vec3* c = &g.positions[t * 3];
      for (int k = 0; k < 3; ++k) {
        // Checked before the normal and the bounds are computed, so that neither is built from NaN
        // or infinity.
        if (!std::isfinite(c[k].x) || !std::isfinite(c[k].y) || !std::isfinite(c[k].z))
          throw GltfError("STL triangle " + std::to_string(t) +
                          " has a coordinate that is not a finite number");
      }
      // The winding sets the direction: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1).
      const glm::vec3 n = glm::cross(c[1] - c[0], c[2] - c[0]);
      const float length = glm::length(n);
      // A triangle without area has length 0, and huge coordinates can overflow the cross product.
      // Both get an upward normal instead of a division that yields NaN.
      const glm::vec3 unit =
          length > 0.0f && std::isfinite(length) ? n / length : glm::vec3(0, 1, 0);
      for (int k = 0; k < 3; ++k) {
        normals[t * 3 + k] = unit;
        indices[t * 3 + k] = static_cast<std::uint32_t>(t * 3 + k);
      }
    }
    g.localBounds = internal::vertexBounds(g.positions.span());

    Model model = internal::emptyModel();
    Material grey;
    grey.name = "STL grey";
    grey.baseColorFactor = glm::vec4(0.7f, 0.7f, 0.7f, 1.0f);
    // Set explicitly because Material defaults to 1, fully metallic.
    grey.metallicFactor = 0.0f;
    grey.roughnessFactor = 0.6f;
    model.materials.push_back(grey);
    // Copied first, because the next statement moves g and its name away.
    const std::string nodeName = g.name;
    model.geometries.push_back(std::move(g));
    internal::addNode(model, kRootNode, nodeName, 0, 0);
    return model;
  } catch (const GltfError& e) {
    return Result<Model>::failure(e.what());
  } catch (const std::bad_alloc&) {
    return Result<Model>::failure("The model needs more memory than is available");
  }
}

}  // namespace ombrix::engine
