/*
 * Turns the content of one equation into a single tree of math items. Control alternates between
 * resolve_into, which realizes content into element and style pairs, and resolve_pair, which picks
 * the handler for a pair; handlers call back for their bodies. They share one working list in
 * MathResolver: a handler appends at the end, and one that needs its body as a unit notes the
 * list's length first and takes back what lies beyond. Styles reach children through chains whose
 * links live in the arenas, so the arenas must outlive the items. Errors travel upwards as
 * SourceResult and abandon the resolution.
 */
#include "runel/library/math/ir/resolver.h"

#include "runel/library/math/ir/payloads.h"

#include <unicode/uchar.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "math/chars.h"
#include "math/ir/processing.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/foundations/target.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/math/accent.gen.h"
#include "runel/library/gen/math/attach.gen.h"
#include "runel/library/gen/math/cancel.gen.h"
#include "runel/library/gen/math/frac.gen.h"
#include "runel/library/gen/math/lr.gen.h"
#include "runel/library/gen/math/matrix.gen.h"
#include "runel/library/gen/math/mod.gen.h"
#include "runel/library/gen/math/op.gen.h"
#include "runel/library/gen/math/root.gen.h"
#include "runel/library/gen/math/underover.gen.h"
#include "runel/library/gen/text/linebreak.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/layout/frame.h"
#include "runel/library/math/equation.h"
#include "runel/library/math/style.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_settings.h"
#include "runel/library/text/text_styles.h"
#include "runel/syntax/lexer.h"
#include "runel/timing/timing.h"
#include "runel/utils/fatal.h"
#include "runel/utils/graphemes.h"
#include "runel/utils/utf8.h"

