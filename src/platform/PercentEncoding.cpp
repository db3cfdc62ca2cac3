/*
 * Decodes in one pass and never rescans its own output, so "%2541" becomes "%41" and not "A".
 */
#include "platform/PercentEncoding.h"

#include "platform/HexColor.h"

namespace ombrix {
std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A cut-off escape such as a final "%4" yields -1 here and is copied unchanged.
    const int hi = text[i] == '%' && i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
    const int lo = hi >= 0 ? hexDigitValue(text[i + 2]) : -1;
    if (lo >= 0) {
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace ombrix
