// Line breaking: first fit, and total fit as an approximate pass for a bound and a bounded exact
// pass over real lines.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "inline/guards.h"
#include "linebreak_costs.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// Turns a prepared paragraph into lines by one of two routes, chosen in linebreak from the
// resolved setting. First fit walks the breakpoints once and keeps the last candidate that fits.
// Total fit runs two dynamic programs over the same breakpoints: the first works on prefix sums
// and yields a cost bound, the second builds real lines and uses that bound to skip hopeless ones.
// Both tables start with a root entry at byte 0, and each later entry names its predecessor by
// index, so the layout is read backwards from the last entry. The ratio and cost functions are
// shared by both passes, which keeps their totals comparable.
constexpr double kOverfullBadness = 1'000'000;
constexpr double kBadnessFactor = 100;
constexpr double kMinRatio = -2.0;
constexpr double kMaxRatio = 10.0;
constexpr int kHyphenEdgeLimit = 5;
constexpr double kHyphenEdgeStep = 0.15;
constexpr double kBoundEpsilon = 0.001;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double nan_to_zero(double value) { return std::isnan(value) ? 0 : value; }

bool is_mandatory(Breakpoint bp) { return bp.kind == Breakpoint::Kind::Mandatory; }
bool is_hyphen(Breakpoint bp) { return bp.kind == Breakpoint::Kind::Hyphen; }

// The end of `start..end` without its trailing White_Space characters.
size_t trimmed_end(std::string_view text, size_t start, size_t end) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  while (end > start) {
    int32_t i = static_cast<int32_t>(end);
    UChar32 c;
    U8_PREV(bytes, static_cast<int32_t>(start), i, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = static_cast<size_t>(i);
  }
  return end;
}

// Whatever is neither absolute spacing nor a frame counts as zero here; text never arrives, since
// LineEstimates sums it glyph by glyph.
Abs item_width_estimate(const InlineItem& item) {
  if (const InlineSpacing* spacing = item.absolute()) return spacing->amount;
  if (const Frame* frame = item.frame()) return frame->width();
  return Abs::zero();
}

// Asked by the exact pass before it trusts that a later start gives a shorter line; an item of
// negative width breaks that relation.
bool has_negative_width(const InlineLine& line) {
  for (const LineEntry& entry : line.items) {
    const InlineItem& item = entry.item();
    if (const InlineSpacing* spacing = item.absolute(); spacing && spacing->amount < Abs::zero()) return true;
    if (const Frame* frame = item.frame(); frame && frame->width() < Abs::zero()) return true;
  }
  return false;
}

// One infinite or NaN value would stay in the running total and turn later differences into NaN,
// so such values count as zero.
double finite_raw(Abs value) { return value.is_finite() ? value.to_raw() : 0; }

// Per-byte estimates of what a line over a byte range measures.
struct LineEstimates {
  PrefixSums widths;
  PrefixSums stretchability;
  PrefixSums shrinkability;
  PrefixSums justifiables;

  // Records one entry per byte for four metrics. Glyphs of 1 and 3 bytes with widths 10 and 6 give
  // the sums 10, 16, 16, 16, so the estimate for bytes 1..4 is 16 - 10 = 6.
  explicit LineEstimates(const PreparedParagraph& prepared)
      : widths(PrefixSums::with_capacity(prepared.text->size())),
        stretchability(PrefixSums::with_capacity(prepared.text->size())),
        shrinkability(PrefixSums::with_capacity(prepared.text->size())),
        justifiables(PrefixSums::with_capacity(prepared.text->size())) {
    for (const auto& [range, item] : prepared.items) {
      if (const ShapedText* text = item.text()) {
        for (const ShapedGlyph& glyph : text->glyphs.as_slice()) {
          size_t len = glyph.range.len();
          std::span<const ShapedGlyph> one(&glyph, 1);
          widths.push(len, inline_guards::em_at(glyph.x_advance, glyph.size).to_raw());
          stretchability.push(len, finite_raw(glyph_run_stretchability(one)));
          shrinkability.push(len, finite_raw(glyph_run_shrinkability(one)));
          justifiables.push(len, glyph.justifiable ? 1 : 0);
        }
      } else {
        size_t len = range.len();
        widths.push(len, finite_raw(item_width_estimate(item)));
        stretchability.push(len, 0);
        shrinkability.push(len, 0);
        justifiables.push(len, 0);
      }
      // Glyph ranges need not add up to the item's range, for instance when two glyphs share a
      // cluster. Resizing to the item's end keeps index and text offset in step for the next item.
      widths.adjust(range.end);
      stretchability.adjust(range.end);
      shrinkability.adjust(range.end);
      justifiables.adjust(range.end);
    }
  }
};