namespace runel {

// Text in an equation is measured by the bounds of its glyphs at top and bottom and gets no
// overhang. resolve_text links these settings over the equation's own styles.
const Styles& math_text_styles() {
  static const Styles* const kStyles = [] {
    // Allocated once and never freed: chains link to this list by address, so it has to stay in
    // place for as long as items keep such chains.
    auto* styles = new Styles();
    styles->push(TextElem::set_top_edge(MetricOrLength<TopEdgeMetric>::metric(TopEdgeMetric::Bounds)));
    styles->push(TextElem::set_bottom_edge(MetricOrLength<BottomEdgeMetric>::metric(BottomEdgeMetric::Bounds)));
    styles->push(TextElem::set_overhang(false));
    return styles;
  }();
  return *kStyles;
}

namespace {

// One resolution: the locator children are drawn from, the engine, the caller's arenas and the one
// working list every step appends to and takes its own items back from.
struct MathResolver {
  // Text lines, boxes and external elements draw their locators from here one after another, and
  // realization gets it too, so the order in which children are resolved is also the order of the
  // draws.
  SplitLocator locator;
  Engine& engine;
  RealizeArenas& arenas;
  // A step may take back or change only the items beyond the length it saw on entry; those before
  // it belong to the callers still running.
  std::vector<MathItem> items;
  // Nested resolutions under way.
  size_t depth = 0;
};

// Content nests without bound, each level a few frames of this file and of realization: past this
// many the resolution stops with an error instead of running out of stack.
constexpr size_t kMaxResolveDepth = 256;

// Counts one level for as long as it lives. The destructor also runs on the early returns of
// failed resolutions, so the count stays balanced; a copy would count down twice, hence no
// copying.
struct DepthGuard {
  explicit DepthGuard(size_t& depth) : m_depth(depth) { m_depth++; }
  ~DepthGuard() { m_depth--; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  size_t& m_depth;
};

// The span is that of the content at which the limit was passed, so the message points at the
// innermost level reached.
Diagnostics resolve_depth_exceeded(Span span) {
  return HintedString::new_("maximum layout depth exceeded")
      .and_hint_str("try to reduce the amount of nesting in your layout")
      .into_diagnostics(span);
}

// A chain links to the chain it extends by address, so the outer link is copied into the arenas
// first: the parameter it came in would be gone before the items that keep the chain.
StyleChain link_styles(MathResolver& ctx, StyleChain styles, const Styles& list) {
  // With nothing to add the chain can be handed back as it is, which saves the copy into the
  // arena.
  if (list.empty()) return styles;
  const StyleChain* outer = ctx.arenas.bump.copy(styles);
  return outer->chain(list);
}

// The new link refers to its style list, so the list is stored in the arenas before the link is
// made; a local list would be gone when this returns.
StyleChain chain_style(MathResolver& ctx, StyleChain styles, Style style) {
  return link_styles(ctx, styles, ctx.arenas.styles.store(Styles::from(std::move(style))));
}

// Same for a whole list. The empty check comes before the store so that an empty list takes no
// room in the arenas.
StyleChain chain_styles(MathResolver& ctx, StyleChain styles, Styles list) {
  if (list.empty()) return styles;
  return link_styles(ctx, styles, ctx.arenas.styles.store(std::move(list)));
}

// Content built on the spot, such as a delimiter symbol, goes through here before it is resolved:
// the reference returned points into the arenas and outlives the function that built the content.
const Content& alloc_content(MathResolver& ctx, Content content) { return ctx.arenas.store(std::move(content)); }

// No value means automatic. Symbols pass that on to the alphabet selection, while text_line
// replaces it by upright.
std::optional<bool> italic_setting(StyleChain styles) {
  Smart<bool> italic = EquationElem::get_italic(styles);
  if (italic.is_auto()) return std::nullopt;
  return italic.custom_value();
}

// No value when the equation sets no variant, which leaves the family to the alphabet selection.
std::optional<symbol_tables::LetterFamily> family_setting(StyleChain styles) {
  std::optional<MathVariant> variant = EquationElem::get_variant(styles);
  if (!variant) return std::nullopt;
  return letter_family(*variant);
}

// `text` with every character mapped into the alphabet its styles select.
std::string styled_text(std::string_view text, std::optional<symbol_tables::LetterFamily> family, bool bold,
                        std::optional<bool> italic) {
  // One character can map to several, so the inner loop drains the mapping before the next
  // character is decoded; decode moves pos past what it read.
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = math_chars::decode(text, pos);
    symbol_tables::ToStyle styled =
        symbol_tables::to_style(c, symbol_tables::MathStyle::select(c, family, bold, italic));
    while (std::optional<char32_t> next = styled.next()) push_utf8(out, *next);
  }
  return out;
}

// Null for spacing, line breaks and other items that are not components, and for components of
// another kind. Callers use it as a filter: a delimiter or accent that did not resolve to a glyph
// simply gets no stretch request.
MathComponent* glyph_component(MathItem& item) {
  MathComponent* component = item.component();
  return component && component->tag() == MathKindTag::Glyph ? component : nullptr;
}

// The component must have the Glyph tag; std::get throws for another kind. Callers check the tag
// themselves or come through glyph_component.
GlyphItem& glyph_of(MathComponent& component) { return *std::get<std::unique_ptr<GlyphItem>>(component.kind); }

MathItem make_item(MathKind kind, MathProperties props, StyleChain styles) {
  return MathItem(MathComponent{props, std::move(kind), styles});
}

template <class T>
MathKind payload_kind(T payload) {
  return MathKind(std::make_unique<T>(std::move(payload)));
}

// A processed list as one item: a single line as it is, several as rows of columns.
MathItem process_into_item(std::vector<MathItem> items, StyleChain styles) {
  // No closing delimiter follows this list, hence the first flag. The rows are asked for padded,
  // unlike those of an lr group, because they become the rows of one lines item.
  math_ir::ProcessedItems processed = math_ir::process_into_rows(std::move(items), styles, false, true);
  if (processed.single) return MathItem::from_items(std::move(processed.items), styles);
  return make_item(payload_kind(MathLinesItem{std::move(processed.rows), false}), MathProperties::default_(styles),
                   styles);
}

// Moves the items in [start, end) out and then erases their empty shells, so what lay before start
// keeps its index and what lay behind end moves up to start. With 7 items, taking 4 to 7 leaves
// the first 4. Requires start <= end <= size.
std::vector<MathItem> take_from(std::vector<MathItem>& items, size_t start, size_t end) {
  std::vector<MathItem> taken;
  taken.reserve(end - start);
  for (size_t i = start; i < end; i++) taken.push_back(std::move(items[i]));
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(start), items.begin() + static_cast<std::ptrdiff_t>(end));
  return taken;
}

// Declared ahead because the handlers below and this function call each other.
SourceResult<void> resolve_into(MathResolver& ctx, const Content& content, StyleChain styles);

// Resolves content to exactly one item and, on success, leaves the working list as long as it was
// on entry. On an error the items already appended stay behind, which does no harm as the whole
// resolution ends.
SourceResult<MathItem> resolve_into_item(MathResolver& ctx, const Content& content, StyleChain styles) {
  size_t start = ctx.items.size();
  RUNEL_TRY(resolve_into(ctx, content, styles));
  // A lone item needs no processing and keeps its own kind, so callers can still find a glyph or a
  // fence and adjust it. A lone line break or alignment point is a mark for the row processing and
  // must go through it. An empty body also falls through and becomes an item made from an empty
  // list.
  if (ctx.items.size() == start + 1) {
    MathItem::Kind kind = ctx.items.back().kind();
    if (kind != MathItem::Kind::Linebreak && kind != MathItem::Kind::AlignPoint) {
      MathItem item = std::move(ctx.items.back());
      ctx.items.pop_back();
      return item;
    }
  }
  return process_into_item(take_from(ctx.items, start, ctx.items.size()), styles);
}

// The default vertical request of a large operator in display size.
void install_default_stretch(MathComponent& component) {
  // An explicit vertical request is kept; only a missing or a default one is set to the default.
  // The component has to be a glyph, which both callers test.
  GlyphItem& glyph = glyph_of(component);
  if (!glyph.stretch.is_explicit(StretchAxis::Vertical)) glyph.stretch.vertical = StretchInfo::with_explicit(false);
}

// Integrals keep their attachments beside them even in display size.
bool is_integral(char32_t c) { return (c >= U'\u222B' && c <= U'\u2233') || (c >= U'\u2A0B' && c <= U'\u2A1C'); }

// Appends one glyph item per grapheme cluster, so a symbol followed by a combining mark or a
// variation selector stays together. Class and limits follow from the character after styling.
SourceResult<void> resolve_symbol(MathResolver& ctx, const Content& elem, StyleChain styles) {
  std::string_view text = unpack<SymbolElem>(elem).text.view();
  std::optional<symbol_tables::LetterFamily> family = family_setting(styles);
  bool bold = EquationElem::get_bold(styles);
  std::optional<bool> italic = italic_setting(styles);
  while (!text.empty()) {
    size_t len = graphemes::first_cluster_len(text);
    // A zero length would leave the text as long as before and the loop without end, so the rest
    // is then taken as one cluster.
    if (len == 0) len = text.size();
    std::string_view cluster = text.substr(0, len);
    text.remove_prefix(len);

    // The cluster is dropped only if all its characters are default ignorable, since it would then
    // show nothing. One visible character keeps the cluster whole, ignorable parts included.
    bool ignorable = true;
    for (size_t pos = 0; pos < cluster.size();) ignorable &= text::is_default_ignorable(math_chars::decode(cluster, pos));
    if (ignorable) continue;

    std::string styled = styled_text(cluster, family, bold, italic);
    // A glyph item stands for one cluster, so a mapping that breaks a cluster apart ends the
    // program here instead of reaching layout.
    if (graphemes::first_cluster_len(styled) != styled.size()) fatal("a styled math symbol is not one cluster");
    size_t pos = 0;
    // Only the first character decides the class; combining marks behind it do not change what
    // kind of symbol this is.
    char32_t first = math_chars::decode(styled, pos);
    std::optional<MathClass> cls = default_math_class(first);
    // Relations carry their attachments above and below in any size, large operators only in
    // display size, and the rest beside them. The integral U+222B, though large, stays at Never.
    MathLimits limits = MathLimits::Never;
    if (cls == MathClass::Relation) limits = MathLimits::Always;
    if (cls == MathClass::Large) limits = is_integral(first) ? MathLimits::Never : MathLimits::Display;

    MathProperties props = MathProperties::default_(styles, elem.span());
    props.limits = limits;
    props.class_ = cls;
    GlyphItem glyph{SharedString(styled), {}, std::nullopt, false};
    // A large operator in display size grows by default. The request is marked as not explicit, so
    // it can be told from one the document made.
    if (cls == MathClass::Large && props.size == MathSize::Display) {
      glyph.stretch.vertical = StretchInfo::with_explicit(false);
    }
    ctx.items.push_back(make_item(payload_kind(std::move(glyph)), props, styles));
  }
  return {};
}

// Accepts ASCII digits with at most one dot: "12", "3.14", ".5" and "5." pass, while "1.2.3",
// "1,000", "-1", a lone dot and the empty string do not.
bool is_number(std::string_view line) {
  size_t dots = 0;
  size_t digits = 0;
  for (char c : line) {
    if (c == '.') {
      dots++;
    } else if (c >= '0' && c <= '9') {
      digits++;
    } else {
      return false;
    }
  }
  return dots <= 1 && digits > 0;
}

// Makes a number item or a text item from one line. A number keeps the equation's own styles and
// draws no locator; other text gets the text chain and is an alphabetic item with spacing around
// it.
MathItem text_line(MathResolver& ctx, const Content& elem, std::string_view line, StyleChain styles,
                   StyleChain text_chain) {
  // Text runs stay upright unless italic is asked for.
  std::string styled =
      styled_text(line, family_setting(styles), EquationElem::get_bold(styles), italic_setting(styles).value_or(false));
  // The test looks at the line before styling: bold or another alphabet may have replaced the
  // digits with characters outside 0 to 9.
  if (is_number(line)) {
    return make_item(payload_kind(MathNumberItem{SharedString(styled)}), MathProperties::default_(styles, elem.span()),
                     styles);
  }
  Locator locator = ctx.locator.next(elem.span());
  MathProperties props = MathProperties::default_(text_chain, elem.span());
  props.class_ = MathClass::Alphabetic;
  props.spaced = true;
  return make_item(payload_kind(MathTextItem{locator, SharedString(styled)}), props, text_chain);
}

SourceResult<void> resolve_text(MathResolver& ctx, const Content& elem, StyleChain styles) {
  StyleChain text_chain = link_styles(ctx, styles, math_text_styles());
  std::vector<std::string_view> lines = lexer::split_newlines(unpack<TextElem>(elem).text.view());
  // A final line break ends the last line and does not start a new one, so text ending in one
  // gives no empty last row.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  // A single line is pushed directly and takes part in the equation's row as an ordinary item.
  // Otherwise the lines are stacked in a block, which for text without any line has no rows.
  if (lines.size() == 1) {
    ctx.items.push_back(text_line(ctx, elem, lines[0], styles, text_chain));
    return {};
  }
  MathLinesItem block;
  block.center_on_axis = true;
  // Each line becomes a row with one column.
  for (std::string_view line : lines) {
    std::vector<MathItem> row;
    row.push_back(text_line(ctx, elem, line, styles, text_chain));
    block.rows.push_back(std::move(row));
  }
  ctx.items.push_back(make_item(payload_kind(std::move(block)), MathProperties::default_(styles), styles));
  return {};
}

// True for exactly 100% with no absolute and no em part, the size at which lr and stretch record
// no requested size.
bool is_default_size(const Rel<Length>& size) {
  return size.rel == Ratio::one() && size.abs.abs.is_zero() && size.abs.em.is_zero();
}

// False for items without a component or without a class; resolve_lr relies on that when it
// dereferences the component after this test.
bool is_delimiter_class(const MathItem& item) {
  const MathComponent* component = item.component();
  if (!component || !component->props.class_) return false;
  MathClass cls = *component->props.class_;
  return cls == MathClass::Opening || cls == MathClass::Closing || cls == MathClass::Fence;
}

// An empty class compares unequal to every class, so unclassified items give false.
bool has_class(const MathItem& item, MathClass cls) {
  const MathComponent* component = item.component();
  return component && component->props.class_ == cls;
}

bool is_weak_spacing(const MathItem& item) {
  const MathSpacing* spacing = item.spacing();
  return spacing && spacing->weak;
}

// An lr group over several lines: one fenced piece per cell, all sharing one list of the cells,
// with the opening delimiter on the first and the closing one on the last.
std::vector<MathItem> multiline_fenced(std::vector<std::vector<MathItem>> rows, std::optional<MathItem> open,
                                       std::optional<MathItem> close, StyleChain styles, Span span) {
  // The cells are flattened into one list owned jointly by the pieces. Each piece knows the whole
  // list and its own index, so all fences of the group can be measured against the same contents.
  auto shared = std::make_shared<std::vector<MathItem>>();
  // Flattening loses where rows end, so the cell counts are noted first. Rows of 2 and 3 cells
  // give counts 2 and 3, and the second row's pieces get the indices 2, 3 and 4.
  std::vector<size_t> counts;
  for (std::vector<MathItem>& row : rows) {
    counts.push_back(row.size());
    for (MathItem& cell : row) shared->push_back(std::move(cell));
  }
  std::vector<MathItem> out;
  size_t k = 0;
  for (size_t r = 0; r < counts.size(); r++) {
    // Line breaks and alignment points are put back between the pieces, so the processing of the
    // surrounding list splits the group into the same rows and columns.
    if (r > 0) out.push_back(MathItem::linebreak());
    bool last_row = r + 1 == counts.size();
    for (size_t j = 0; j < counts[r]; j++) {
      if (j > 0) out.push_back(MathItem::align_point());
      std::optional<MathItem> piece_open;
      // Each delimiter is moved out once: the opening one into the first cell of the first row,
      // the closing one into the last cell of the last row.
      if (r == 0 && j == 0) piece_open = std::move(open);
      std::optional<MathItem> piece_close;
      if (last_row && j + 1 == counts[r]) piece_close = std::move(close);
      out.push_back(MathItem::fenced(std::move(piece_open), std::move(piece_close), FencedBody::shared(shared, k + j),
                                     true, styles, span));
    }
    k += counts[r];
  }
  return out;
}

// Resolves the body onto the end of the working list, finds the part to fence in place, sets the
// stretch of its delimiters and puts the fenced result back where that part was. A body on several
// lines comes back as several fenced pieces.
SourceResult<void> resolve_lr(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const LrElem& lr = unpack<LrElem>(elem);
  Rel<Length> size = lr.size_with(styles);
  const Content* body = &lr.body;
  // The body may be wrapped in an equation element. It is opened first, so that the test for a
  // nested group below sees what is inside.
  if (body->is<EquationElem>()) body = &unpack<EquationElem>(*body).body;
  // A nested group of the default size is the same group: `lr(lr(..))` fences once.
  if (body->is<LrElem>() && is_default_size(unpack<LrElem>(*body).size_with(styles))) body = &unpack<LrElem>(*body).body;

  size_t start = ctx.items.size();
  RUNEL_TRY(resolve_into(ctx, *body, styles));
  std::vector<MathItem>& items = ctx.items;
  // Tags and items marked ignorant at either end stay outside the fence and keep their places. Of
  // tag, "(", x, ")", tag only the middle three are fenced; without this the tag would hide the
  // delimiter from the tests on the first and last item.
  auto outside = [](const MathItem& item) {
    const MathComponent* component = item.component();
    return item.kind() == MathItem::Kind::Tag || (component && component->props.ignorant);
  };
  size_t lo = start;
  size_t hi = items.size();
  while (lo < hi && outside(items[lo])) lo++;
  while (hi > lo && outside(items[hi - 1])) hi--;
  // The body is empty or made up only of such outside items, which stay in the list as they are.
  if (lo == hi) return {};

  Abs abs = size.abs.abs + size.abs.em.at(TextElem::resolved_size(styles));
  // Set only for a size that differs from the default, so that an untouched lr leaves no request
  // of its own on the glyph.
  std::optional<Rel<Length>> requested;
  if (!is_default_size(size)) requested = size;
  auto vertical_request = [&](Ratio ratio) {
    StretchInfo info = StretchInfo::with_explicit(true);
    info.requested = requested;
    info.relative = Rel<Abs>(ratio, abs);
    info.shortfall = Em(0.1);
    return info;
  };
  // Delimiters grow in height only, so any horizontal request is cleared. An item that is no glyph
  // is left alone.
  auto delimiter_stretch = [&](MathItem& item) {
    if (MathComponent* glyph = glyph_component(item)) {
      glyph_of(*glyph).stretch.horizontal = std::nullopt;
      glyph_of(*glyph).stretch.vertical = vertical_request(size.rel);
    }
  };

  // With a single item there is no pair of delimiters to look for. If it is already fenced, like a
  // matrix or an inner lr of its own size, this size is given to its existing delimiters and no
  // second fence is added.
  if (hi - lo == 1) {
    MathItem& only = items[lo];
    MathComponent* component = only.component();
    if (component && component->tag() == MathKindTag::Fenced) {
      MathFencedItem& fenced = *std::get<std::unique_ptr<MathFencedItem>>(component->kind);
      if (fenced.open) delimiter_stretch(*fenced.open);
      if (fenced.close) delimiter_stretch(*fenced.close);
      // Middle delimiters that an lr group has claimed follow the new size too. A glyph never
      // marked by resolve_mid has no value in mid and is passed over.
      auto claimed = [&](MathItem& item) {
        MathComponent* glyph = glyph_component(item);
        if (glyph && glyph_of(*glyph).mid == true) delimiter_stretch(item);
      };
      // A fence built on one line at the end of this function holds a group, whose items are
      // looked through one by one; another body is tested as the single item it is.
      MathItem& inner = fenced.body.get_mut();
      MathComponent* inner_component = inner.component();
      if (inner_component && inner_component->tag() == MathKindTag::Group) {
        for (MathItem& item : std::get<std::unique_ptr<MathGroupItem>>(inner_component->kind)->items) claimed(item);
      } else {
        claimed(inner);
      }
    } else if (MathComponent* glyph = glyph_component(only)) {
      // A lone glyph keeps only the absolute part of the size: the ratio is zero, and its
      // horizontal request is left as it was.
      glyph_of(*glyph).stretch.vertical = vertical_request(Ratio::zero());
    }
    return {};
  }

  // Position decides the side, not the class the character came with: in "]a[" the first bracket
  // becomes the opening one and the last the closing one. At least two items are left here, so
  // first and last are different.
  if (is_delimiter_class(items[lo])) {
    delimiter_stretch(items[lo]);
    items[lo].component()->props.class_ = MathClass::Opening;
  }
  if (is_delimiter_class(items[hi - 1])) {
    delimiter_stretch(items[hi - 1]);
    items[hi - 1].component()->props.class_ = MathClass::Closing;
  }
  // Only marks not yet claimed are taken, and turning mid to true records that. Marks inside a
  // nested fence are not in this range, as that fence is one item here.
  for (size_t i = lo; i < hi; i++) {
    MathComponent* glyph = glyph_component(items[i]);
    if (glyph && glyph_of(*glyph).mid == false) {
      glyph_of(*glyph).mid = true;
      delimiter_stretch(items[i]);
    }
  }

  // Removal starts at lo, so lo remains the place to insert the result: behind the leading outside
  // items and in front of the trailing ones.
  std::vector<MathItem> inner = take_from(items, lo, hi);
  bool has_open = has_class(inner.front(), MathClass::Opening);
  bool has_close = has_class(inner.back(), MathClass::Closing);
  // Weak spacing hugging a delimiter would only widen the fence.
  if (has_open && inner.size() > 1 && is_weak_spacing(inner[1])) inner.erase(inner.begin() + 1);
  // Works on the list as the line above left it. From "(", weak space, ")" the space is already
  // gone, two items remain, and nothing more is removed.
  if (has_close && inner.size() > 2 && is_weak_spacing(inner[inner.size() - 2])) inner.erase(inner.end() - 2);
  std::optional<MathItem> open;
  std::optional<MathItem> close;
  if (has_open) {
    open = std::move(inner.front());
    inner.erase(inner.begin());
  }
  if (has_close && !inner.empty()) {
    close = std::move(inner.back());
    inner.pop_back();
  }
  // The closing delimiter has been taken off the list, so the processing is told whether one
  // follows. The rows stay unpadded, because each cell would become a fenced piece of its own.
  math_ir::ProcessedItems processed = math_ir::process_into_rows(std::move(inner), styles, close.has_value(), false);
  if (!processed.single) {
    std::vector<MathItem> pieces = multiline_fenced(std::move(processed.rows), std::move(open), std::move(close), styles,
                                                    elem.span());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(lo), std::make_move_iterator(pieces.begin()),
                 std::make_move_iterator(pieces.end()));
    return {};
  }
  // The content is wrapped in a group even if it is a single item, which is the form the lookup of
  // middle delimiters in an enclosing lr expects first.
  MathItem group =
      make_item(payload_kind(MathGroupItem{std::move(processed.items)}), MathProperties::default_(styles), styles);
  MathItem fenced =
      MathItem::fenced(std::move(open), std::move(close), FencedBody::owned(std::move(group)), true, styles, elem.span());
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(lo), std::move(fenced));
  return {};
}

