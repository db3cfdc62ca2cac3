/*
 * Assembles the update settings from build macros and checks their form. The check stops at the
 * first failure, taking the endpoints before the key. The key is decoded twice, first as the whole
 * text and then its second line, so that the id written in the comment can be compared with the id
 * inside the key bytes.
 */
#include "host/UpdateConfig.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace ombrix::host {
namespace {

// Strict: a length that is no multiple of 4, a line break or other foreign character, or '='
// outside the last two places gives nullopt; empty text gives an empty string. For example "TWE="
// becomes 19, 22, 4, 0, so n is 0x4D6100, and one pad leaves the two bytes "Ma".
std::optional<std::string> base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else if (pad || (v[k] = value(c)) < 0) {
        return std::nullopt;
      }
    }
    std::uint32_t n = static_cast<std::uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
    out += static_cast<char>(n >> 16);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

}  // namespace

UpdateConfig buildUpdateConfig() {
  return {
      {std::string(OMBRIX_UPDATE_SERVER) + "/api/update/{{target}}/{{arch}}/{{current_version}}"},
      OMBRIX_UPDATE_PUBKEY,
      "passive",
      false};
}

Result<void> validateUpdateConfig(const UpdateConfig& config) {
  if (config.endpoints.empty()) return Result<void>::failure("update endpoints: none configured");
  for (const auto& e : config.endpoints)
    if (e.rfind("https://", 0) != 0 || e.size() <= 8)
      return Result<void>::failure("update endpoint is not an https address: " + e);
  auto text = base64Decode(config.pubkey);
  if (!text) return Result<void>::failure("update pubkey: not base64");
  const std::string prefix = "untrusted comment: minisign public key ";
  auto newline = text->find('\n');
  // The prefix has 39 characters, so the newline must be at index 55; a missing newline gives npos
  // and fails here, before the substr calls use it.
  if (text->rfind(prefix, 0) != 0 || newline != prefix.size() + 16)
    return Result<void>::failure("update pubkey: no key id comment line");
  std::string keyId = text->substr(prefix.size(), 16);
  std::string line = text->substr(newline + 1);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  auto key = base64Decode(line);
  if (!key || key->size() != 42 || key->substr(0, 2) != "Ed")
    return Result<void>::failure("update pubkey: not an Ed25519 minisign key");
  // The comment shows the id as a little-endian number in hexadecimal.
  std::uint64_t id = 0;
  // Bytes 2 to 9 are taken last first: 01 02 ... 08 gives 0807060504030201. The cast to uint8_t
  // keeps bytes from 0x80 up from being sign-extended.
  for (int i = 7; i >= 0; --i) id = id << 8 | static_cast<std::uint8_t>((*key)[2 + i]);
  char hex[17];
  // Digits are upper case, so an id in lower-case letters does not match.
  std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(id));
  if (keyId != hex) return Result<void>::failure("update pubkey: key id does not match the key");
  return {};
}

}  // namespace ombrix::host
