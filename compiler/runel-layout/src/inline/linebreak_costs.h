// The pieces of line breaking that its tests reach: the link rule, the stretch ratio, the cost of
// one line and the running sums behind the approximate pass.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/layout/linebreak.h"

namespace runel {

// Calls `step` with each byte offset inside `link` where it may break.
void linebreak_link(std::string_view link, const std::function<void(size_t)>& step);

// Calls `step` with the hyphenation opportunities inside `word`, which starts at byte `offset`.
void hyphenations(const PreparedParagraph& prepared, size_t offset, std::string_view word,
                  const std::function<void(size_t, Breakpoint)>& step);

// The two-letter code whose patterns hyphenate at `offset`, or none.
std::optional<Lang> lang_at(const PreparedParagraph& prepared, size_t offset);

// Whether hyphenation is allowed at `offset`.
bool hyphenate_at(const PreparedParagraph& prepared, size_t offset);

// What a total-fit run charges, from the paragraph's settings.
struct CostMetrics {
  double min_ratio = 0;
  double min_approx_ratio = 0;
  Abs approx_hyphen_width;
  double hyph_cost = 135;
  double runt_cost = 100;

  static CostMetrics of(const InlineConfig& config);
};

// How far a line of `line_width` with the given adjustability stretches (positive) or shrinks
// (negative) to fill `available`, clamped to -2..10.
double raw_ratio(const PreparedParagraph& prepared, Abs available, Abs line_width, Abs stretchability,
                 Abs shrinkability, size_t justifiables);

// The squared cost of one line; `approx` takes the looser minimum of the estimates.
double line_cost(const CostMetrics& metrics, Breakpoint breakpoint, double ratio, bool justify, bool unbreakable,
                 bool consecutive_dash, bool approx);

// The exact (ratio, cost) of a built line after `predecessor`.
std::pair<double, double> line_ratio_and_cost(const PreparedParagraph& prepared, const CostMetrics& metrics,
                                              Abs available, const InlineLine& predecessor, const InlineLine& attempt,
                                              Breakpoint breakpoint, bool unbreakable);

// The exact cost of the layout that per-byte estimates find best, or infinity when one of its lines
// is overfull: an upper bound for the exact pass.
double linebreak_optimized_approximate(Engine& engine, const PreparedParagraph& prepared, Abs width,
                                       const CostMetrics& metrics);

// The best layout of total cost within `bound`; when the bound cuts every way to the end, the best
// layout of all.
std::vector<InlineLine> linebreak_optimized_bounded(Engine& engine, const PreparedParagraph& prepared, Abs width,
                                                    const CostMetrics& metrics, double bound);

// Running totals of one metric per byte position: at(p) sums what begins before byte p.
class PrefixSums {
 public:
  static PrefixSums with_capacity(size_t n);

  // Adds `metric` to the total and records the new total for the next `len` bytes.
  void push(size_t len, double metric);
  // Covers exactly `len` bytes, carrying the total over bytes nothing began at.
  void adjust(size_t len) { m_summed.resize(len, m_total); }
  double at(size_t p) const { return p == 0 ? 0 : m_summed[p - 1]; }
  double estimate(size_t a, size_t b) const { return at(b) - at(a); }

 private:
  double m_total = 0;
  std::vector<double> m_summed;
};

}  // namespace runel
