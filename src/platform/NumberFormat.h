// Digit grouping of integers by the user's locale ("12,345" in English, "12.345" in German).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrix {

// grouping as in std::numpunct: each char the size of a group from the right, the last one
// repeating; an empty grouping means no grouping.
std::string groupDigits(std::int64_t value, std::string_view grouping, std::string_view separator);

// Uses the locale of the environment (LANG, LC_ALL, LC_NUMERIC) without changing the process's
// global locale. The C and POSIX locales, which state no preference, group by three with ",".
std::string formatInteger(std::int64_t value);

}  // namespace ombrix
