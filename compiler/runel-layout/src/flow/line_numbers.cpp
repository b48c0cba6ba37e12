// Line numbers: once a page flow has composed a column, the markers that paragraph layout left on
// numbered lines are found in the column's frame, each gets a number laid out through the line
// counter, and the numbers go into the column's start or end margin with their baselines on the
// lines' baselines. Numbers that would overlap the one above are left out.
#include <algorithm>
#include <utility>
#include <vector>

#include "flow_parts.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/introspection/counter.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/length.h"

namespace runel::flow {

namespace {

// The counter of line markers. The markers themselves never step it: each number steps it where
// the number is placed, so a number left out counts nothing.
const Counter& line_counter() {
  // Never released: content built from it may outlive every static destructor.
  static const Counter* const kCounter =
      new Counter(CounterKey::selector(Selector::elem(Element(ParLineMarker::vtable()))));
  return *kCounter;
}

// Number frames and the reset skip the fragment memo: their content repeats for every line with
// only the locator differing, so the memo would gather one entry per line under one key and replay
// them all on every lookup, quadratic in the lines of a document. Keying by the locator too does not
// help: each memoised call sees a fresh tracked introspector whose counter caches start empty, so
// every number would compute the line counter's whole sequence again.
SourceResult<Frame> layout_number_frame(Engine& engine, const Content& content, const Locator& locator,
                                        StyleChain styles, Size size) {
  Regions regions{size, size.y, Axes<bool>(false, false), {}, std::nullopt};
  Fragment fragment = RUNEL_TRY(layout_fragment_impl(engine, content, locator, styles, regions, 1, Rel<Abs>()));
  return std::move(fragment).into_frame();
}

// A step of the line counter and its new value in the numbering, as one artifact. The number's
// own line is not numbered: it would only leave a marker that no flow looks for.
Content number_content(const Numbering& numbering) {
  const Counter& counter = line_counter();
  std::vector<Content> children;
  children.push_back(counter.update(Span::detached(), CounterUpdate::step(*NonZero<uint64_t>::make(1))));
  children.push_back(pack(CounterDisplayElem{counter, Smart<Numbering>::custom(numbering), false}));
  return Content::sequence(std::move(children))
      .styled_with_property(ParLine::set_numbering(std::nullopt))
      .artifact(ArtifactKind::LineNumber);
}

// A laid-out number: where its top goes for its baseline to sit on its line's, and its marker.
struct LineNumber {
  Abs top;
  const ParLineMarker* marker;
  Frame frame;
};

}  // namespace

std::optional<FlowLineNumberConfig> line_number_config(FlowLevel level, StyleChain shared) {
  if (level != FlowLevel::Page) return std::nullopt;
  FlowLineNumberConfig config;
  config.scope = ParLine::get_numbering_scope(shared);
  Smart<Length> width = PageElem::get_flipped(shared) ? PageElem::get_height(shared) : PageElem::get_width(shared);
  // A page of automatic width has no size to scale with: the clearance becomes its lower bound.
  Abs page = width.is_custom() ? width.custom_value().resolve(shared) : Abs::zero();
  Abs low = Length(Em(0.75)).resolve(shared).max(Abs::zero());
  Abs high = Length(Em(2.5)).resolve(shared).max(Abs::zero());
  config.default_clearance = (page * 0.026).max(low).min(high);
  return config;
}

std::vector<std::pair<Abs, Content>> find_line_markers(const Frame& frame) {
  std::vector<std::pair<Abs, Content>> out;
  find_elements_in(frame, ParLineMarker::vtable(), Abs::zero(), out);
  return out;
}

SourceResult<void> number_lines(Engine& engine, const FlowConfig& config, const FlowLineNumberConfig& numbering,
                                const Locator& locator, size_t column, Frame& output, RegionReads* reads) {
  SplitLocator split = locator.split();
  if (column == 0 && numbering.scope == LineNumberingScope::Page) {
    if (reads != nullptr) reads->locator = true;
    Content reset = line_counter().update(Span::detached(), CounterUpdate::set(CounterState::init(false)));
    Frame frame =
        RUNEL_TRY(layout_number_frame(engine, reset, split.next_inner(unit_key()), config.shared, Size::zero()));
    output.push_frame(Point::zero(), std::move(frame));
  }

  std::vector<std::pair<Abs, Content>> markers = find_line_markers(output);
  if (markers.empty()) return {};
  if (reads != nullptr) reads->locator = true;
  std::stable_sort(markers.begin(), markers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<LineNumber> numbers;
  std::optional<Abs> prev_bottom;
  Abs max_width;
  // Lines of one paragraph share their numbering: its content is built once for a run of them.
  const Numbering* built_for = nullptr;
  Content content;
  const Size unbounded(Abs::inf(), Abs::inf());
  for (const auto& [y, elem] : markers) {
    if (prev_bottom && y < *prev_bottom) continue;
    const ParLineMarker& marker = unpack<ParLineMarker>(elem);
    if (!marker.numbering) continue;
    if (!built_for || !(*built_for == *marker.numbering)) {
      content = number_content(*marker.numbering);
      built_for = &*marker.numbering;
    }
    Frame frame =
        RUNEL_TRY(layout_number_frame(engine, content, split.next_inner(unit_key()), config.shared, unbounded));
    Abs top = y - frame.baseline().value_or(frame.height());
    prev_bottom = y + frame.height().max(Abs::pt(1));
    max_width.set_max(frame.width());
    numbers.push_back(LineNumber{top, &marker, std::move(frame)});
  }

  const bool last_of_several = config.column_count >= 2 && column + 1 == config.column_count;
  for (LineNumber& number : numbers) {
    const ParLineMarker& marker = *number.marker;
    OuterHAlignment margin = last_of_several ? OuterHAlignment::End : marker.number_margin;
    bool start = resolve(margin, config.shared) == AxisAlignment::Start;
    Abs clearance = marker.number_clearance.is_custom() ? marker.number_clearance.custom_value().resolve(config.shared)
                                                        : numbering.default_clearance;
    Abs x = start ? -max_width - clearance : output.width() + clearance;
    AxisAlignment align = marker.number_align.is_custom() ? resolve(marker.number_align.custom_value(), config.shared)
                          : start                         ? AxisAlignment::End
                                                          : AxisAlignment::Start;
    Abs shift = aligned_position(align, max_width - number.frame.width());
    output.push_frame(Point(x + shift, number.top), std::move(number.frame));
  }
  return {};
}

}  // namespace runel::flow