// The text becomes one item that is treated as a large operator, whatever class it had. Its limits
// come from the element alone, so those the symbol brought along are replaced.
SourceResult<void> resolve_op(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const OpElem& op = unpack<OpElem>(elem);
  MathItem item = RUNEL_TRY(resolve_into_item(ctx, op.text, styles));
  if (MathComponent* component = item.component()) {
    component->props.class_ = MathClass::Large;
    if (component->tag() == MathKindTag::Glyph && component->props.size == MathSize::Display) {
      install_default_stretch(*component);
    }
    component->props.limits = op.limits_with(styles) ? MathLimits::Display : MathLimits::Never;
  }
  ctx.items.push_back(std::move(item));
  return {};
}

// Only a pure length has a width in an equation: fractions and ratios vanish.
void resolve_h(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const HElem& h = unpack<HElem>(elem);
  if (!h.amount.is_rel() || h.amount.rel().rel.get() != 0.0) return;
  // The font size in effect here goes along with the length, since an em part can only be turned
  // into a width with it.
  ctx.items.push_back(MathItem(MathSpacing{h.amount.rel().abs, TextElem::resolved_size(styles), h.weak.value_or(false)}));
}

// The body is cramped because a line sits above it; the underline in resolve_pair leaves its
// body's styles as they are. The position 0 stands for above and 1 for below.
SourceResult<void> resolve_overline(MathResolver& ctx, const Content& elem, StyleChain styles) {
  StyleChain cramped = chain_style(ctx, styles, EquationElem::set_cramped(true));
  MathItem body = RUNEL_TRY(resolve_into_item(ctx, unpack<MathOverlineElem>(elem).body, cramped));
  ctx.items.push_back(MathItem::line(std::move(body), 0, styles, elem.span()));
  return {};
}

