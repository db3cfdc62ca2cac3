// The update service's configuration. The release server and the signing key are settings of
// the build (OMBRIX_UPDATE_SERVER, OMBRIX_UPDATE_PUBKEY); nothing in the program contacts the
// server, and the program links no network code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace ombrix::host {

struct UpdateConfig {
  std::vector<std::string> endpoints;  // address templates with {{target}}, {{arch}}, ...
  std::string pubkey;                  // base64 of the minisign public key text
  std::string windowsInstallMode;      // "passive"
  bool dangerousInsecureTransport = false;
};

// What this build was configured with.
UpdateConfig buildUpdateConfig();

// Checks the form of the key (base64 of a comment line naming the 16-digit key id and a line of
// 42 bytes: the Ed25519 tag "Ed", that key id and the 32-byte key) and that every endpoint is an
// https address.
Result<void> validateUpdateConfig(const UpdateConfig& config);

// The "{{target}}" of this build, for a check that is added later.
inline constexpr std::string_view kUpdateTarget = "linux";

}  // namespace ombrix::host
