// Rules of document-model elements: headings and titles, each shown as a block, and the divider.
#include <optional>
#include <utility>

#include "../inline/guards.h"
#include "rules.h"
#include "runel/layout/flow.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/visualize/line.gen.h"
#include "runel/library/gen/model/divider.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/model/title.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/align_elem.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/size.h"
#include "runel/library/text/text_elem.h"

namespace runel::rules {

namespace {

Content h_spacing(Length amount, std::optional<bool> weak) {
  HElem h{Spacing(Rel<Length>(amount)), std::nullopt};
  if (weak) h.weak = *weak;
  return pack(std::move(h));
}

// The side at which the text direction starts.
Sides<std::optional<Rel<Length>>> start_inset(Dir dir, Abs indent) {
  Sides<std::optional<Rel<Length>>> inset;
  Rel<Length> amount(Length{indent});
  switch (dir.kind()) {
    case Dir::LTR: inset.left = amount; break;
    case Dir::RTL: inset.right = amount; break;
    case Dir::TTB: inset.top = amount; break;
    case Dir::BTT: inset.bottom = amount; break;
  }
  return inset;
}

// Whether the alignment in effect starts lines where the text direction starts.
bool aligned_to_start(StyleChain styles) {
  std::optional<HAlignment> x = AlignElem::get_alignment(styles).x();
  return x && resolve(*x, styles) == AxisAlignment::Start;
}

// The width of the numbers laid out alone, in an unbounded region.
SourceResult<Abs> measure_width(Engine& engine, const Content& numbers, Location anchor, StyleChain styles) {
  LocatorLink link = LocatorLink::measure(numbers.span(), anchor);
  Locator locator(0, &link);
  SingleRegion region{Size(Abs::inf(), Abs::inf()), Axes<bool>(false, false)};
  Frame frame = RUNEL_TRY(flow::layout_frame(engine, numbers, locator, styles, region));
  return frame.width();
}

}  // namespace

SourceResult<Content> show_heading(const Content& content, Engine& engine, StyleChain styles) {
  const HeadingElem& elem = unpack<HeadingElem>(content);
  Content realized = elem.body;

  Smart<Length> hanging = elem.hanging_indent_with(styles);
  bool automatic = hanging.is_auto();
  Abs indent = automatic ? Abs::zero() : hanging.custom_value().resolve(styles);

  if (std::optional<Numbering> numbering = elem.numbering_with(styles)) {
    Location location = *content.header().location;
    Counter counter(CounterKey::selector(Selector::elem(HeadingElem::vtable())));
    Content numbers = RUNEL_TRY(counter.display_at(engine, location, styles, *numbering, content.span()));
    numbers = std::move(numbers).spanned(content.span());
    Em gap(0.3);
    if (automatic && aligned_to_start(styles)) {
      Abs width = RUNEL_TRY(measure_width(engine, numbers, location, styles));
      indent = inline_guards::nan_free(width + resolve_em(gap, styles));
    }
    realized = numbers + h_spacing(Length(gap), true) + realized;
  }

  if (indent.is_zero()) return BlockElem::packed(std::move(realized));
  realized = h_spacing(Length(inline_guards::nan_free(-indent)), std::nullopt) + realized;
  BlockElem block;
  block.body = BlockBody(std::move(realized));
  block.inset = start_inset(TextElem::resolved_dir(styles), indent);
  return pack(std::move(block));
}

SourceResult<Content> show_title(const Content& content, Engine&, StyleChain styles) {
  Content body = RUNEL_TRY(TitleElem::resolve_body(content, styles));
  return BlockElem::packed(std::move(body));
}

// A default line, which the line's own rule then lays out; the divider's span stays on it so that
// its diagnostics and jumps point at the divider.
SourceResult<Content> show_divider(const Content& content, Engine&, StyleChain) {
  return pack(LineElem{}).spanned(content.span());
}

}  // namespace runel::rules