// One to four primes are a single character, so 3 takes kPrimes[2], the triple prime, and is
// resolved like a typed symbol. Zero and counts from 5 up become an item that carries the count.
SourceResult<void> resolve_primes(MathResolver& ctx, const Content& elem, StyleChain styles) {
  static constexpr std::string_view kPrimes[] = {"\u2032", "\u2033", "\u2034", "\u2057"};
  uint64_t count = unpack<PrimesElem>(elem).count;
  if (count >= 1 && count <= 4) {
    const Content& symbol =
        alloc_content(ctx, SymbolElem::packed(SharedString(kPrimes[count - 1])).spanned(elem.span()));
    MathItem item = RUNEL_TRY(resolve_into_item(ctx, symbol, styles));
    ctx.items.push_back(std::move(item));
    return {};
  }
  // The span places the error of a count too large to lay out.
  ctx.items.push_back(
      make_item(payload_kind(MathPrimesItem{count}), MathProperties::default_(styles, elem.span()), styles));
  return {};
}

// The body is resolved first and the class put over the result, so it wins over the class its
// symbol has by default.
SourceResult<void> resolve_class(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const ClassElem& class_elem = unpack<ClassElem>(elem);
  MathItem item = RUNEL_TRY(resolve_into_item(ctx, class_elem.body, styles));
  if (MathComponent* component = item.component()) {
    MathClass cls = class_elem.class_;
    component->props.class_ = cls;
    // The limits follow the new class and replace the earlier ones. There is no exception for
    // integrals here: one that is explicitly classed as large gets its limits in display size.
    component->props.limits = cls == MathClass::Large      ? MathLimits::Display
                              : cls == MathClass::Relation ? MathLimits::Always
                                                           : MathLimits::Never;
    if (component->tag() == MathKindTag::Glyph && component->props.size == MathSize::Display &&
        cls == MathClass::Large) {
      install_default_stretch(*component);
    }
  }
  ctx.items.push_back(std::move(item));
  return {};
}

// The items are changed in place and not gathered into one, because the enclosing lr looks for
// middle delimiters among the items of its own level.
SourceResult<void> resolve_mid(MathResolver& ctx, const Content& elem, StyleChain styles) {
  size_t start = ctx.items.size();
  RUNEL_TRY(resolve_into(ctx, unpack<MidElem>(elem).body, styles));
  for (size_t i = start; i < ctx.items.size(); i++) {
    MathComponent* component = ctx.items[i].component();
    if (!component) continue;
    component->props.class_ = MathClass::Relation;
    // mid has three states: no value for ordinary glyphs, false for a middle delimiter waiting for
    // a group, and true once resolve_lr has claimed it.
    if (component->tag() == MathKindTag::Glyph) glyph_of(*component).mid = false;
  }
  return {};
}

// Shared by vertical fractions and binomials: both stack two parts in numerator and denominator
// styles, and a binomial is then put between parentheses.
SourceResult<void> resolve_frac_like(MathResolver& ctx, StyleChain styles, const Content& num,
                                     const std::vector<Content>& denom, bool binom, Span span) {
  StyleChain num_chain = chain_styles(ctx, styles, style_for_numerator(styles));
  StyleChain denom_chain = chain_styles(ctx, styles, style_for_denominator(styles));
  MathItem n = RUNEL_TRY(resolve_into_item(ctx, num, num_chain));
  // Several lower parts become one content with commas between them, so a binomial with k1 and k2
  // below reads "k1,k2". An empty list gives an empty denominator.
  Content joined = denom.empty() ? Content::empty() : denom[0];
  for (size_t i = 1; i < denom.size(); i++) {
    joined += SymbolElem::packed(SharedString(","));
    joined += denom[i];
  }
  MathItem d = RUNEL_TRY(resolve_into_item(ctx, alloc_content(ctx, std::move(joined)), denom_chain));
  MathItem fraction = make_item(payload_kind(MathFractionItem{std::move(n), std::move(d), Em(0.1), !binom}),
                                MathProperties::default_(styles, span), styles);
  if (!binom) {
    ctx.items.push_back(std::move(fraction));
    return {};
  }
  // The parentheses are resolved in the outer styles, not in those of the smaller parts, and then
  // made to grow in height only. They are allowed to fall short by 0.1em.
  auto delimiter = [&](std::string_view text) -> SourceResult<MathItem> {
    const Content& symbol = alloc_content(ctx, SymbolElem::packed(SharedString(text)).spanned(span));
    MathItem item = RUNEL_TRY(resolve_into_item(ctx, symbol, styles));
    if (MathComponent* glyph = glyph_component(item)) {
      StretchInfo info = StretchInfo::with_explicit(true);
      info.shortfall = Em(0.1);
      glyph_of(*glyph).stretch.horizontal = std::nullopt;
      glyph_of(*glyph).stretch.vertical = info;
    }
    return item;
  };
  MathItem open = RUNEL_TRY(delimiter("("));
  MathItem close = RUNEL_TRY(delimiter(")"));
  ctx.items.push_back(
      MathItem::fenced(std::move(open), std::move(close), FencedBody::owned(std::move(fraction)), false, styles, span));
  return {};
}

// Vertical and skewed fractions become one item holding both parts. The horizontal style instead
// appends numerator, slash and denominator to the row as separate items.
SourceResult<void> resolve_frac(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const FracElem& frac = unpack<FracElem>(elem);
  FracStyle style = frac.style_with(styles);
  if (style == FracStyle::Vertical) return resolve_frac_like(ctx, styles, frac.num, {frac.denom}, false, elem.span());
  auto symbol = [&](std::string_view text) -> const Content& {
    return alloc_content(ctx, SymbolElem::packed(SharedString(text)).spanned(elem.span()));
  };
  // The parts take the same smaller styles as in a vertical fraction, while the slash is resolved
  // in the outer styles and stretched to their height.
  if (style == FracStyle::Skewed) {
    StyleChain num_chain = chain_styles(ctx, styles, style_for_numerator(styles));
    StyleChain denom_chain = chain_styles(ctx, styles, style_for_denominator(styles));
    MathItem num = RUNEL_TRY(resolve_into_item(ctx, frac.num, num_chain));
    MathItem denom = RUNEL_TRY(resolve_into_item(ctx, frac.denom, denom_chain));
    MathItem slash = RUNEL_TRY(resolve_into_item(ctx, symbol("\u2044"), styles));
    if (MathComponent* glyph = glyph_component(slash)) {
      StretchInfo info = StretchInfo::with_explicit(true);
      info.shortfall = Em(0.1);
      glyph_of(*glyph).stretch.horizontal = std::nullopt;
      glyph_of(*glyph).stretch.vertical = info;
    }
    ctx.items.push_back(make_item(payload_kind(MathSkewedFractionItem{std::move(num), std::move(denom), std::move(slash)}),
                                  MathProperties::default_(styles, elem.span()), styles));
    return {};
  }
  // Horizontal: the author's parentheses come back where the fraction syntax took them.
  auto part = [&](const Content& body, bool deparenthesized) -> SourceResult<void> {
    // The parentheses are put back as an lr group around the body, so they grow with it. The group
    // is built here and therefore stored in the arenas before it is resolved.
    const Content* content = &body;
    if (deparenthesized) {
      LrElem lr;
      lr.body = Content::sequence({symbol("("), body, symbol(")")});
      content = &alloc_content(ctx, pack(std::move(lr)));
    }
    MathItem item = RUNEL_TRY(resolve_into_item(ctx, *content, styles));
    ctx.items.push_back(std::move(item));
    return {};
  };
  // The order of the pushes is the reading order: numerator, slash, denominator.
  RUNEL_TRY(part(frac.num, frac.num_deparenthesized.value_or(false)));
  MathItem slash = RUNEL_TRY(resolve_into_item(ctx, symbol("/"), styles));
  if (MathComponent* component = slash.component()) {
    // Each side is set to zero only if the slash has no spacing there yet; a value that is already
    // present stays.
    if (!component->props.lspace) component->props.lspace = Em(0.0);
    if (!component->props.rspace) component->props.rspace = Em(0.0);
    component->props.class_ = MathClass::Binary;
  }
  ctx.items.push_back(std::move(slash));
  return part(frac.denom, frac.denom_deparenthesized.value_or(false));
}

