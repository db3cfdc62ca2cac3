// Percent-decoding of addresses and paths (RFC 3986): "%41" becomes "A". A "%" that does not
// start two hexadecimal digits is kept as written. The result is raw bytes: it may hold any
// byte, NUL and invalid UTF-8 included, for the caller to judge.
#pragma once

#include <string>
#include <string_view>

namespace ombrix {

std::string percentDecode(std::string_view text);

}  // namespace ombrix
