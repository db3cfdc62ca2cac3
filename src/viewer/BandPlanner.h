// How tall the next band of a 3D frame drawn in bands may be so that it is drawn in about the
// time asked for. What a row costs differs across the frame (sky above, the model's fill
// below), so each row keeps what it cost when it was last drawn, and a band is planned from
// those costs: a band never runs from cheap rows into a model's expensive ones unwarned. Rows
// not drawn yet cost what the last band's rows did.
#pragma once

#include <vector>

namespace ombrix {

class BandPlanner {
 public:
  // A frame of `height` rows: what was measured for another size is forgotten.
  void resize(int height);
  // The band of `rows` rows from `top` took `ms`.
  void measured(int top, int rows, double ms);
  // The rows from `top` that fit `targetMs`: at least `least` (and the first row), at most the
  // rows left; `fallback` before anything was measured.
  int rowsFrom(int top, double targetMs, int least, int fallback) const;
  // What the rows from `top` are expected to cost (0 before anything was measured).
  double costOf(int top, int rows) const;

 private:
  std::vector<float> rowMs_;  // per row, < 0 before it was measured
  double lastRowMs_ = -1;     // per row of the last band measured
};

}  // namespace ombrix