// Radicand and index are resolved in styles derived from the outer ones, the sign in the outer
// styles themselves. The sign must grow in height with the radicand, so its vertical request is
// explicit.
SourceResult<void> resolve_root(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const RootElem& root = unpack<RootElem>(elem);
  StyleChain radicand_chain = chain_style(ctx, styles, EquationElem::set_cramped(true));
  MathItem radicand = RUNEL_TRY(resolve_into_item(ctx, root.radicand, radicand_chain));
  // A radicand of several lines is centred on the math axis, as a block of text lines is.
  if (MathComponent* component = radicand.component(); component && component->tag() == MathKindTag::Lines) {
    std::get<std::unique_ptr<MathLinesItem>>(component->kind)->center_on_axis = true;
  }
  std::optional<MathItem> index;
  if (std::optional<Content> given = root.index_with(styles)) {
    // The index builds on the cramped chain of the radicand and is set to the smallest size,
    // whatever the size of the equation.
    StyleChain index_chain = chain_style(ctx, radicand_chain, EquationElem::set_size(MathSize::ScriptScript));
    index = RUNEL_TRY(resolve_into_item(ctx, alloc_content(ctx, std::move(*given)), index_chain));
  }
  const Content& symbol = alloc_content(ctx, SymbolElem::packed(SharedString("\u221A")).spanned(elem.span()));
  MathItem sign = RUNEL_TRY(resolve_into_item(ctx, symbol, styles));
  if (MathComponent* glyph = glyph_component(sign)) {
    glyph_of(*glyph).stretch.horizontal = std::nullopt;
    glyph_of(*glyph).stretch.vertical = StretchInfo::with_explicit(true);
  }
  ctx.items.push_back(make_item(payload_kind(MathRadicalItem{std::move(radicand), std::move(sign), std::move(index)}),
                                MathProperties::default_(styles, elem.span()), styles));
  return {};
}

// The attachments of one attachment element, in the order t, b, tl, tr, bl, br, linked to those of
// the element around it: a nested element takes what it lacks from the levels outside.
struct AttachSlots {
  // The order is relied on in resolve_attach, both by the array of the element's own attachments
  // and by the names bound to the slots. A change here has to be made there too.
  enum Pos : uint8_t { T, B, TL, TR, BL, BR };
  std::array<std::optional<Content>, 6> slots;
  // Null marks the end of the chain. resolve_pair starts with such an empty object, so the
  // outermost element always has something to ask.
  AttachSlots* outer = nullptr;

  // Hands out this level's value and refills the slot from further out, so the values move inwards
  // by one level. With A here and B one level out, the caller gets A, B is now here and the outer
  // slot is empty. At the end of the chain there is nothing to give.
  std::optional<Content> take(Pos pos) {
    if (!outer) return std::nullopt;
    std::optional<Content> value = std::move(slots[pos]);
    slots[pos] = outer->take(pos);
    return value;
  }

  // The reverse of take: the content goes into this slot and a value already there is pushed one
  // level out, until an empty slot ends the chain. Calling it on the end of the chain is a fatal
  // error.
  void give_back(Pos pos, Content content) {
    if (!outer) fatal("only called if we previously merged inward");
    std::optional<Content> previous = std::move(slots[pos]);
    slots[pos] = std::move(content);
    if (previous) outer->give_back(pos, std::move(*previous));
  }
};

// Merges attachments on nested bases, so that what belongs to one base ends up around it together.
// For a base with primes at tr and an outer element adding b at t, the inner level takes b, places
// primes and b in one superscript, and the outer level, left with nothing, returns the item
// unchanged.
SourceResult<MathItem> resolve_attach(MathResolver& ctx, const Content& elem, AttachSlots& outer, bool give_back,
                                      StyleChain styles) {
  // Nested attachments recurse here directly, not through `resolve_into`, so they count too.
  DepthGuard guard(ctx.depth);
  if (ctx.depth > kMaxResolveDepth) return Err(resolve_depth_exceeded(elem.span()));
  const AttachElem& attach = unpack<AttachElem>(elem);
  // Lower attachments use the superscript styles with cramping on top; try_underover builds the
  // styles for notes below in the same way.
  StyleChain sup = chain_styles(ctx, styles, style_for_superscript(styles));
  StyleChain sub = chain_style(ctx, sup, EquationElem::set_cramped(true));
  AttachSlots mine;
  mine.outer = &outer;
  std::optional<Content> own[6] = {attach.t_with(sup), attach.b_with(sub), attach.tl_with(sup),
                                   attach.tr_with(sup), attach.bl_with(sub), attach.br_with(sub)};
  bool own_t = own[AttachSlots::T].has_value();
  bool own_tr_absent = !own[AttachSlots::TR].has_value();
  for (uint8_t pos = 0; pos < 6; pos++) {
    // Only positions the element does not fill itself are taken from outside. Taking empties the
    // outer slot, so no attachment is laid out twice.
    mine.slots[pos] = own[pos] ? std::move(own[pos]) : outer.take(static_cast<AttachSlots::Pos>(pos));
  }
  // Tells whether primes at tr came from outside and may be handed back there. When tr is absent
  // on this element, a value in it can only have come from an outer level, so the later give_back
  // never reaches the end of the chain.
  bool pass_down = own_tr_absent && (give_back || own_t);

  // Equation wrappers are opened, so an attachment element inside one still counts as nested and
  // is merged.
  const Content* base = &attach.base;
  while (base->is<EquationElem>()) base = &unpack<EquationElem>(*base).body;
  // A nested element takes from and may give back to these slots, so the base has to be resolved
  // before the slots are read below.
  MathItem base_item = base->is<AttachElem>() ? RUNEL_TRY(resolve_attach(ctx, *base, mine, pass_down, styles))
                                              : RUNEL_TRY(resolve_into_item(ctx, *base, styles));
  auto& [t, b, tl, tr, bl, br] = mine.slots;
  // The levels inside have taken everything, so no scripts item is wrapped around the base.
  if (!t && !b && !tl && !tr && !bl && !br) return base_item;

  // A base with Display limits counts only while the equation is in display size, so the same sum
  // has its bounds above and below there and beside it in running text.
  bool limits = false;
  if (const MathComponent* component = base_item.component()) {
    limits = component->props.limits == MathLimits::Always ||
             (component->props.limits == MathLimits::Display && EquationElem::get_size(styles) == MathSize::Display);
  }
  // Without limits the upper attachment moves to the top right corner if that is free. If an
  // explicit tr that is not primes is there, both stay where they are.
  if (t && !tr && !limits) {
    tr = std::move(t);
    t.reset();
  } else if (t && tr && !limits && tr->is<PrimesElem>()) {
    // Primes from an outer level go back out. For a base with t set to b and primes added around
    // it, b becomes the superscript here, and the primes are then attached to the finished item.
    // Otherwise primes and t share one corner, primes first.
    if (pass_down) {
      outer.give_back(AttachSlots::TR, std::move(*tr));
      tr = std::move(t);
    } else {
      tr = Content::sequence({std::move(*tr), std::move(*t)});
    }
    t.reset();
  }
  // The same move for the lower attachment; it stays below when br is taken.
  if (!limits && !br && b) {
    br = std::move(b);
    b.reset();
  }
  // The slot's content is moved into the arenas before it is resolved. An empty slot gives no item
  // and is not an error.
  auto resolve = [&](std::optional<Content>& slot, StyleChain chain) -> SourceResult<std::optional<MathItem>> {
    if (!slot) return std::optional<MathItem>();
    MathItem item = RUNEL_TRY(resolve_into_item(ctx, alloc_content(ctx, std::move(*slot)), chain));
    return std::optional<MathItem>(std::move(item));
  };
  std::optional<MathItem> ti = RUNEL_TRY(resolve(t, sup));
  std::optional<MathItem> bi = RUNEL_TRY(resolve(b, sub));
  std::optional<MathItem> tli = RUNEL_TRY(resolve(tl, sup));
  std::optional<MathItem> bli = RUNEL_TRY(resolve(bl, sub));
  std::optional<MathItem> tri = RUNEL_TRY(resolve(tr, sup));
  std::optional<MathItem> bri = RUNEL_TRY(resolve(br, sub));
  return MathItem::scripts(std::move(base_item), std::move(ti), std::move(bi), std::move(tli), std::move(bli),
                           std::move(tri), std::move(bri), styles);
}

