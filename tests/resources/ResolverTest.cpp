/*
 * Follows a request from its text to the bytes served: the path is cleaned and percent-decoded
 * into a key, the key is looked up in a table of Brotli streams, and the entry is unpacked and
 * given a content type. Some tests run all of this through resolve, on the embedded table or on a
 * small one built here; others call the decoding, typing and unpacking steps alone. To a caller of
 * resolve, an unknown key and an entry that cannot be unpacked look the same.
 */
#include "resources/Resolver.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "resources/Fonts.h"
#include "resources/ResourceTableBuilder.h"

namespace ombrix::resources {
namespace {

std::vector<std::uint8_t> brotli(std::string_view text) {
  // Going into the encoder this is the room available; coming out it is the compressed length, to
  // which the buffer is then cut.
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

std::string text(const Resource& r) {
  return {r.bytes.begin(), r.bytes.end()};
}

TEST(Resolver, EmbeddedTableAnswersCleanedAndDecodedPaths) {
  struct Case {
    const char* request;
    const char* key;
    const char* type;
  };
  // Keys have one leading slash and none at the end. For "/logo%2epng?v=2#top" the query and
  // fragment are left out and %2e becomes a dot, which gives "/logo.png"; hex digits work in
  // either case.
  const Case cases[] = {
      {"/logo.png", "/logo.png", "image/png"},
      {"logo.png", "/logo.png", "image/png"},  // relative: resolved against the root
      {"/logo%2Epng", "/logo.png", "image/png"},
      {"/logo%2epng?v=2#top", "/logo.png", "image/png"},
      {"/fonts/Inter-Bold.otf/", "/fonts/Inter-Bold.otf", "font/otf"},
      {"/fonts//Inter-Bold.otf", "/fonts/Inter-Bold.otf", "font/otf"},
      {"\\fonts\\Inter-Bold.otf", "/fonts/Inter-Bold.otf", "font/otf"},
      {"/./fonts/./JetBrainsMono-Regular.ttf", "/fonts/JetBrainsMono-Regular.ttf", "font/ttf"},
      {"/icons/codepoints.json", "/icons/codepoints.json", "application/json"},
      {"/shaders/mesh.vert", "/shaders/mesh.vert", "text/plain"},
      {"/logo.png//", "/logo.png", "image/png"},  // the empty last component is dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto r = resolve(embeddedResources(), c.request);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->key, c.key);
    EXPECT_EQ(r->contentType, c.type);
  }
  // ".." stays in the key, so it cannot climb to another entry; unknown paths answer nothing.
  for (const char* missing :
       {"/fonts/../logo.png", "/", "", "/unknownword", "/logo", "/index.html"})
    EXPECT_FALSE(resolve(embeddedResources(), missing)) << missing;

  auto logo = resolve(embeddedResources(), "/logo.png");
  ASSERT_TRUE(logo);
  ASSERT_GT(logo->bytes.size(), 24u);
  // PNG stores integers with the highest byte first: 00 00 04 00 reads as 0x400, which is 1024.
  const auto be32 = [&](std::size_t at) {
    const auto& b = logo->bytes;
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
  };
  // The signature takes 8 bytes, the chunk length 4 and the chunk name 4, so the width starts at
  // 16 and the height at 20.
  EXPECT_EQ(be32(16), 1024u);  // IHDR width and height
  EXPECT_EQ(be32(20), 1024u);
  EXPECT_EQ(logo->bytes[25], 6);  // colour type: RGB with alpha
}

TEST(Resolver, DamagedEntryCountsAsAbsent) {
  const auto good = brotli("good");
  std::vector<std::uint8_t> corrupt = brotli("this entry is damaged");
  // Half a stream stops before its end, so the key is found but its bytes cannot be unpacked.
  corrupt.resize(corrupt.size() / 2);
  // The entries are built from raw pointers into the two vectors, so these must stay alive and
  // unresized while the table is used.
  const ResourceEntry entries[] = {
      {"/good.txt", good.data(), good.size()},
      {"/broken.txt", corrupt.data(), corrupt.size()},
  };
  // The keys are given in the same order as the entries above.
  const auto slots = buildSlots({"/good.txt", "/broken.txt"});
  const ResourceTable table(entries, slots);

  // %67 is "g", so decoding has to happen before the lookup.
  auto r = resolve(table, "/%67ood.txt");
  ASSERT_TRUE(r);
  EXPECT_EQ(text(*r), "good");
  EXPECT_EQ(r->contentType, "text/plain");
  EXPECT_FALSE(resolve(table, "/broken.txt"));
  EXPECT_FALSE(resolve(ResourceTable({}, {}), "/good.txt"));
}

TEST(Resolver, PercentDecodingReplacesInvalidUtf8) {
  // In "%E2%82x" the first two bytes begin a valid sequence that x breaks off, so they share one
  // replacement. In "%ED%A0%80" the second byte may not follow the first, so the three bytes are
  // replaced one by one. The literal for "%FF%41" is split because A is a hex digit and would
  // otherwise join the \xBD escape.
  const std::pair<const char*, const char*> cases[] = {
      {"a%41b", "aAb"},
      {"%zz%4", "%zz%4"},  // not escapes: kept as written
      {"100%", "100%"},
      {"caf%C3%A9", "caf\xC3\xA9"},  // é
      {"%C3", "\xEF\xBF\xBD"},       // truncated sequence
      {"%E2%82x", "\xEF\xBF\xBDx"},  // broken three-byte sequence: one replacement
      {"%FF%41",
       "\xEF\xBF\xBD"
       "A"},
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: not UTF-8
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percentDecodeLossy(in), out) << in;
}

TEST(Resolver, ContentTypeFromSignatureThenExtension) {
  // Only the eight signature bytes matter here; the dots are filler.
  const std::string png = "\x89PNG\r\n\x1a\n....";
  const std::string plain = "void main() {}";
  auto bytes = [](const std::string& s) {
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  // A known signature wins over the extension.
  EXPECT_EQ(contentTypeFor("/image.txt", bytes(png)), "image/png");
  EXPECT_EQ(contentTypeFor("/a.svg", bytes(png)), "image/svg+xml");  // ".svg": extension only
  // The extension is matched without regard to case.
  EXPECT_EQ(contentTypeFor("/shaders/mesh.FRAG", bytes(plain)), "text/plain");
  EXPECT_EQ(contentTypeFor("/fonts/a.otf", bytes(plain)), "font/otf");
  EXPECT_EQ(contentTypeFor("/data.bin", bytes(plain)), "application/octet-stream");
  // A dot in a folder name does not start an extension.
  EXPECT_EQ(contentTypeFor("/dir.v2/file", bytes(plain)), "application/octet-stream");
}

TEST(Resolver, DecompressRejectsDamagedStreams) {
  auto good = brotli(std::string(20000, 'x') + "end");
  auto out = decompress(good);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), 20003u);

  // Without its last byte the stream has no proper end, and the output unpacked so far must not be
  // returned.
  auto truncated = good;
  truncated.pop_back();
  EXPECT_FALSE(decompress(truncated));
  // A byte left over after the end is refused too: the input must be exactly one stream.
  auto trailing = good;
  trailing.push_back(0);
  EXPECT_FALSE(decompress(trailing));
  const std::uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(decompress(garbage));
}

TEST(EmbeddedResources, FontsAndIconMapAreThere) {
  // Families without files of their own map to an embedded one: Segoe UI to Inter, Consolas to
  // JetBrains Mono. A weight without its own file takes another, so Consolas at 700 gets Medium.
  const std::tuple<const char*, int, const char*> fonts[] = {
      {"Inter", 400, "/fonts/Inter-Regular.otf"},
      {"Inter", 700, "/fonts/Inter-Bold.otf"},
      {"Inter", 600, "/fonts/Inter-SemiBold.otf"},
      {"Segoe UI", 500, "/fonts/Inter-Medium.otf"},
      {"JetBrains Mono", 500, "/fonts/JetBrainsMono-Medium.ttf"},
      {"Consolas", 400, "/fonts/JetBrainsMono-Regular.ttf"},
      {"Consolas", 700, "/fonts/JetBrainsMono-Medium.ttf"},
  };
  for (const auto& [family, weight, key] : fonts) {
    EXPECT_EQ(fontKey(family, weight), key) << family << " " << weight;
    EXPECT_TRUE(embeddedResources().find(key)) << key;
  }
  // With the last argument true, an unknown family gets the JetBrains Mono file.
  EXPECT_EQ(fontKey("Unknown", 400, true), "/fonts/JetBrainsMono-Regular.ttf");
  EXPECT_TRUE(embeddedResources().find(kIconFontKey));

  auto map = resolve(embeddedResources(), kIconCodepointsKey);
  ASSERT_TRUE(map);
  auto json = nlohmann::json::parse(text(*map));
  for (const char* icon : {"folder-open", "grid-3x3", "bone", "gauge"}) {
    ASSERT_TRUE(json.contains(icon)) << icon;
    const auto code = json[icon].get<unsigned>();
    EXPECT_GE(code, 0xE000u) << icon;  // the font's private-use area
    EXPECT_LE(code, 0xF8FFu) << icon;
  }
}

}  // namespace
}  // namespace ombrix::resources
