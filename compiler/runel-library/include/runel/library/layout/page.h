// The page settings and page breaks: the binding side, the parity a page break aims at, the page
// ranges of an export, and the readers of the `page` and `pagebreak` set rules and calls.
//
// Everything here is a plain value; copy it freely and share it across threads. The readers take
// what they read out of the argument record and stop at the first failed argument; leftover
// arguments are for the caller to reject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/margin.h"
#include "runel/library/layout/part_alignment.h"
#include "runel/library/layout/rel.h"
#include "runel/library/model/numbering.h"
#include "runel/library/visualize/paint.h"

namespace runel {

class Args;

namespace page {

// The side on which the pages are bound, which makes `inside` and `outside` margins concrete.
enum class Binding : uint8_t { Left = 0, Right = 1 };

// "Left" or "Right".
std::string_view debug_name(Binding v);

}  // namespace page

// Whether a page number is even or odd.
enum class Parity : uint8_t { Even = 0, Odd = 1 };

// "Even" or "Odd".
std::string_view debug_name(Parity v);

// The alignment `left` or `right`; other alignments fail with "must be `left` or `right`", other
// values with the mismatch expecting alignment.
template <>
struct Reflect<page::Binding> {
  static CastInfo input() { return Reflect<Alignment>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Alignment>::castable(v); }
};
template <>
struct FromValue<page::Binding> {
  static HintedResult<page::Binding> from_value(Value v);
};
template <>
struct IntoValue<page::Binding> {
  static Value into_value(page::Binding v);
};

// The strings "even" and "odd".
template <>
struct Reflect<Parity> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Parity> {
  static HintedResult<Parity> from_value(Value v);
};
template <>
struct IntoValue<Parity> {
  static Value into_value(Parity v);
};

// Inclusive ranges of page numbers (counted from 1); an absent bound is open.
class PageRanges {
 public:
  struct Range {
    std::optional<NonZero<uint64_t>> first;
    std::optional<NonZero<uint64_t>> last;
  };

  PageRanges() = default;
  explicit PageRanges(std::vector<Range> ranges) : m_ranges(std::move(ranges)) {}

  const std::vector<Range>& ranges() const { return m_ranges; }

  // Whether any range holds the page; an empty list holds none.
  bool includes_page(NonZero<uint64_t> page) const;
  // The same for the page at this zero-based index. The largest index has no page number and is
  // never included.
  bool includes_page_index(size_t index) const;

 private:
  std::vector<Range> m_ranges;
};

// What a `page` set rule sets, in field order; a member is present exactly when its argument was
// given, or, for the width and height, when a paper gave them.
struct PageSet {
  std::optional<Smart<Length>> width;
  std::optional<Smart<Length>> height;
  std::optional<bool> flipped;
  std::optional<Margin> margin;
  std::optional<Bleed> bleed;
  std::optional<Smart<page::Binding>> binding;
  std::optional<NonZero<uint64_t>> columns;
  std::optional<Smart<std::optional<Paint>>> fill;
  std::optional<std::optional<Numbering>> numbering;
  std::optional<Smart<std::optional<Content>>> supplement;
  std::optional<PartAlignment<HAlignment, OuterVAlignment>> number_align;
  std::optional<Smart<std::optional<Content>>> header;
  std::optional<Rel<Length>> header_ascent;
  std::optional<Smart<std::optional<Content>>> footer;
  std::optional<Rel<Length>> footer_descent;
  std::optional<std::optional<Content>> background;
  std::optional<std::optional<Content>> foreground;
};

// The paper (named, or else the first positional argument naming a paper), then the settings by
// name. An explicit width or height wins over the paper's for that direction only.
SourceResult<PageSet> page_set(Args& args);

// A `page` call: the set rule's settings and the required body.
struct PageConstruct {
  PageSet styles;
  Content body;
};
// The settings as in `page_set`, then the first positional argument as the body ("missing
// argument: body" without one).
SourceResult<PageConstruct> page_construct(Args& args);

// What a `pagebreak` set rule sets; a member is present exactly when its argument was given.
struct PagebreakSet {
  std::optional<bool> weak;
  std::optional<std::optional<Parity>> to;
};
SourceResult<PagebreakSet> pagebreak_set(Args& args);

// The fields a `pagebreak` call gives, in field order. `boundary` is never an argument, so a call
// always leaves it unset.
struct PagebreakFields {
  std::optional<bool> weak;
  std::optional<std::optional<Parity>> to;
  std::optional<bool> boundary;
};
SourceResult<PagebreakFields> pagebreak_construct(Args& args);

}  // namespace runel