// Overrides the limits the base got from its symbol or class, which resolve_attach reads next. It
// has to run after the body is resolved, or the symbol's own limits would replace the forced ones.
SourceResult<void> resolve_forced_limits(MathResolver& ctx, const Content& body, StyleChain styles, MathLimits limits) {
  MathItem item = RUNEL_TRY(resolve_into_item(ctx, body, styles));
  if (MathComponent* component = item.component()) component->props.limits = limits;
  ctx.items.push_back(std::move(item));
  return {};
}

// Accents below the base: the bottom brackets and those of the below combining class.
bool accent_below(char32_t c) {
  // The four brackets are ordinary symbols with combining class 0, so they are listed one by one.
  // A mark like the dot below, U+0323, is found by its class.
  return c == U'\u23B5' || c == U'\u23DD' || c == U'\u23DF' || c == U'\u23E1' || u_getCombiningClass(c) == 220;
}

const Content& symbol_content(MathResolver& ctx, std::string_view text, Span span) {
  return alloc_content(ctx, SymbolElem::packed(SharedString(text)).spanned(span));
}

SourceResult<void> resolve_accent(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const AccentElem& accent = unpack<AccentElem>(elem);
  char32_t c = accent.accent.c;
  bool below = accent_below(c);
  bool dotless = accent.dotless_with(styles);
  // An accent above cramps the base and, if asked, selects dotless letters so that the dot of an i
  // does not meet the mark. An accent below leaves the base's styles unchanged.
  StyleChain base_styles = styles;
  if (!below) {
    base_styles = chain_style(ctx, styles, EquationElem::set_cramped(true));
    if (dotless) base_styles = chain_styles(ctx, base_styles, style_dtls());
  }
  MathItem base = RUNEL_TRY(resolve_into_item(ctx, accent.base, base_styles));
  std::string text;
  push_utf8(text, c);
  MathItem mark = RUNEL_TRY(resolve_into_item(ctx, symbol_content(ctx, text, elem.span()), styles));
  // The mark is classed as a diacritic, whatever class its character has when it stands alone.
  if (MathComponent* component = mark.component()) component->props.class_ = MathClass::Diacritic;
  Rel<Length> size = accent.size_with(styles);
  Abs abs = size.abs.abs + size.abs.em.at(TextElem::resolved_size(styles));
  // An em value times the font size can overflow to infinity; the absolute part is then dropped
  // and the ratio alone counts.
  if (!std::isfinite(abs.to_raw())) abs = Abs::zero();
  // Accents stretch in width only and may stay up to 0.5em short, more than the 0.1em of
  // delimiters.
  if (MathComponent* glyph = glyph_component(mark)) {
    StretchInfo info = StretchInfo::with_explicit(true);
    info.relative = Rel<Abs>(size.rel, abs);
    info.shortfall = Em(0.5);
    glyph_of(*glyph).stretch.horizontal = info;
    glyph_of(*glyph).stretch.vertical = std::nullopt;
  }
  ctx.items.push_back(MathItem::accent(std::move(base), std::move(mark), below ? 1 : 0, dotless, false, styles));
  return {};
}

// Handles one element type and returns false for the others, so the caller can try the types in
// turn. The mark is stretched over the body's width; position 0 places it above and 1 below.
template <class E>
SourceResult<bool> try_underover(MathResolver& ctx, const Content& elem, StyleChain styles, std::string_view mark,
                                 uint8_t position) {
  if (!elem.is<E>()) return false;
  const E& e = unpack<E>(elem);
  MathItem body = RUNEL_TRY(resolve_into_item(ctx, e.body, styles));
  MathItem delimiter = RUNEL_TRY(resolve_into_item(ctx, symbol_content(ctx, mark, elem.span()), styles));
  if (MathComponent* glyph = glyph_component(delimiter)) {
    glyph_of(*glyph).stretch.horizontal = StretchInfo::with_explicit(true);
    glyph_of(*glyph).stretch.vertical = std::nullopt;
  }
  if (MathComponent* component = delimiter.component()) component->props.class_ = MathClass::Diacritic;
  MathItem accented = MathItem::accent(std::move(body), std::move(delimiter), position, false, true, styles);
  // The annotation is attached to the body and its mark together, so it clears the mark.
  std::optional<Content> annotation = e.annotation_with(styles);
  if (!annotation) {
    ctx.items.push_back(std::move(accented));
    return true;
  }
  // The note takes the styles of a script, cramped if it lies below.
  StyleChain sup = chain_styles(ctx, styles, style_for_superscript(styles));
  StyleChain chain = position == 0 ? sup : chain_style(ctx, sup, EquationElem::set_cramped(true));
  MathItem note = RUNEL_TRY(resolve_into_item(ctx, alloc_content(ctx, std::move(*annotation)), chain));
  std::optional<MathItem> t;
  std::optional<MathItem> b;
  (position == 0 ? t : b) = std::move(note);
  // The note is put straight into the slot above or below, without the test for limits in
  // resolve_attach, so it does not move to a corner in running text.
  ctx.items.push_back(MathItem::scripts(std::move(accented), std::move(t), std::move(b), std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, styles));
  return true;
}

// The braces, brackets, parentheses and shells over or under a body; false for other elements.
SourceResult<bool> resolve_underover(MathResolver& ctx, const Content& elem, StyleChain styles) {
  if (RUNEL_TRY(try_underover<OverbraceElem>(ctx, elem, styles, "\u23DE", 0))) return true;
  if (RUNEL_TRY(try_underover<UnderbraceElem>(ctx, elem, styles, "\u23DF", 1))) return true;
  if (RUNEL_TRY(try_underover<OverbracketElem>(ctx, elem, styles, "\u23B4", 0))) return true;
  if (RUNEL_TRY(try_underover<UnderbracketElem>(ctx, elem, styles, "\u23B5", 1))) return true;
  if (RUNEL_TRY(try_underover<OverparenElem>(ctx, elem, styles, "\u23DC", 0))) return true;
  if (RUNEL_TRY(try_underover<UnderparenElem>(ctx, elem, styles, "\u23DD", 1))) return true;
  if (RUNEL_TRY(try_underover<OvershellElem>(ctx, elem, styles, "\u23E0", 0))) return true;
  return try_underover<UndershellElem>(ctx, elem, styles, "\u23E1", 1);
}

// Sets an explicit request on both axes of a glyph; other bodies pass through unchanged. Stretches
// can nest, and the body is resolved first, so an inner request is already there and is combined
// with this one.
SourceResult<void> resolve_stretch(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const StretchElem& stretch = unpack<StretchElem>(elem);
  MathItem body = RUNEL_TRY(resolve_into_item(ctx, stretch.body, styles));
  Rel<Length> size = stretch.size_with(styles);
  double r = size.rel.get();
  Abs a = size.abs.abs + size.abs.em.at(TextElem::resolved_size(styles));
  if (!std::isfinite(a.to_raw())) a = Abs::zero();
  bool identity = is_default_size(size);
  // Products of extreme sizes can overflow; such a value becomes zero so that no infinity reaches
  // layout.
  auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  if (MathComponent* glyph = glyph_component(body)) {
    for (StretchAxis axis : {StretchAxis::Horizontal, StretchAxis::Vertical}) {
      std::optional<StretchInfo>& info = glyph_of(*glyph).stretch.axis(axis);
      // No request on this axis yet, so the size is recorded directly and no modifier is needed.
      if (!info) {
        info = StretchInfo{};
        if (!identity) info->requested = size;
        info->relative = Rel<Abs>(Ratio(r), a);
      } else {
        // The last modifier is folded into the relative size before it is replaced below. For
        // nested stretches of 200%, 150% and 50%, the first sets relative to 200%, the second sets
        // the modifier to 150%, and the third makes relative 300% and the modifier 50%.
        if (info->modifier) {
          double m = info->modifier->rel.get();
          info->relative = Rel<Abs>(Ratio(finite(info->relative.rel.get() * m)),
                                    Abs::raw(finite(info->modifier->abs.to_raw() + finite(info->relative.abs.to_raw() * m))));
        }
        // The requested size is composed in the same way, but keeps its em part unresolved. 200% +
        // 1pt followed by 50% + 2pt gives 100% + 2.5pt. The default size would change nothing and
        // is skipped.
        if (!identity) {
          if (!info->requested) {
            info->requested = size;
          } else {
            Rel<Length>& req = *info->requested;
            req.abs.abs = Abs::raw(finite(req.abs.abs.to_raw() * r)) + size.abs.abs;
            req.abs.em = Em(finite(req.abs.em.get() * r) + size.abs.em.get());
            req.rel = Ratio(req.rel.get() * r);
          }
        }
        info->modifier = Rel<Abs>(Ratio(r), a);
      }
      // An explicit stretch is to reach its full size, so the allowance an lr or accent left on
      // the glyph is reset to zero.
      info->shortfall = Em(0.0);
      info->explicit_ = true;
    }
  }
  ctx.items.push_back(std::move(body));
  return {};
}

