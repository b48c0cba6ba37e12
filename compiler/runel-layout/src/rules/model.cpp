// Rules of document-model elements: headings and titles, each shown as a block, the divider,
// footnote markers and entries, references and quotes.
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
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/model/reference.gen.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/gen/text/shift.gen.h"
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

// The marker is a superscript behind a zero-width weak space, so that a space before it goes.
SourceResult<Content> show_footnote(const Content& content, Engine& engine, StyleChain styles) {
  Content number = RUNEL_TRY(FootnoteElem::realize(content, engine, styles));
  SuperElem super;
  super.body = std::move(number);
  Content sup = pack(std::move(super)).spanned(content.span());
  return HElem::hole() + PdfMarkerTag::Label(std::move(sup));
}

SourceResult<Content> show_footnote_entry(const Content& content, Engine& engine, StyleChain styles) {
  FootnoteEntryParts parts = RUNEL_TRY(FootnoteEntry::realize(content, engine, styles));
  Length indent = unpack<FootnoteEntry>(content).indent_with(styles);
  std::vector<Content> seq;
  seq.push_back(h_spacing(indent, std::nullopt));
  seq.push_back(PdfMarkerTag::Label(std::move(parts.prefix)));
  seq.push_back(h_spacing(Length(Em(0.05)), true));
  seq.push_back(std::move(parts.body));
  return Content::sequence(std::move(seq));
}

SourceResult<Content> show_ref(const Content& content, Engine& engine, StyleChain styles) {
  return RefElem::realize(content, engine, styles);
}

// Inline quotes are quoted unless told otherwise, block quotes only when told; an inline quote
// shows an attribution only as a citation.
SourceResult<Content> show_quote(const Content& content, Engine&, StyleChain styles) {
  const QuoteElem& elem = unpack<QuoteElem>(content);
  bool block = elem.block_with(styles);
  Content realized = elem.body;
  Smart<bool> quotes = elem.quotes_with(styles);
  if (quotes.is_auto() ? !block : quotes.custom_value()) {
    realized = QuoteElem::quoted(HElem::hole() + realized + HElem::hole(), styles);
  }
  std::optional<Attribution> attribution = elem.attribution_with(styles);
  if (block) {
    realized = BlockElem::packed(std::move(realized)).spanned(content.span());
    if (attribution) {
      VElem gap{Spacing(Rel<Length>(Length(Em(0.9)))), true, std::nullopt};
      realized += pack(std::move(gap));
      realized += BlockElem::packed(attribution->realize(content.span()))
                      .aligned(Alignment(HAlignment::End));
    }
    PadElem pad;
    pad.body = std::move(realized);
    return pack(std::move(pad));
  }
  if (attribution && attribution->as_label()) {
    CiteElem cite{*attribution->as_label(), {}, {}, {}};
    realized += SpaceElem::shared();
    realized += pack(std::move(cite)).spanned(content.span());
  }
  return realized;
}

}  // namespace runel::rules
