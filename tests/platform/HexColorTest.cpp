// The one hexadecimal reader: digits and colour texts, good and bad.
#include "platform/HexColor.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(HexColorTest, DigitsOfEitherCaseAndNothingElse) {
  EXPECT_EQ(hexDigitValue('0'), 0);
  EXPECT_EQ(hexDigitValue('9'), 9);
  EXPECT_EQ(hexDigitValue('a'), 10);
  EXPECT_EQ(hexDigitValue('F'), 15);
  for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '-'})
    EXPECT_EQ(hexDigitValue(c), -1) << int(c);
}

TEST(HexColorTest, ColourTexts) {
  struct Row {
    std::string_view text;
    std::optional<Rgb8> expected;
  };
  const Row rows[] = {
      {"#ff6600", Rgb8{255, 102, 0}},
      {"#0A0a0B", Rgb8{10, 10, 11}},
      {"#8ca5cc", Rgb8{140, 165, 204}},
      {"#ff000080", Rgb8{255, 0, 0}},  // anything after the seventh character is ignored
      {"x112233", Rgb8{17, 34, 51}},   // the sign is not checked
      {"#f60", std::nullopt},          // short forms are not colours here
      {"#ff660", std::nullopt},
      {"", std::nullopt},
      {"#gg0000", std::nullopt},
      {"#00ff0z", std::nullopt},
      {"# ff660", std::nullopt},
      {"#-10000", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(readHexColor(row.text), row.expected) << row.text;
}

}  // namespace
}  // namespace ombrix