SourceResult<void> resolve_cancel(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const CancelElem& cancel = unpack<CancelElem>(elem);
  MathItem body = RUNEL_TRY(resolve_into_item(ctx, cancel.body, styles));
  Rel<Length> length = cancel.length_with(styles);
  Abs abs = length.abs.abs + length.abs.em.at(TextElem::resolved_size(styles));
  if (!std::isfinite(abs.to_raw())) abs = Abs::zero();
  // Whatever the given stroke leaves open is filled from the default, drawn in the colour of the
  // text.
  FixedStroke fallback = FixedStroke::default_();
  fallback.paint = TextElem::get_fill(styles).as_decoration();
  FixedStroke stroke = cancel.stroke_with(styles).resolve(styles).unwrap_or(std::move(fallback));
  // A cross draws both diagonals, so inverting has no meaning then and the flag is stored only
  // without a cross.
  bool cross = cancel.cross_with(styles);
  // Read before the body is moved into the payload below. The struck-out item keeps the class of
  // its body and so its spacing towards its neighbours.
  std::optional<MathClass> cls = body.class_for_parent();
  auto payload = std::unique_ptr<MathCancelItem, ItemDelete>(new MathCancelItem{
      std::move(body), std::move(stroke), Rel<Abs>(length.rel, abs), cancel.angle_with(styles), cross,
      !cross && cancel.inverted_with(styles)});
  MathProperties props = MathProperties::default_(styles, elem.span());
  props.class_ = cls;
  ctx.items.push_back(make_item(MathKind(std::move(payload)), props, styles));
  return {};
}

// Turns the em part into a length and adds the absolute one: 0.5em + 2pt at 10pt gives 7pt. The
// ratio is kept for layout. An em part that is not finite counts as zero, and so does a sum that
// is not a number.
Rel<Abs> resolve_gap(const Rel<Length>& gap, StyleChain styles) {
  Abs em = gap.abs.em.is_zero() ? Abs::zero() : gap.abs.em.at(TextElem::resolved_size(styles));
  if (!std::isfinite(em.to_raw())) em = Abs::zero();
  Abs abs = gap.abs.abs + em;
  if (std::isnan(abs.to_raw())) abs = Abs::zero();
  return Rel<Abs>(gap.rel, abs);
}

// Start and end depend on the text direction, so the alignment is resolved against the styles
// first. The result is 0 for the start side, 1 for the centre and 2 for the other side.
uint8_t table_align(HAlignment align, StyleChain styles) {
  AxisAlignment fixed = resolve(align, styles);
  return fixed == AxisAlignment::Start ? 0 : fixed == AxisAlignment::Center ? 1 : 2;
}

// Builds the grid behind matrices, vectors and cases. The rows only point at the cells, which stay
// in their element; each cell is resolved on the working list, taken back and cut into sub-columns
// at its alignment points. The noun completes the warning about line breaks.
SourceResult<MathItem> resolve_table(MathResolver& ctx, StyleChain styles, const std::vector<std::vector<const Content*>>& rows,
                                     Span span, uint8_t align, uint8_t alternator, std::optional<TableAugment> augment,
                                     Rel<Abs> column_gap, Rel<Abs> row_gap, std::string_view noun) {
  Styles cell_styles = style_for_numerator(styles);
  cell_styles.push(EquationElem::set_cramped(true));
  StyleChain cell_chain = chain_styles(ctx, styles, std::move(cell_styles));
  MathTableItem table;
  for (const auto& row : rows) {
    std::vector<std::vector<MathItem>> cells;
    for (const Content* cell : row) {
      size_t start = ctx.items.size();
      RUNEL_TRY(resolve_into(ctx, *cell, cell_chain));
      math_ir::CellColumns columns =
          math_ir::resolve_cell_columns(take_from(ctx.items, start, ctx.items.size()), cell_chain);
      // A line break in a cell is only worth a warning: the cell has been resolved without it and
      // the table is still built.
      if (columns.saw_linebreak) {
        std::string message = "linebreaks are ignored in ";
        message += noun;
        ctx.engine.sink.warn(CompilerDiagnostic::warning_at(cell->span(), SharedString(message))
                                 .and_hint_str("use commas instead to separate each line"));
      }
      cells.push_back(std::move(columns.columns));
    }
    table.rows.push_back(std::move(cells));
  }
  size_t ncols = table.rows.empty() ? 0 : table.rows[0].size();
  // Cells of one column may have different numbers of sub-columns. The shorter ones are filled
  // with empty items up to the longest, so a cell with 1 part above one with 3 gets 2 more. A row
  // that ends before this column is skipped.
  for (size_t c = 0; c < ncols; c++) {
    size_t m = 0;
    for (const auto& row : table.rows) {
      if (c < row.size()) m = std::max(m, row[c].size());
    }
    for (auto& row : table.rows) {
      if (c >= row.size()) continue;
      while (row[c].size() < m) row[c].push_back(MathItem::from_items({}, cell_chain));
    }
  }
  table.augment = std::move(augment);
  table.column_gap = column_gap;
  table.row_gap = row_gap;
  table.align = align;
  table.alternator = alternator;
  return make_item(MathKind(std::unique_ptr<MathTableItem, ItemDelete>(new MathTableItem(std::move(table)))),
                   MathProperties::default_(styles, span), styles);
}

// An absent character leaves that side open and makes no item. The delimiters ask for 110% in
// height with an allowance of 0.1em, so they reach a little beyond the grid.
SourceResult<void> wrap_in_delimiters(MathResolver& ctx, StyleChain styles, MathItem body, std::optional<char32_t> open,
                                      std::optional<char32_t> close, Span span) {
  auto delimiter = [&](std::optional<char32_t> c) -> SourceResult<std::optional<MathItem>> {
    if (!c) return std::optional<MathItem>();
    std::string text;
    push_utf8(text, *c);
    MathItem item = RUNEL_TRY(resolve_into_item(ctx, symbol_content(ctx, text, span), styles));
    if (MathComponent* glyph = glyph_component(item)) {
      StretchInfo info = StretchInfo::with_explicit(true);
      info.relative = Rel<Abs>(Ratio(1.1), Abs::zero());
      info.shortfall = Em(0.1);
      glyph_of(*glyph).stretch.horizontal = std::nullopt;
      glyph_of(*glyph).stretch.vertical = info;
    }
    return std::optional<MathItem>(std::move(item));
  };
  std::optional<MathItem> o = RUNEL_TRY(delimiter(open));
  std::optional<MathItem> c = RUNEL_TRY(delimiter(close));
  ctx.items.push_back(MathItem::fenced(std::move(o), std::move(c), FencedBody::owned(std::move(body)), false, styles, span));
  return {};
}

// The rows hold pointers to the children, so the vector passed in must outlive them and must not
// be resized in the meantime.
std::vector<std::vector<const Content*>> one_per_row(const std::vector<Content>& children) {
  std::vector<std::vector<const Content*>> rows;
  for (const Content& child : children) rows.push_back({&child});
  return rows;
}

// The offsets of the lines are checked before any cell is resolved, so a bad offset ends the work
// early with an error at the matrix.
SourceResult<void> resolve_mat(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const MatElem& mat = unpack<MatElem>(elem);
  std::vector<std::vector<const Content*>> rows;
  for (const auto& row : mat.rows) {
    std::vector<const Content*> cells;
    for (const Content& cell : row) cells.push_back(&cell);
    rows.push_back(std::move(cells));
  }
  // Signed counts, because offsets can be negative and the range below needs the negated count.
  int64_t nrows = static_cast<int64_t>(rows.size());
  int64_t ncols = rows.empty() ? 0 : static_cast<int64_t>(rows[0].size());
  std::optional<TableAugment> augment;
  if (std::optional<Augment> given = mat.augment_with(styles)) {
    for (int64_t o : given->hline) {
      // Both ends are allowed: with 3 rows the offsets from -3 to 3 pass, and 4 is an error.
      if (o < -nrows || o > nrows) {
        return Err(Diagnostics{CompilerDiagnostic::error_at_str(
            elem.span(), "cannot draw a horizontal line at offset " + std::to_string(o) + " in a matrix with " +
                             std::to_string(rows.size()) + " rows")});
      }
    }
    // The column count is that of the first row.
    for (int64_t o : given->vline) {
      if (o < -ncols || o > ncols) {
        return Err(Diagnostics{CompilerDiagnostic::error_at_str(
            elem.span(), "cannot draw a vertical line at offset " + std::to_string(o) + " in a matrix with " +
                             std::to_string(ncols) + " columns")});
      }
    }
    // The stroke stays automatic unless one was given, which leaves the choice to layout. A given
    // stroke is completed with the defaults.
    TableAugment resolved{given->hline, given->vline, Smart<FixedStroke>::auto_()};
    if (given->stroke.is_custom()) {
      resolved.stroke = Smart<FixedStroke>::custom(
          given->stroke.custom_value().resolve(styles).unwrap_or(FixedStroke::default_()));
    }
    augment = std::move(resolved);
  }
  MathItem table = RUNEL_TRY(resolve_table(ctx, styles, rows, elem.span(), table_align(mat.align_with(styles), styles), 2,
                                           std::move(augment), resolve_gap(mat.column_gap_with(styles), styles),
                                           resolve_gap(mat.row_gap_with(styles), styles), "cells"));
  DelimiterPair delim = mat.delim_with(styles);
  return wrap_in_delimiters(ctx, styles, std::move(table), delim.open.get(), delim.close.get(), elem.span());
}

