#pragma once
// Shared by the benchmarks that compare one of our paths with an outside tool doing the same work:
// both sides run in interleaved rounds, each round gives one ratio, and the summary is the median
// ratio with its range. Every comparison ends in one "RESULT" line that scripts/bench.sh gathers
// into its table:
//   RESULT <tab> path <tab> ours <tab> reference <tab> unit <tab> median <tab> min <tab> max <tab> goal <tab> met
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchreport {

inline bool quick() {
  const char* q = std::getenv("TESSARA_BENCH_QUICK");
  return q != nullptr && std::string(q) == "1";
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One comparison: per round a figure of ours and of the reference, in one unit. `higherIsBetter`
// says whether the figure is a rate (frames/s, MB/s) or a cost (ms per frame); the ratio is always
// "ours relative to the reference" so that above 1 means better than the reference.
struct Comparison {
  std::string path;
  std::string unit;
  bool higherIsBetter = true;
  double goal = 1.0;  // the ratio we aim for
  std::vector<double> ours{};
  std::vector<double> reference{};

  void add(double oursFigure, double referenceFigure) {
    ours.push_back(oursFigure);
    reference.push_back(referenceFigure);
  }
  std::vector<double> ratios() const {
    std::vector<double> r;
    for (size_t i = 0; i < ours.size() && i < reference.size(); ++i) {
      if (ours[i] <= 0 || reference[i] <= 0) continue;
      r.push_back(higherIsBetter ? ours[i] / reference[i] : reference[i] / ours[i]);
    }
    return r;
  }
  // Prints the result line; returns whether the goal was met.
  bool print() const {
    const auto r = ratios();
    const double med = median(r);
    const double lo = r.empty() ? 0 : *std::min_element(r.begin(), r.end());
    const double hi = r.empty() ? 0 : *std::max_element(r.begin(), r.end());
    // A goal of 0 marks a figure shown for information only.
    const bool met = !r.empty() && med >= goal;
    const std::string goalText = goal > 0 ? std::to_string(goal).substr(0, 4) : "-";
    std::printf("RESULT\t%s\t%.2f\t%.2f\t%s\t%.2f\t%.2f\t%.2f\t%s\t%s\n", path.c_str(), median(ours),
                median(reference), unit.c_str(), med, lo, hi, goalText.c_str(), goal > 0 ? (met ? "yes" : "no") : "-");
    std::fflush(stdout);
    return met;
  }
};

}  // namespace benchreport