InlineLine empty_line() { return InlineLine{}; }

// With width 100, a candidate measuring 60 becomes pending. If the next one measures 110, the
// pending line is pushed, and the rest is measured again from the new start as a line of its own.
std::vector<InlineLine> linebreak_simple(Engine& engine, const PreparedParagraph& prepared, Abs width) {
  TimingScope timing("linebreak_simple");
  std::vector<InlineLine> lines;
  lines.reserve(16);
  LineWidths widths(prepared);
  size_t start = 0;
  // The longest candidate that fits so far: its end and breakpoint. Only chosen lines are built.
  std::optional<std::pair<size_t, Breakpoint>> pending;
  auto push = [&](size_t end, Breakpoint bp) {
    const InlineLine* pred = lines.empty() ? nullptr : &lines.back();
    // The new line is complete before push_back runs, so `pred` may point into `lines` even if the
    // vector then reallocates.
    lines.push_back(build_line(engine, prepared, {start, end}, bp, pred));
    start = end;
  };

  breakpoints(prepared, [&](size_t end, Breakpoint bp) {
    // A forced break ends its line whatever it measures: that line is built at once.
    std::optional<InlineLine> forced;
    // Reads `start` and the last line at the time of the call, so calling it again after a push
    // measures the shortened range. For a mandatory break it also replaces `forced`, which
    // discards the line built from the old start.
    auto measure = [&]() {
      const InlineLine* pred = lines.empty() ? nullptr : &lines.back();
      if (!is_mandatory(bp)) return widths.measure(engine, {start, end}, bp, pred);
      forced = build_line(engine, prepared, {start, end}, bp, pred);
      return forced->width;
    };
    Abs attempt = measure();
    if (!width.fits(attempt) && pending) {
      push(pending->first, pending->second);
      pending.reset();
      attempt = measure();
    }
    // The forced line already spans everything from `start`, including any pending candidate, so
    // that candidate must be dropped or its text would appear twice.
    if (forced) {
      lines.push_back(std::move(*forced));
      start = end;
      pending.reset();
    } else if (!width.fits(attempt)) {
      // Nothing shorter is pending at this point, so the segment cannot be broken further and goes
      // out as an overfull line.
      push(end, bp);
      pending.reset();
    } else {
      pending.emplace(end, bp);
    }
  });
  if (pending) push(pending->first, pending->second);
  return lines;
}

struct ApproxEntry {
  size_t pred = 0;
  double total = 0;
  size_t end = 0;
  Breakpoint breakpoint = Breakpoint::mandatory();
  bool unbreakable = false;
};

}  // namespace

