// Value formatting of the rows and the motion helper's curves, spring and named animations.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/kit/Motion.h"
#include "ui/kit/Rows.h"

namespace ombrix::ui::kit {
namespace {

// Digit grouping follows the environment's locale; pin it before anything formats a number
// (a locale this machine lacks falls back to groups of three with ",").
const bool kEnglishLocale = (setenv("LC_ALL", "en_US.UTF-8", 1), true);

TEST(ValueRow, NumbersGroupedTextsAsTheyCome) {
  ASSERT_TRUE(kEnglishLocale);
  const std::pair<RowValue, const char*> cases[] = {
      {std::int64_t{1234567}, "1,234,567"},
      {std::int64_t{-1000}, "-1,000"},
      {std::int64_t{999}, "999"},
      {std::string_view("PBR"), "PBR"},
      {std::string_view("1234567"), "1234567"},
      {1234567.0, "1,234,567"},
      {3.25, "3.25"},
      {1234.5678, "1,234.568"},
      {-0.5, "-0.5"},
      {2.0004, "2"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(formatRowValue(value), expected);
}

TEST(VectorRow, ExactlyTwoDecimals) {
  const std::pair<double, const char*> cases[] = {{0, "0.00"},       {1, "1.00"},
                                                  {-0.0, "0.00"},    {1.005, "1.00"},
                                                  {-2.25, "-2.25"},  {123456.789, "123456.79"},
                                                  {-0.001, "-0.00"}, {0.125, "0.12"}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(formatFixed2(value), expected) << value;
}

TEST(Motion, CurvesMatchTheirDefinitions) {
  EXPECT_DOUBLE_EQ(curve::kLinear(0.3), 0.3);
  EXPECT_NEAR(curve::kDefault(0.5), 0.7755613111161976, 1e-6);
  EXPECT_GT(curve::kEaseOutExpo(0.2), 0.6) << "fast start";
  double peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, curve::kEaseOutBack(i / 100.0));
  EXPECT_GT(peak, 1.05) << "ease-out-back overshoots";
  EXPECT_EQ(curve::kEaseOutBack(1), 1);
}

TEST(Motion, TweensFollowTheClockNotTheFrames) {
  Motion m;
  EXPECT_EQ(m.tween(1, 10, 0, 150), 10) << "a new value starts at its target";
  EXPECT_EQ(m.tween(1, 20, 1000, 150), 10) << "a new target: the move begins";
  EXPECT_NEAR(m.tween(1, 20, 1075, 150), 10 + 10 * curve::kDefault(0.5), 1e-4);
  EXPECT_EQ(m.tween(1, 20, 1150, 150), 20);
  // Turning back mid-way starts from where the value is.
  m.tween(1, 0, 2000, 100);
  const float mid = m.tween(1, 0, 2050, 100);
  EXPECT_EQ(m.tween(1, 20, 2050, 100), mid);
  EXPECT_EQ(m.tweenColor(2, 0xff0000ff, 0, 200), 0xff0000ffu);
  m.tweenColor(2, 0xffff0000, 0, 200);
  EXPECT_EQ(m.tweenColor(2, 0xffff0000, 100, 200, curve::kLinear), 0xff800080u);

  // Ids not used between two collections are forgotten.
  m.collect();
  m.tween(1, 5, 3000, 100);
  m.collect();
  EXPECT_EQ(m.size(), 1u);
  m.collect();
  EXPECT_EQ(m.size(), 0u);
}

TEST(Motion, ToggleKnobSpringOvershootsALittleAndSettles) {
  Motion m;
  EXPECT_EQ(m.spring(7, 2, 0, 500, 30), 2);
  double peak = 2, now = 0;
  for (int frame = 1; frame <= 30; ++frame) {
    now = frame * 16.7;
    peak = std::max<double>(peak, m.spring(7, 20, now, 500, 30));
  }
  EXPECT_GT(peak, 20) << "underdamped: damping 30 against stiffness 500";
  EXPECT_LT(peak, 22);
  EXPECT_NEAR(m.spring(7, 20, 1000, 500, 30), 20, 1e-3);
  // The same motion in two long frames as in many short ones: the real clock decides.
  Motion a, b;
  a.spring(1, 0, 0, 500, 30);
  b.spring(1, 0, 0, 500, 30);
  a.spring(1, 1, 1, 500, 30);
  b.spring(1, 1, 1, 500, 30);
  for (int i = 2; i <= 100; ++i) a.spring(1, 1, i, 500, 30);
  EXPECT_NEAR(a.spring(1, 1, 100, 500, 30), b.spring(1, 1, 100, 500, 30), 1e-3);
}

TEST(Motion, NamedAnimations) {
  EXPECT_EQ(anim::fadeIn(0), 0);
  EXPECT_EQ(anim::fadeIn(200), 1);
  EXPECT_EQ(anim::popIn(0).scale, 0.95f);
  EXPECT_EQ(anim::popIn(150).opacity, 1);
  EXPECT_NEAR(anim::spin(250), 3.14159265 / 2, 1e-5);
  EXPECT_NEAR(anim::spin(2000, 8000), 3.14159265 / 2, 1e-5);
  EXPECT_EQ(anim::pulse(0), 1);
  EXPECT_NEAR(anim::pulse(1000), 0.5, 1e-6);
  EXPECT_NEAR(anim::pulse(2000), 1, 1e-6);
}

}  // namespace
}  // namespace ombrix::ui::kit
