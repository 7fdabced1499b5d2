// main() of every benchmark program: Google Benchmark's console output, then
// one line per registered pair of ours and a peer's benchmark.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "peer_ratio.h"

namespace pdfcodecs::bench {
namespace {

// A function-local static, so registrations made during static initialisation of other translation
// units find the vector already constructed.
std::vector<std::pair<std::string, std::string>>& Pairs() {
  static std::vector<std::pair<std::string, std::string>> pairs;
  return pairs;
}

// Keeps each run's CPU time per iteration beside the usual console output;
// with repetitions the median stands for the benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // Only plain iteration runs and the median aggregate are kept. A later entry under the same
      // run name overwrites an earlier one.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) cpu_time_[run.run_name.str()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    // The registered pairs are copied, so the pairs found by name only extend this local list, and
    // a second call adds no duplicates.
    std::vector<std::pair<std::string, std::string>> pairs = Pairs();
    for (const auto& [name, time] : cpu_time_) {  // "<work>/ours" with "<work>/<peer>"
      const auto slash = name.rfind('/');
      if (slash == std::string::npos || name.compare(slash + 1, std::string::npos, "ours") != 0) continue;
      // `work` keeps the slash. For example, "BM_G4/ours" gives "BM_G4/", and `lower_bound` then
      // walks every name with that prefix in sorted order. The `find` check drops deeper names
      // such as "BM_G4/x/y".
      const std::string work = name.substr(0, slash + 1);
      for (auto peer = cpu_time_.lower_bound(work); peer != cpu_time_.end() && peer->first.starts_with(work); ++peer) {
        if (peer->first != name && peer->first.find('/', work.size()) == std::string::npos)
          pairs.emplace_back(name, peer->first);
      }
    }
    bool header = false;
    for (const auto& [ours, peer] : pairs) {
      const auto o = cpu_time_.find(ours);
      const auto p = cpu_time_.find(peer);
      // Pairs where either side did not run (filtered out, left out of the build, or failed) are
      // skipped. So is a zero time of ours, which would divide by zero.
      if (o == cpu_time_.end() || p == cpu_time_.end() || o->second <= 0) continue;
      if (!header) std::printf("\nours vs peer (peer's CPU time / ours; above 1 = ours faster)\n");
      header = true;
      // For example, a peer at 3.0 ms and ours at 1.5 ms print 2.00x.
      std::printf("  %-40s vs %-40s %6.2fx\n", ours.c_str(), peer.c_str(), p->second / o->second);
    }
  }

 private:
  std::map<std::string, double> cpu_time_;
};

}  // namespace

// Returns true only so the call can initialise a static bool.
bool CompareWithPeer(const char* ours, const char* peer) {
  Pairs().emplace_back(ours, peer);
  return true;
}

}  // namespace pdfcodecs::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Fails when arguments remain that Google Benchmark did not consume.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pdfcodecs::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Runs after every benchmark has run, so all CPU times are in.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
