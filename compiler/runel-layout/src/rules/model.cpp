// Rules of document-model elements: headings and titles, each shown as a block, figures and
// their captions, the divider, footnote markers and entries, outlines and their lines,
// references, quotes, citation groups and bibliographies.
#include <optional>
#include <utility>
#include <vector>

#include "../inline/guards.h"
#include "blocks.h"
#include "rules.h"
#include "runel/layout/grid_layout.h"
#include "runel/layout/flow.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/visualize/line.gen.h"
#include "runel/library/gen/model/divider.gen.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/layout/destination.h"
#include "runel/library/text/smartquote.h"
#include "runel/library/text/translations.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/model/reference.gen.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/model/title.h"
#include "runel/library/model/works.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/align_elem.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/size.h"
#include "runel/library/text/text_elem.h"

namespace runel::rules {

namespace {

// An empty `weak` leaves the field unset, which is not the same as setting it to false: the value
// then comes from the styles or the element's default.
Content h_spacing(Length amount, std::optional<bool> weak) {
  HElem h{Spacing(Rel<Length>(amount)), std::nullopt};
  if (weak) h.weak = *weak;
  return pack(std::move(h));
}

// The side at which the text direction starts.
Sides<std::optional<Rel<Length>>> start_inset(Dir dir, Rel<Length> amount) {
  // One side is set and the other three stay unset rather than zero. An amount of 1.5em lands on
  // the left for left-to-right text and on the right for right-to-left text, so callers can pair
  // it with a negative spacing at the start of the first line.
  Sides<std::optional<Rel<Length>>> inset;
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
  // With no horizontal part in the alignment the answer is false, and `show_heading` then skips
  // measuring and adds no automatic indent.
  std::optional<HAlignment> x = AlignElem::get_alignment(styles).x();
  return x && resolve(*x, styles) == AxisAlignment::Start;
}

// The width of the numbers laid out alone, in an unbounded region.
SourceResult<Abs> measure_width(Engine& engine, const Content& numbers, Location anchor, StyleChain styles) {
  // The link ties this trial layout to the heading's location. It is declared before the locator,
  // which points at it, and so outlives it; the frame is dropped once its width is read.
  LocatorLink link = LocatorLink::measure(numbers.span(), anchor);
  Locator locator(0, &link);
  // An infinite width leaves no edge at which a long number could wrap, so the result is the width
  // it takes up on one line.
  SingleRegion region{Size(Abs::inf(), Abs::inf()), Axes<bool>(false, false)};
  Frame frame = RUNEL_TRY(flow::layout_frame(engine, numbers, locator, styles, region));
  return frame.width();
}

}  // namespace

// Wrapped lines hang under the heading's text, not under its number. The block is inset by the
// indent on the start side, and a negative spacing of the same size pulls the first line back. In
// 12pt text a number 20pt wide needs a gap of 0.3em = 3.6pt, so the indent is 23.6pt: the number
// starts at -23.6 + 23.6 = 0 and the text at 23.6pt, where the later lines start too.
SourceResult<Content> show_heading(const Content& content, Engine& engine, StyleChain styles) {
  const HeadingElem& elem = unpack<HeadingElem>(content);
  Content realized = elem.body;

  // A custom indent applies even to a heading without a number. The automatic one starts at zero
  // and grows only below, for a numbered heading aligned to the start.
  Smart<Length> hanging = elem.hanging_indent_with(styles);
  bool automatic = hanging.is_auto();
  Abs indent = automatic ? Abs::zero() : hanging.custom_value().resolve(styles);

  if (std::optional<Numbering> numbering = elem.numbering_with(styles)) {
    // The counter is displayed at the heading's own location, which gives the number in effect
    // there and not the final one; a numbered heading must therefore carry a location.
    Location location = *content.header().location;
    Counter counter(CounterKey::selector(Selector::elem(HeadingElem::vtable())));
    Content numbers = RUNEL_TRY(counter.display_at(engine, location, styles, *numbering, content.span()));
    // The span has to be set before the measuring, because `measure_width` takes it from the
    // numbers for its locator link.
    numbers = std::move(numbers).spanned(content.span());
    Em gap(0.3);
    if (automatic && aligned_to_start(styles)) {
      Abs width = RUNEL_TRY(measure_width(engine, numbers, location, styles));
      indent = inline_guards::nan_free(width + resolve_em(gap, styles));
    }
    // This spacing must stay equal to the gap counted in the indent, or the first line's text
    // would no longer line up with the wrapped lines. Measuring comes before this step, while the
    // numbers are still on their own.
    realized = numbers + h_spacing(Length(gap), true) + realized;
  }

  // Headings without a number, those not aligned to the start and those with a custom indent of
  // zero end here, unless a custom indent says otherwise, and need neither inset nor negative
  // spacing.
  if (indent.is_zero()) return BlockElem::packed(std::move(realized));
  // The spacing is part of the text, so it moves the first line alone, while the inset below moves
  // every line.
  realized = h_spacing(Length(inline_guards::nan_free(-indent)), std::nullopt) + realized;
  BlockElem block;
  block.body = BlockBody(std::move(realized));
  block.inset = start_inset(TextElem::resolved_dir(styles), Rel<Length>(Length{indent}));
  return pack(std::move(block));
}

// The body is worked out from the element and the styles together, and a failure there is returned
// in place of a block.
SourceResult<Content> show_title(const Content& content, Engine&, StyleChain styles) {
  Content body = RUNEL_TRY(TitleElem::resolve_body(content, styles));
  return BlockElem::packed(std::move(body));
}

// Body and caption apart by the gap, in one block that floats when the figure is placed.
SourceResult<Content> show_figure(const Content& content, Engine&, StyleChain styles) {
  const FigureElem& elem = unpack<FigureElem>(content);
  Span span = content.span();
  Content realized = elem.body;
  if (std::optional<Packed<FigureCaption>> caption = elem.caption_with(styles)) {
    // The gap exists only together with a caption, so a figure without one gets no extra space
    // below its body.
    VElem gap{Spacing(Rel<Length>(elem.gap_with(styles))), true, std::nullopt};
    Content spacing = pack(std::move(gap)).spanned(span);
    Content shown = std::move(*caption).into_content();
    // The position is read from the caption through the styles, so a set rule on captions can move
    // it. Top gives caption, gap, body; any other value gives body, gap, caption.
    bool top = unpack<FigureCaption>(shown).position_with(styles) == OuterVAlignment::Top;
    std::vector<Content> seq;
    seq.push_back(top ? shown : realized);
    seq.push_back(std::move(spacing));
    seq.push_back(top ? realized : shown);
    realized = Content::sequence(std::move(seq));
  }
  // The paragraph break goes in before the block is made, so it closes the text inside the figure
  // and not the text around it.
  realized += ParbreakElem::shared().spanned(span);
  realized = BlockElem::packed(std::move(realized)).spanned(span);

  PlacementScope scope = elem.scope_with(styles);
  std::optional<Smart<VAlignment>> placement = elem.placement_with(styles);
  // Placement has three cases: unset keeps the block in the flow, automatic floats it and leaves
  // the side open, and a given side floats it there. An unset placement is thus not the same as an
  // automatic one.
  if (!placement) {
    // Parent scope has a meaning only for a float, so asking for it without placement is reported
    // as an error instead of being ignored.
    if (scope != PlacementScope::Parent) return realized;
    return Err(Diagnostics{
        CompilerDiagnostic::error_at_str(span, "parent-scoped placement is only available for floating figures")
            .and_hint_str("you can enable floating placement with `figure(placement: auto, ..)`")});
  }
  // A placement of top becomes center and top together, while an automatic one stays automatic as
  // a whole. Body and caption float as one, since the finished block is the place element's body.
  PlaceElem place;
  place.alignment = placement->is_auto()
                        ? Smart<Alignment>::auto_()
                        : Smart<Alignment>::custom(Alignment::both(HAlignment::Center, placement->custom_value()));
  place.scope = scope;
  place.float_ = true;
  place.body = std::move(realized);
  return pack(std::move(place)).spanned(span);
}

// `show_figure` puts the caption in as an element, not as finished text, so the text is built here
// when the caption itself is shown, under the styles in effect for it.
SourceResult<Content> show_figure_caption(const Content& content, Engine& engine, StyleChain styles) {
  Content realized = RUNEL_TRY(FigureCaption::realize(content, engine, styles));
  return BlockElem::packed(std::move(realized));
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
  // The hole has to come before the tag to reach the space in front of the marker. The tag's own
  // paged rule returns its body, so tagging does not change what is drawn.
  return HElem::hole() + PdfMarkerTag::Label(std::move(sup));
}

SourceResult<Content> show_footnote_entry(const Content& content, Engine& engine, StyleChain styles) {
  FootnoteEntryParts parts = RUNEL_TRY(FootnoteEntry::realize(content, engine, styles));
  Length indent = unpack<FootnoteEntry>(content).indent_with(styles);
  std::vector<Content> seq;
  // The indent is spacing within the text and not an inset, so it shifts the entry's first line
  // only. In 10pt text the gap between number and note is 0.05em = 0.5pt.
  seq.push_back(h_spacing(indent, std::nullopt));
  seq.push_back(PdfMarkerTag::Label(std::move(parts.prefix)));
  seq.push_back(h_spacing(Length(Em(0.05)), true));
  seq.push_back(std::move(parts.body));
  return Content::sequence(std::move(seq));
}

SourceResult<Content> show_outline(const Content& content, Engine& engine, StyleChain styles) {
  std::optional<Content> title = OutlineElem::realize_title(content, styles);
  std::vector<Content> entries = RUNEL_TRY(OutlineElem::realize_flat(content, engine, styles));
  // Only the entries go inside the tag; the title is put in front of it afterwards. Without a
  // title the tagged entries are the whole result.
  Content body = PdfMarkerTag::OutlineBody(Content::sequence(std::move(entries)));
  if (!title) return body;
  return std::move(*title) + std::move(body);
}

namespace {

// What a screen reader says for a line: the prefix, the quoted body, the word for page and the
// page number.
SharedString outline_line_alt(const std::optional<Content>& prefix, const Content& body, const Content& page,
                              StyleChain styles) {
  Locale locale = Locale::get_in(styles);
  SmartQuotes quotes = SmartQuotes::get(SmartQuoteElem::get_quotes(styles), locale.lang, locale.region,
                                        SmartQuoteElem::get_alternative(styles));
  // In an English document, prefix 1.2, body Scope and page 7 give: 1.2, then Scope between the
  // opening and closing double quotes, then page 7. The quotes and the word for page both follow
  // the locale.
  std::string alt;
  if (prefix) alt += plain_text(*prefix).view();
  alt += ' ';
  alt += quotes.double_open;
  alt += plain_text(body).view();
  alt += quotes.double_close;
  alt += ' ';
  alt += localized_str(locale.lang, locale.region, "page");
  alt += ' ';
  alt += plain_text(page).view();
  return SharedString(alt);
}

}  // namespace

SourceResult<Content> show_outline_entry(const Content& content, Engine& engine, StyleChain styles) {
  Context context(std::nullopt, styles);
  Span span = content.span();
  std::optional<Content> prefix = RUNEL_TRY(OutlineEntry::resolve_prefix(content, engine, context, span));
  HintedResult<Content> body = OutlineEntry::resolve_body(content);
  if (body.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(span, body.error().message())});
  Content page = RUNEL_TRY(OutlineEntry::resolve_page(content, engine, context, span));
  // The spoken text must be made before the line is built: the steps below move the page into the
  // inner content and may move the prefix too.
  SharedString alt = outline_line_alt(prefix, body.value(), page, styles);
  Content inner = RUNEL_TRY(OutlineEntry::build_inner(content, context, span, body.value(), std::move(page)));