// A matrix of one column: each child is a row, with no lines and no column gap.
SourceResult<void> resolve_vec(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const VecElem& vec = unpack<VecElem>(elem);
  MathItem table = RUNEL_TRY(resolve_table(ctx, styles, one_per_row(vec.children), elem.span(),
                                           table_align(vec.align_with(styles), styles), 2, std::nullopt,
                                           Rel<Abs>(Ratio::zero(), Abs::zero()), resolve_gap(vec.gap_with(styles), styles),
                                           "elements"));
  DelimiterPair delim = vec.delim_with(styles);
  return wrap_in_delimiters(ctx, styles, std::move(table), delim.open.get(), delim.close.get(), elem.span());
}

// Like a vector, but aligned to the start side and fenced on one side only: the opening delimiter
// stands before the branches, or, if reversed, the closing one behind them.
SourceResult<void> resolve_cases(MathResolver& ctx, const Content& elem, StyleChain styles) {
  const CasesElem& cases = unpack<CasesElem>(elem);
  MathItem table = RUNEL_TRY(resolve_table(ctx, styles, one_per_row(cases.children), elem.span(), 0, 0, std::nullopt,
                                           Rel<Abs>(Ratio::zero(), Abs::zero()), resolve_gap(cases.gap_with(styles), styles),
                                           "branches"));
  DelimiterPair delim = cases.delim_with(styles);
  bool reverse = cases.reverse_with(styles);
  return wrap_in_delimiters(ctx, styles, std::move(table), reverse ? std::nullopt : delim.open.get(),
                            reverse ? delim.close.get() : std::nullopt, elem.span());
}

// A MathML element of the HTML target: its body is resolved only for that target, paged layout
// leaves the item out.
SourceResult<void> resolve_html(MathResolver& ctx, const Content& elem, const Content* body, StyleChain styles) {
  std::optional<MathItem> inner;
  // Without a body, or for another target, the item is pushed with its element alone.
  if (body && TargetElem::get_target(styles) == Target::Html) inner = RUNEL_TRY(resolve_into_item(ctx, *body, styles));
  ctx.items.push_back(make_item(payload_kind(MathHtmlItem{std::move(inner), elem}),
                                MathProperties::default_(styles, elem.span()), styles));
  return {};
}

// Picks the handler by element type. Each branch appends its items to the working list and
// returns, so an element is handled once; one that no branch knows ends up at the bottom.
SourceResult<void> resolve_pair(MathResolver& ctx, const Content& elem, StyleChain styles) {
  if (elem.is<SymbolElem>()) return resolve_symbol(ctx, elem, styles);
  if (elem.is<SpaceElem>()) {
    ctx.items.push_back(MathItem::space());
    return {};
  }
  if (elem.is<TextElem>()) return resolve_text(ctx, elem, styles);
  if (elem.is<LrElem>()) return resolve_lr(ctx, elem, styles);
  if (elem.is<OpElem>()) return resolve_op(ctx, elem, styles);
  if (elem.is<HElem>()) {
    resolve_h(ctx, elem, styles);
    return {};
  }
  if (elem.is<MathOverlineElem>()) return resolve_overline(ctx, elem, styles);
  if (elem.is<AlignPointElem>()) {
    ctx.items.push_back(MathItem::align_point());
    return {};
  }
  if (elem.is<PrimesElem>()) return resolve_primes(ctx, elem, styles);
  if (is_tag(elem)) {
    ctx.items.push_back(MathItem::tag(tag_of(elem)));
    return {};
  }
  if (elem.is<ClassElem>()) return resolve_class(ctx, elem, styles);
  if (elem.is<LinebreakElem>()) {
    ctx.items.push_back(MathItem::linebreak());
    return {};
  }
  if (elem.is<BoxElem>()) {
    // A box is not resolved here but handed on whole, with its styles and a locator of its own for
    // its later layout.
    ctx.items.push_back(MathItem::boxed(elem, styles, ctx.locator.next(elem.span())));
    return {};
  }
  if (elem.is<MidElem>()) return resolve_mid(ctx, elem, styles);
  if (elem.is<BinomElem>()) {
    const BinomElem& binom = unpack<BinomElem>(elem);
    return resolve_frac_like(ctx, styles, binom.upper, binom.lower, true, elem.span());
  }
  if (elem.is<FracElem>()) return resolve_frac(ctx, elem, styles);
  if (elem.is<AccentElem>()) return resolve_accent(ctx, elem, styles);
  if (elem.is<CancelElem>()) return resolve_cancel(ctx, elem, styles);
  if (elem.is<MatElem>()) return resolve_mat(ctx, elem, styles);
  if (elem.is<VecElem>()) return resolve_vec(ctx, elem, styles);
  if (elem.is<CasesElem>()) return resolve_cases(ctx, elem, styles);
  if (elem.is<StretchElem>()) return resolve_stretch(ctx, elem, styles);
  if (elem.is<MathUnderlineElem>()) {
    MathItem body = RUNEL_TRY(resolve_into_item(ctx, unpack<MathUnderlineElem>(elem).body, styles));
    ctx.items.push_back(MathItem::line(std::move(body), 1, styles, elem.span()));
    return {};
  }
  // True means the element was one of these and its item has been pushed; false lets the search go
  // on.
  if (RUNEL_TRY(resolve_underover(ctx, elem, styles))) return {};
  if (elem.is<RootElem>()) return resolve_root(ctx, elem, styles);
  if (elem.is<AttachElem>()) {
    // The empty object ends the chain of outer attachments, so the outermost element finds nothing
    // to take and nobody to give back to.
    AttachSlots none;
    MathItem item = RUNEL_TRY(resolve_attach(ctx, elem, none, false, styles));
    ctx.items.push_back(std::move(item));
    return {};
  }
  if (elem.is<ScriptsElem>()) return resolve_forced_limits(ctx, unpack<ScriptsElem>(elem).body, styles, MathLimits::Never);
  // With the inline option the limits hold in any size, otherwise only in display size.
  if (elem.is<LimitsElem>()) {
    const LimitsElem& limits = unpack<LimitsElem>(elem);
    return resolve_forced_limits(ctx, limits.body, styles,
                                 limits.inline_with(styles) ? MathLimits::Always : MathLimits::Display);
  }
  // Asked only after the math elements above have been ruled out. If the routine does not claim
  // the element, it becomes an external item with its own locator and is left to layout.
  Routines::MathmlBody mathml = ctx.engine.routines.html_mathml_body(elem, styles);
  if (mathml.answered) return resolve_html(ctx, elem, mathml.body, styles);
  ctx.items.push_back(MathItem::external(elem, styles, ctx.locator.next(elem.span())));
  return {};
}

// Realizes the content and appends the items of each resulting element in order. An element may
// add none, one or several, so callers compare the list's length before and after.
SourceResult<void> resolve_into(MathResolver& ctx, const Content& content, StyleChain styles) {
  DepthGuard guard(ctx.depth);
  // The guard has already counted this call: the outermost has depth 1, level 256 still runs, and
  // level 257 fails.
  if (ctx.depth > kMaxResolveDepth) return Err(resolve_depth_exceeded(content.span()));
  std::vector<RealizedPair> pairs =
      RUNEL_TRY(ctx.engine.routines.realize(RealizeMode::math(), ctx.engine, ctx.locator, ctx.arenas, content, styles));
  // Each element goes with the chain it was realized under, which can hold more styles than the
  // one passed in. The first error stops the loop.
  for (const auto& [elem, chain] : pairs) RUNEL_TRY(resolve_pair(ctx, *elem, chain));
  return {};
}

}  // namespace

// The way in from outside: the content must be an equation element. The resolver starts with an
// empty working list and depth 0, and the whole body is returned as one item that keeps references
// into the arenas.
SourceResult<MathItem> resolve_equation(const Content& equation, Engine& engine, const Locator& locator,
                                        RealizeArenas& arenas, StyleChain styles) {
  TimingScope timing("math ir creation");
  MathResolver ctx{SplitLocator(locator.local(), locator.outer()), engine, arenas, {}};
  return resolve_into_item(ctx, unpack<EquationElem>(equation).body, styles);
}

}  // namespace runel