double linebreak_optimized_approximate(Engine& engine, const PreparedParagraph& prepared, Abs width,
                                       const CostMetrics& metrics) {
  TimingScope timing("linebreak_optimized_approximate");
  LineEstimates estimates(prepared);
  std::string_view text = *prepared.text;
  bool justified = prepared.config->justify;

  // Entry 0 is the root: it ends at byte 0 and stands for no line. `active` is the first entry
  // still considered as a line start.
  std::vector<ApproxEntry> table{ApproxEntry{}};
  size_t active = 0;
  size_t prev_end = 0;
  breakpoints(prepared, [&](size_t end, Breakpoint bp) {
    std::optional<ApproxEntry> best;
    for (size_t i = active; i < table.size(); ++i) {
      const ApproxEntry& entry = table[i];
      size_t start = entry.end;
      // True when the line would hold just the one segment since the previous breakpoint;
      // line_cost uses it to recognise a runt at a mandatory break.
      bool unbreakable = prev_end == start;
      bool justify = justified && !is_mandatory(bp);
      bool consecutive_dash = is_hyphen(entry.breakpoint) && is_hyphen(bp);
      // Trailing spaces are left out of all four estimates, so a line is not judged too wide for
      // the space at its break.
      size_t trimmed = trimmed_end(text, start, end);
      Abs line_width = Abs::raw(estimates.widths.estimate(start, trimmed));
      if (is_hyphen(bp)) line_width += metrics.approx_hyphen_width;
      double ratio = raw_ratio(prepared, width, line_width, Abs::raw(estimates.stretchability.estimate(start, trimmed)),
                               Abs::raw(estimates.shrinkability.estimate(start, trimmed)),
                               static_cast<size_t>(estimates.justifiables.estimate(start, trimmed)));
      double cost = line_cost(metrics, bp, ratio, justify, unbreakable, consecutive_dash, true);
      // A start whose line is already too long is retired for later, longer lines. Only the front
      // of the window moves, so an overfull start behind a usable one stays. The retired start
      // still competes for this breakpoint, which leaves an entry even when all lines are
      // overfull.
      if (ratio < metrics.min_ratio && active == i) active = i + 1;
      double total = entry.total + cost;
      // On equal totals the later start wins, because the comparison includes equality.
      if (!best || best->total >= total) best = ApproxEntry{i, total, end, bp, unbreakable};
    }
    // No line may span a mandatory break. Set before the push, `active` is the index of the entry
    // about to be added, so the next lines start there.
    if (is_mandatory(bp)) active = table.size();
    if (best) table.push_back(*best);
    prev_end = end;
  });

  std::vector<size_t> path;
  // Each predecessor index is smaller than its own entry's, so the walk ends at the root.
  for (size_t idx = table.size() - 1; idx != 0; idx = table[idx].pred) path.push_back(idx);
  std::reverse(path.begin(), path.end());

  // The bound is the exact cost of the approximate layout's lines.
  InlineLine pred = empty_line();
  size_t start = 0;
  double bound = 0;
  for (size_t idx : path) {
    const ApproxEntry& entry = table[idx];
    InlineLine attempt = build_line(engine, prepared, {start, entry.end}, entry.breakpoint, &pred);
    auto [ratio, cost] =
        line_ratio_and_cost(prepared, metrics, width, pred, attempt, entry.breakpoint, entry.unbreakable);
    // An overfull line makes the total useless as a limit; infinity switches pruning off in the
    // exact pass.
    if (ratio < metrics.min_ratio) return kInfinity;
    pred = std::move(attempt);
    start = entry.end;
    bound += cost;
  }
  return bound;
}

namespace {

struct ExactEntry {
  InlineLine line;
  size_t pred = 0;
  double total = 0;
  size_t end = 0;
};

}  // namespace