  Content line;
  // An equation's line is its prefix directly followed by the rest, in a plain block. Other
  // elements go through the outline's indentation, with a gap of 0.5em between prefix and text.
  if (unpack<OutlineEntry>(content).element.is<EquationElem>()) {
    line = BlockElem::packed(prefix.value_or(Content::empty()) + std::move(inner)).spanned(span);
  } else {
    line = RUNEL_TRY(OutlineEntry::indent(content, engine, context, span, std::move(prefix), std::move(inner),
                                          Length(Em(0.5))));
  }
  HintedResult<Location> location = OutlineEntry::element_location(content);
  if (location.is_err()) return Err(location.error().into_diagnostics(span));
  // The link wraps the finished line, so prefix, text and page number all lead to the listed
  // element.
  return std::move(line).linked(Destination::location(location.value()), std::move(alt));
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
    // The holes are weak, zero-width spacings on both sides of the body, so spaces at its ends
    // collapse and the quotation marks sit close to the words.
    realized = QuoteElem::quoted(HElem::hole() + realized + HElem::hole(), styles);
  }
  std::optional<Attribution> attribution = elem.attribution_with(styles);
  if (block) {
    realized = BlockElem::packed(std::move(realized)).spanned(content.span());
    if (attribution) {
      // The quotes are already inside the first block, so the attribution stays outside them, in
      // an end-aligned block of its own. In 10pt text the weak gap between the two is 9pt.
      VElem gap{Spacing(Rel<Length>(Length(Em(0.9)))), true, std::nullopt};
      realized += pack(std::move(gap));
      realized += BlockElem::packed(attribution->realize(content.span()))
                      .aligned(Alignment(HAlignment::End));
    }
    PadElem pad;
    // No side is set here, so the amount of padding comes from the styles in effect or the
    // element's defaults.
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

namespace {

// Numeric styles label their entries: two columns, the labels located at their entries so that
// citations can link to them.
SourceResult<Content> bibliography_grid(const Content& content, Engine& engine, StyleChain styles,
                                        const RenderedReferences& rendered) {
  Span span = content.span();
  std::vector<GridChild> cells;
  cells.reserve(rendered.entries.size() * 2);
  for (const ReferenceEntry& entry : rendered.entries) {
    GridCell label;
    // An entry without a prefix still gets an empty label cell. The grid fills row by row, two
    // cells to an entry, so a skipped cell would shift all later entries into the wrong column.
    label.body = PdfMarkerTag::ListItemLabel(Content(entry.prefix.value_or(Content::empty())).located(entry.backlink));
    cells.push_back(GridChild{pack(std::move(label)).spanned(span)});
    GridCell reference;
    reference.body = PdfMarkerTag::BibEntry(entry.reference);
    cells.push_back(GridChild{pack(std::move(reference)).spanned(span)});
  }
  GridElem grid;
  grid.children = std::move(cells);
  grid = std::move(grid)
             .with_columns(TrackSizings({Sizing::auto_(), Sizing::auto_()}))
             .with_column_gutter(TrackSizings({Sizing(Rel<Length>(Length(Em(0.65))))}))
             .with_row_gutter(TrackSizings({Sizing(Rel<Length>(ParElem::get_spacing(styles)))}));
  Content packed = pack(std::move(grid)).spanned(span);
  // The packed grid is handed straight to `layout_grid` and does not pass through the grid's own
  // show rule. Its synthesis is therefore run here, after packing and before the layout block
  // takes the content.
  RUNEL_TRY(GridElem::synthesize(packed, engine, styles));
  return PdfMarkerTag::Bibliography(true, pack(multi_block(packed, layout_grid)));
}

// Other styles give one block per entry, with a hanging indent where the style asks for one.
Content bibliography_blocks(const Content& content, StyleChain styles, const RenderedReferences& rendered) {
  std::vector<Content> blocks;
  blocks.reserve(rendered.entries.size());
  Length indent(Em(1.5));
  for (const ReferenceEntry& entry : rendered.entries) {
    // With no label to carry it, the location that citations link to goes on the reference itself.
    Content realized = PdfMarkerTag::BibEntry(Content(entry.reference).located(entry.backlink));
    Content block;
    if (rendered.hanging_indent) {
      BlockElem hanging;
      // As in `show_heading`, a negative spacing cancels the inset on the first line: in 10pt text
      // -15pt against +15pt. The indent is a fixed 1.5em, so nothing has to be measured.
      hanging.body = BlockBody(h_spacing(-indent, std::nullopt) + realized);
      hanging.inset = start_inset(TextElem::resolved_dir(styles), Rel<Length>(indent));
      block = pack(std::move(hanging));
    } else {
      block = BlockElem::packed(std::move(realized));
    }
    blocks.push_back(std::move(block).spanned(content.span()));
  }
  return PdfMarkerTag::Bibliography(false, Content::sequence(std::move(blocks)));
}

}  // namespace

SourceResult<Content> show_bibliography(const Content& content, Engine& engine, StyleChain styles) {
  std::vector<Content> seq;
  if (std::optional<Content> title = BibliographyElem::realize_title(content, styles)) seq.push_back(std::move(*title));
  std::shared_ptr<const Works> works = RUNEL_TRY(Works::generate(engine, content.span()));
  // The location is the key by which the works find this bibliography's entries, so without one
  // there is nothing to look up and an error is returned.
  if (!content.header().location) {
    return Err(diag::internal_error("bibliography has no location").into_diagnostics(content.span()));
  }
  // The result is a plain pointer, so `works` has to stay in scope for as long as `rendered` is
  // used.
  const RenderedReferences* rendered = RUNEL_TRY(works->bibliography(*content.header().location, content.span()));
  bool labelled = false;
  // One prefix is enough to choose the grid, where entries without one get an empty label. With no
  // entries the flag stays false and the result is an empty run of blocks.
  for (const ReferenceEntry& entry : rendered->entries) labelled = labelled || entry.prefix.has_value();
  if (labelled) {
    seq.push_back(RUNEL_TRY(bibliography_grid(content, engine, styles, *rendered)));
  } else {
    seq.push_back(bibliography_blocks(content, styles, *rendered));
  }
  return Content::sequence(std::move(seq));
}

SourceResult<Content> show_cite_group(const Content& content, Engine& engine, StyleChain) {
  return CiteGroup::realize(content, engine);
}

SourceResult<Content> show_csl_light(const Content& content, Engine&, StyleChain) {
  // The delta is relative to the weight in effect: 400 becomes 300 and 700 becomes 600, so
  // lightened parts of bold text stay bolder than those of regular text.
  return Content(unpack<CslLightElem>(content).body).styled_with_property(TextElem::set_weight_delta(-100));
}

SourceResult<Content> show_csl_indent(const Content& content, Engine&, StyleChain) {
  PadElem pad;
  // As with block quotes, the sides are left unset for the styles or the defaults to fill.
  pad.body = unpack<CslIndentElem>(content).body;
  return pack(std::move(pad));
}

}  // namespace runel::rules
