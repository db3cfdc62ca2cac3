/*
 * Formats integers in decimal with separators: formatInteger() reads the grouping rules from the
 * environment's locale once, and groupDigits() applies them.
 */
#include "platform/NumberFormat.h"

#include <locale>
#include <mutex>

namespace ombrix {

std::string groupDigits(std::int64_t value, std::string_view grouping, std::string_view separator) {
  // Through the unsigned magnitude, so the most negative value has digits too.
  const bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);

  std::string out;
  std::size_t groupIndex = 0;
  int inGroup = 0;
  int groupSize = grouping.empty() ? 0 : static_cast<unsigned char>(grouping[0]);
  // Works from the last digit and inserts a separator only when another digit follows a full
  // group, so none leads the number. With group sizes 3 then 2, 1234567 becomes 12,34,567.
  for (std::size_t i = digits.size(); i-- > 0;) {
    // A size of 0, or of 127 and above, stops grouping for all remaining digits.
    if (groupSize > 0 && groupSize < 127 && inGroup == groupSize) {
      out.insert(0, separator);
      inGroup = 0;
      if (groupIndex + 1 < grouping.size())
        groupSize = static_cast<unsigned char>(grouping[++groupIndex]);
    }
    out.insert(out.begin(), digits[i]);
    ++inGroup;
  }
  if (negative) out.insert(out.begin(), '-');
  return out;
}

std::string formatInteger(std::int64_t value) {
  static std::once_flag once;
  static std::string grouping = "\3", separator = ",";
  // Runs once per process, so later changes to the environment have no effect; concurrent first
  // callers wait for it to finish.
  std::call_once(once, [] {
    try {
      std::locale user("");
      if (user.name() == "C" || user.name() == "POSIX") return;
      const auto& punct = std::use_facet<std::numpunct<char>>(user);
      grouping = punct.grouping();
      separator = std::string(1, punct.thousands_sep());
    } catch (const std::exception&) {
      // An unknown locale name in the environment: keep the default.
    }
  });
  return groupDigits(value, grouping, separator);
}

}  // namespace ombrix
