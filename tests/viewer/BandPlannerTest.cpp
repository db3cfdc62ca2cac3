/*
 * Checks how many rows of a frame fit a time budget. Each test sizes a planner, reports the time
 * bands took, then asks for the next band's row count or cost; reports must follow the resize,
 * which clears them.
 */
#include "viewer/BandPlanner.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// A frame of 100 rows: sky above (0.1 ms a row), the model's fill from row 40 (2 ms a row).
BandPlanner skyOverModel() {
  BandPlanner planner;
  planner.resize(100);
  // The third argument is the whole band's time, so the planner gets the cost per row by dividing
  // by the row count.
  planner.measured(0, 40, 40 * 0.1);
  planner.measured(40, 60, 60 * 2.0);
  return planner;
}

TEST(BandPlannerTest, ABandIsPlannedFromWhatItsOwnRowsCostLastTime) {
  struct Row {
    const char* what;
    int top;
    double targetMs;
    int least;
    int rows;
  };
  // From row 20 with 7 ms, 20 cheap rows take 2 ms and two expensive ones 4 ms; a third would
  // reach 8.
  const Row rows[] = {
      {"cheap rows stop where the expensive ones start", 0, 4.5, 1, 40},
      {"cheap rows and a few of the expensive ones", 20, 7, 1, 20 + 2},
      {"the expensive rows, a few at a time", 40, 8, 1, 4},
      {"never fewer than the least", 40, 8, 6, 6},
      {"never past the frame's end", 96, 100, 1, 4},
      {"at least one row, even over the time", 50, 0.5, 1, 1},
  };
  const BandPlanner planner = skyOverModel();
  // No expected count is 10, so an answer taken from the fallback would fail.
  for (const Row& row : rows)
    EXPECT_EQ(planner.rowsFrom(row.top, row.targetMs, row.least, 10), row.rows) << row.what;
  EXPECT_NEAR(planner.costOf(38, 4), 0.1 + 0.1 + 2.0 + 2.0, 1e-5);
}

TEST(BandPlannerTest, RowsNotDrawnYetCostWhatTheLastBandsDidAndANewSizeForgets) {
  BandPlanner planner;
  planner.resize(100);
  EXPECT_EQ(planner.rowsFrom(0, 8, 1, 10), 10) << "nothing measured: the fallback";
  EXPECT_EQ(planner.costOf(0, 10), 0);
  planner.measured(0, 10, 10 * 0.5);
  EXPECT_EQ(planner.rowsFrom(10, 8, 1, 10), 16) << "unmeasured rows at the last band's cost";
  // Faulty reports change nothing.
  planner.measured(-5, 10, 1);
  // An empty band has no cost per row.
  planner.measured(0, 0, 1);
  planner.measured(200, 10, 1);
  EXPECT_EQ(planner.rowsFrom(10, 8, 1, 10), 16);
  planner.resize(50);
  // Costs kept from before would give 16 here, not the fallback of 7.
  EXPECT_EQ(planner.rowsFrom(0, 8, 1, 7), 7) << "another size: measured anew";
}

}  // namespace
}  // namespace ombrix
