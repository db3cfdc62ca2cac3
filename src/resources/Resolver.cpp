/*
 * Turns a request path into a decompressed resource with its content type. resolve() strips and
 * decodes the path, then tries several file names in turn, each normalised by keyForPath() and
 * looked up in the table. The first entry that decompress() accepts wins, and contentTypeFor()
 * derives its type from the unpacked bytes and the key. A broken entry is treated like an absent
 * one, so the search moves on.
 */
#include "resources/Resolver.h"

#include <brotli/decode.h>

#include <array>
#include <cstring>
#include <memory>

#include "platform/HexColor.h"

namespace ombrix::resources {
namespace {

// Length of the valid UTF-8 sequence at s[i], or the length of its longest valid prefix negated
// (at least 1) when it is broken, so that the whole broken part becomes one replacement.
int utf8Sequence(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) return 1;
  int need;
  // These bounds apply to the second byte only; later bytes take the full 0x80 to 0xBF. The
  // narrowed cases below exclude overlong forms (E0, F0), surrogates (ED) and code points above
  // U+10FFFF (F4).
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte, or a lead byte that no valid sequence uses, such as C0 or F5.
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    // At step k, the lead byte and k-1 continuation bytes were good. For E2 82 followed by "A",
    // the check fails at k = 2 and returns -2, so "A" is kept.
    if (i + k >= s.size()) return -k;
    unsigned char c = byte(i + k);
    unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (c < min || c > max) return -k;
  }
  return need + 1;
}

struct Signature {
  std::string_view magic;
  std::size_t offset;
  const char* type;
};

// Takes the length explicitly, because building a string_view from a plain literal would stop at
// the first NUL.
constexpr std::string_view bytesOf(const char* s, std::size_t n) {
  return {s, n};
}

const std::array kSignatures = {
    Signature{bytesOf("\x89PNG\r\n\x1a\n", 8), 0, "image/png"},
    Signature{bytesOf("\xFF\xD8\xFF", 3), 0, "image/jpeg"},
    Signature{"GIF87a", 0, "image/gif"},
    Signature{"GIF89a", 0, "image/gif"},
    Signature{"WEBP", 8, "image/webp"},
    Signature{"OTTO", 0, "font/otf"},
    Signature{bytesOf("\x00\x01\x00\x00", 4), 0, "font/ttf"},
    Signature{"wOFF", 0, "font/woff"},
    Signature{"wOF2", 0, "font/woff2"},
    Signature{"%PDF-", 0, "application/pdf"},
    Signature{bytesOf("\x1F\x8B", 2), 0, "application/gzip"},
    Signature{bytesOf("\x00"
                      "asm",
                      4),
              0, "application/wasm"},
};

const char* typeBySignature(std::span<const std::uint8_t> bytes) {
  for (const auto& sig : kSignatures) {
    if (bytes.size() < sig.offset + sig.magic.size()) continue;
    if (std::memcmp(bytes.data() + sig.offset, sig.magic.data(), sig.magic.size()) == 0) {
      // A WebP file is a RIFF container: "RIFF", four size bytes, then "WEBP". The length check
      // above has already ensured 12 bytes, so the first four can be read.
      if (sig.offset == 8 && std::memcmp(bytes.data(), "RIFF", 4) != 0) continue;
      return sig.type;
    }
  }
  return nullptr;
}

std::string typeByExtension(std::string_view path) {
  static constexpr std::pair<std::string_view, const char*> kTypes[] = {
      {".html", "text/html"},      {".htm", "text/html"},         {".js", "text/javascript"},
      {".mjs", "text/javascript"}, {".css", "text/css"},          {".json", "application/json"},
      {".png", "image/png"},       {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},   {".ttf", "font/ttf"},          {".otf", "font/otf"},
      {".woff2", "font/woff2"},    {".wasm", "application/wasm"}, {".txt", "text/plain"},
      {".glsl", "text/plain"},     {".vert", "text/plain"},       {".frag", "text/plain"},
  };
  // Looks for the dot in the last path component only, so "/v1.2/readme" has no extension, while
  // "/app.min.JS" gives ".js".
  auto slash = path.find_last_of('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot != std::string_view::npos) {
    std::string ext(name.substr(dot));
    for (char& c : ext)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& [e, type] : kTypes)
      if (ext == e) return type;
  }
  return "application/octet-stream";
}

}  // namespace