// Same recurrence as the approximate pass, but each candidate is really built with its
// predecessor's line, so this pass is costly and depends on pruning.
std::vector<InlineLine> linebreak_optimized_bounded(Engine& engine, const PreparedParagraph& prepared, Abs width,
                                                    const CostMetrics& metrics, double bound) {
  TimingScope timing("linebreak_optimized_bounded");
  std::vector<ExactEntry> table;
  table.push_back(ExactEntry{empty_line(), 0, 0, 0});
  size_t active = 0;
  size_t prev_end = 0;
  breakpoints(prepared, [&](size_t end, Breakpoint bp) {
    std::optional<ExactEntry> best;
    std::optional<double> lower;
    for (size_t i = active; i < table.size(); ++i) {
      const ExactEntry& entry = table[i];
      size_t start = entry.end;
      bool unbreakable = prev_end == start;
      // Skips building the line when even the floor cost exceeds the bound. It continues rather
      // than breaks, because a later entry may have a smaller total. The epsilon absorbs rounding,
      // so a layout costing just the bound survives.
      if (lower && entry.total + *lower > bound + kBoundEpsilon) continue;
      InlineLine attempt = build_line(engine, prepared, {start, end}, bp, &entry.line);
      auto [ratio, cost] = line_ratio_and_cost(prepared, metrics, width, entry.line, attempt, bp, unbreakable);
      if (ratio < metrics.min_ratio && active == i) active = i + 1;
      double total = entry.total + cost;
      // Starts are tried from earliest to latest, so lines get shorter. Once one is loose, its
      // cost serves as the floor for the remaining starts at this breakpoint.
      if (ratio > 0 && !lower && !has_negative_width(attempt)) lower = cost;
      if (total > bound + kBoundEpsilon) continue;
      if (!best || best->total >= total) best = ExactEntry{std::move(attempt), i, total, end};
    }
    if (is_mandatory(bp)) active = table.size();
    if (best) table.push_back(std::move(*best));
    prev_end = end;
  });

  // Pruning may leave a breakpoint without an entry, so the last entry can stop short of the
  // text's end. The table is emptied before the unbounded rerun to release its lines.
  if (table.back().end != prepared.text->size()) {
    table.clear();
    // Without a bound nothing is pruned, so the rerun reaches the end; should it ever fall short,
    // first fit still breaks the whole text rather than rerunning again.
    if (bound == kInfinity) return linebreak_simple(engine, prepared, width);
    return linebreak_optimized_bounded(engine, prepared, width, metrics, kInfinity);
  }

  std::vector<InlineLine> lines;
  lines.reserve(16);
  for (size_t idx = table.size() - 1; idx != 0;) {
    // Moved into a local because the resize destroys the slot. Predecessors have lower indexes, so
    // cutting the tail never removes one still needed.
    ExactEntry entry = std::move(table[idx]);
    table.resize(idx);
    lines.push_back(std::move(entry.line));
    idx = entry.pred;
  }
  std::reverse(lines.begin(), lines.end());
  return lines;
}

namespace {

std::vector<InlineLine> linebreak_optimized(Engine& engine, const PreparedParagraph& prepared, Abs width) {
  TimingScope timing("linebreak_optimized");
  CostMetrics metrics = CostMetrics::of(*prepared.config);
  double bound = linebreak_optimized_approximate(engine, prepared, width, metrics);
  return linebreak_optimized_bounded(engine, prepared, width, metrics, bound);
}

}  // namespace

// Unjustified text has a minimum of 0, so any line wider than the space counts as overfull. The
// configured costs scale the defaults: a hyphenation factor of 2 gives 270.
CostMetrics CostMetrics::of(const InlineConfig& config) {
  CostMetrics metrics;
  metrics.min_ratio = config.justify ? -1.0 : 0.0;
  metrics.min_approx_ratio = config.justify ? -0.5 : 0.0;
  Abs hyphen = config.font_size * 0.33;
  metrics.approx_hyphen_width = hyphen.is_finite() ? hyphen : Abs::zero();
  metrics.hyph_cost = 135.0 * (config.costs.hyphenation ? config.costs.hyphenation->get() : 1.0);
  metrics.runt_cost = 100.0 * (config.costs.runt ? config.costs.runt->get() : 1.0);
  return metrics;
}

