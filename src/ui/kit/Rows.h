// Read-only lines of values: ValueRow (label and value), the statistics panel's StatRow and
// the three-number VectorRow. Numbers in value columns use fixed-width figures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace ombrix::ui::kit {

// A value as a row shows it: integers with the locale's digit grouping, other numbers as
// a page would write them (up to three decimals, grouped), texts as they come.
using RowValue = std::variant<std::int64_t, double, std::string_view>;
std::string formatRowValue(const RowValue& value);
// Exactly two decimals ("0.00", "-1.25"); negative zero shows as "0.00".
std::string formatFixed2(double value);

void valueRow(std::string_view label, const RowValue& value, std::string_view suffix = {});
void statRow(std::string_view label, const RowValue& value, std::string_view icon = {},
             std::string_view suffix = {}, bool highlight = false);
void vectorRow(std::string_view label, double x, double y, double z);

}  // namespace ombrix::ui::kit