// Decodes all escapes before checking UTF-8, because one character may span several: "%C3%A9" is
// valid only once both bytes are joined. "%FF" becomes the replacement character U+FFFD.
std::string percentDecodeLossy(std::string_view text) {
  std::string raw;
  raw.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
        hexDigitValue(text[i + 2]) >= 0) {
      raw.push_back(
          static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2])));
      i += 2;
    } else {
      raw.push_back(text[i]);
    }
  }
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    int n = utf8Sequence(raw, i);
    if (n > 0) {
      out.append(raw, i, static_cast<std::size_t>(n));
      i += static_cast<std::size_t>(n);
    } else {
      out += "\xEF\xBF\xBD";
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

// Splits at both kinds of slash and drops empty and "." parts, so "a//b/./c" and "\a\b\c" both
// become "/a/b/c". A ".." part is kept as an ordinary name. A path with no parts gives "/".
std::string keyForPath(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

// All or nothing: a stream that is empty, cut short, corrupt or followed by extra bytes gives no
// result, not a partial one.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  constexpr std::size_t kChunk = 4096;
  std::array<std::uint8_t, kChunk> in{}, out{};
  std::vector<std::uint8_t> result;
  result.reserve(stream.size());
  std::size_t offset = 0;
  std::size_t availIn = 0;
  const std::uint8_t* nextIn = in.data();
  for (;;) {
    // Refills only when the decoder has used up the last chunk, since nextIn may still point at
    // unread bytes. A 10000-byte stream goes in as 4096, 4096 and 1808 bytes.
    if (availIn == 0 && offset < stream.size()) {
      availIn = std::min(kChunk, stream.size() - offset);
      std::memcpy(in.data(), stream.data() + offset, availIn);
      offset += availIn;
      nextIn = in.data();
    }
    std::size_t availOut = out.size();
    std::uint8_t* nextOut = out.data();
    auto status = BrotliDecoderDecompressStream(decoder.get(), &availIn, &nextIn, &availOut,
                                                &nextOut, nullptr);
    result.insert(result.end(), out.data(), nextOut);
    switch (status) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean it is not what was stored.
        if (availIn != 0 || offset != stream.size()) return std::nullopt;
        return result;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // The decoder wants more but the stream is exhausted, so it was truncated; without this
        // check the loop would never end.
        if (offset >= stream.size()) return std::nullopt;
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

// The content outweighs the name: JPEG data stored as "/logo.png" is served as image/jpeg. SVG is
// text without a signature in the table, so its extension decides first.
std::string contentTypeFor(std::string_view path, std::span<const std::uint8_t> bytes) {
  if (path.ends_with(".svg")) return typeByExtension(path);
  if (const char* type = typeBySignature(bytes)) return type;
  return typeByExtension(path);
}

std::optional<Resource> resolve(const ResourceTable& table, std::string_view requestPath) {
  // Cuts the query and fragment before decoding, so an escaped "%3F" stays part of the file name.
  std::string_view path = requestPath.substr(0, requestPath.find_first_of("?#"));
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percentDecodeLossy(path);
  if (decoded.empty()) {
    decoded = "index.html";
  } else if (decoded.front() == '/') {
    decoded.erase(0, 1);
  }
  // For "/docs/guide/" this tries "/docs/guide", "/docs/guide.html", "/docs/guide/index.html" and
  // finally "/index.html". Because of that last one, an unknown path gets the main page, and the
  // result is empty only if that page is absent or unreadable.
  const std::string candidates[] = {decoded, decoded + ".html", decoded + "/index.html",
                                    "index.html"};
  for (const auto& candidate : candidates) {
    std::string key = keyForPath(candidate);
    const ResourceEntry* entry = table.find(key);
    if (!entry) continue;
    auto bytes = decompress(entry->bytes());
    if (!bytes) continue;
    // Must come before the return below, which moves the key and the bytes away.
    std::string type = contentTypeFor(key, *bytes);
    return Resource{std::move(key), std::move(*bytes), std::move(type)};
  }
  return std::nullopt;
}

}  // namespace ombrix::resources
