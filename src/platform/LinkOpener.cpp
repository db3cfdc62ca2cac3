/*
 * Checks an address by its scheme and length, then starts xdg-open with it; a refused address
 * starts no process.
 */
#include "platform/LinkOpener.h"

#include <string>

namespace ombrix {

bool LinkOpener::isOpenable(std::string_view address) {
  // A control character (a line break in particular) has no place in an address.
  for (char c : address)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  std::string scheme;
  for (char c : address.substr(0, address.find(':'))) scheme += static_cast<char>(std::tolower(c));
  if (address.find(':') == std::string_view::npos) return false;
  if (scheme == "http" || scheme == "https") return address.size() > scheme.size() + 3;
  return (scheme == "mailto" || scheme == "tel") && address.size() > scheme.size() + 1;
}

Result<void> LinkOpener::open(std::string_view address) {
  if (!isOpenable(address))
    return Result<void>::failure("Not an openable link: " + std::string(address));
  if (!launcher_.launch({"xdg-open", std::string(address)}))
    return Result<void>::failure("Cannot start xdg-open");
  return {};
}

}  // namespace ombrix