double raw_ratio(const PreparedParagraph& prepared, Abs available, Abs line_width, Abs stretchability,
                 Abs shrinkability, size_t justifiables) {
  Abs delta = available - line_width;
  // Without this, a rounding residue of -1e-12 on a line that cannot shrink would divide by zero,
  // clamp to -2 and count as overfull. A true 0/0 becomes 0, a perfect fit.
  if (delta.approx_eq(Abs::zero())) delta = Abs::zero();
  Abs adjustability = delta >= Abs::zero() ? stretchability : shrinkability;
  double ratio = nan_to_zero(delta.to_raw() / adjustability.max(Abs::zero()).to_raw());
  if (ratio > 1) {
    // Beyond full stretch, the ratio grows by the extra space per justifiable, in units of half
    // the font size. With 12 to fill, stretchability 4, 4 justifiables and size 10: extra is 2 and
    // the ratio 1 + 2/5 = 1.4.
    Abs extra = (delta - adjustability) / static_cast<double>(std::max<size_t>(justifiables, 1));
    ratio = nan_to_zero(1 + extra.to_raw() / (prepared.config->font_size / 2.0).to_raw());
  }
  return std::clamp(ratio, kMinRatio, kMaxRatio);
}

double line_cost(const CostMetrics& metrics, Breakpoint breakpoint, double ratio, bool justify, bool unbreakable,
                 bool consecutive_dash, bool approx) {
  double minimum = approx ? metrics.min_approx_ratio : metrics.min_ratio;
  double base = 1;
  if (ratio < minimum) {
    base = 1 + kOverfullBadness;
  } else if (!is_mandatory(breakpoint) || justify || ratio < 0) {
    base = 1 + nan_to_zero(kBadnessFactor * std::pow(std::abs(ratio), 3));
  }
  double penalty = 0;
  if (unbreakable && is_mandatory(breakpoint)) penalty += metrics.runt_cost;
  if (is_hyphen(breakpoint)) {
    // Hyphens near a word's edge cost more. With 2 before and 3 after, steps are 3 + 2 = 5, and
    // the default 135 becomes 1.75 * 135 = 236.25.
    int steps = std::max(0, kHyphenEdgeLimit - breakpoint.hyphen_before) +
                std::max(0, kHyphenEdgeLimit - breakpoint.hyphen_after);
    penalty += (1 + kHyphenEdgeStep * steps) * metrics.hyph_cost;
  }
  if (consecutive_dash) penalty += metrics.hyph_cost;
  double sum = nan_to_zero(base + penalty);
  return nan_to_zero(sum * sum);
}

std::pair<double, double> line_ratio_and_cost(const PreparedParagraph& prepared, const CostMetrics& metrics,
                                              Abs available, const InlineLine& predecessor, const InlineLine& attempt,
                                              Breakpoint breakpoint, bool unbreakable) {
  double ratio = raw_ratio(prepared, available, attempt.width, attempt.stretchability(), attempt.shrinkability(),
                           attempt.justifiables());
  // Goes by the dashes of the built lines, whereas the approximate pass can only compare
  // breakpoint kinds.
  bool consecutive_dash = predecessor.dash.has_value() && attempt.dash.has_value();
  double cost = line_cost(metrics, breakpoint, ratio, attempt.justify, unbreakable, consecutive_dash, false);
  return {ratio, cost};
}

PrefixSums PrefixSums::with_capacity(size_t n) {
  PrefixSums sums;
  sums.m_summed.reserve(n);
  return sums;
}

// A zero `len` adds to the total without a new entry, so the metric shows up at the next recorded
// byte.
void PrefixSums::push(size_t len, double metric) {
  m_total += metric;
  m_summed.insert(m_summed.end(), len, m_total);
}

std::vector<InlineLine> linebreak(Engine& engine, const PreparedParagraph& prepared, Abs width) {
  if (prepared.config->linebreaks == Linebreaks::Optimized) return linebreak_optimized(engine, prepared, width);
  return linebreak_simple(engine, prepared, width);
}

}  // namespace runel
