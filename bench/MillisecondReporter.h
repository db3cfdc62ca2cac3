#pragma once
// The console table, then each finished benchmark's real time per iteration in milliseconds
// handed to `record` (and its CPU time to `recordCpu`: the process's, all threads, for a
// benchmark registered with MeasureProcessCPUTime), so a benchmark can print its ratio against
// the anchor measured in the same run once all have run (in `Finalize`).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace ombrix::bench {

class MillisecondReporter : public benchmark::ConsoleReporter {
 public:
  MillisecondReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const double toMs = 1000 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      record(r.benchmark_name(), r.GetAdjustedRealTime() * toMs);
      recordCpu(r.benchmark_name(), r.GetAdjustedCPUTime() * toMs);
    }
  }

 protected:
  virtual void record(const std::string& name, double ms) = 0;
  virtual void recordCpu(const std::string& /*name*/, double /*ms*/) {}
};

}  // namespace ombrix::bench
