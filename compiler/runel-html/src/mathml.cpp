/*
 * Walks a tree of resolved math items and builds MathML elements from it. convert_equation seeds a
 * MathmlContext, convert_run opens a group into its items, and convert_item pushes finished
 * elements into the buffer that convert_items installed. convert_component handles one kind of
 * item and recurses for nested ones, first recording in the context the level, style and cramping
 * a renderer gives that child. An embellished operator's spacing travels down in ctx.pending to
 * the mo at its core, so the child holding the core must be converted before siblings that may
 * hold operators.
 */
#include "mathml.h"

#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "runel/assets/mathml.h"
#include "runel/html/css.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/introspection/tag.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/math/ir/item.h"
#include "runel/library/math/ir/payloads.h"
#include "runel/utils/fatal.h"
#include "runel/utils/utf8.h"

namespace runel::html {

namespace mathml_convert {

constexpr HtmlTag tag(std::string_view name) { return HtmlTag::from_pico(PicoStr::constant(name)); }
constexpr HtmlAttr attr(std::string_view name) { return HtmlAttr::from_pico(PicoStr::constant(name)); }

// Where an item stands in its run; the form an operator there takes by default follows from it.
enum class ItemPosition : uint8_t { PrefixSlot = 1, PostfixSlot = 2, Alone = 3, First = 4, Middle = 5, Last = 6 };
// The numbers matter: convert_operator indexes its table of form names with them and to_info_form
// casts them directly. Unset means the class asks for no form, so the one implied by the position
// is used.
enum class OperatorForm : uint8_t { Infix = 0, Prefix = 1, Postfix = 2, Unset = 3 };

// The spacing of an embellished operator, waiting for its core operator element.
struct PendingOperator {
  std::optional<Em> lspace;
  std::optional<Em> rspace;
  // True when something in the operator carries a script directly above or below; needed to decide
  // on movablelimits once the core is reached.
  bool has_limits = false;
  // The position of the outermost embellished item, because a renderer derives the core operator's
  // form from there and not from where the core sits inside it.
  ItemPosition position = ItemPosition::Alone;
};

// One context serves a whole equation and is passed by reference through the recursion, so whoever
// changes it for a child has to put it back before a sibling is converted.
struct MathmlContext {
  explicit MathmlContext(Engine& engine) : engine(engine) {}

  Engine& engine;
  // Set by convert_item and taken by the next convert_operator, which empties it.
  std::optional<PendingOperator> pending;
  // Not owned. It points at the local vector of the innermost running convert_items and is null
  // outside of one, so convert_item may only be called from there.
  std::vector<Content>* buffer = nullptr;
  // What the renderer will compute at the current position.
  uint32_t script_level = 0;
  // The opposite of MathML's displaystyle: true stands for displaystyle="false".
  bool compact_style = false;
  // Superscripts sit lower when this is set; it corresponds to the CSS value math-shift: compact.
  bool cramped = false;
  // The links of the style chain around the current item.
  size_t style_depth = 0;
};

// Saves the fields a nested conversion changes and puts them back on every way out.
class Saved {
 public:
  // Neither pending nor buffer is saved here: pending has to stay consumed after the nested
  // conversion took it, and convert_items restores buffer itself.
  explicit Saved(MathmlContext& ctx)
      : m_ctx(ctx), m_level(ctx.script_level), m_compact(ctx.compact_style), m_cramped(ctx.cramped),
        m_depth(ctx.style_depth) {}
  ~Saved() {
    m_ctx.script_level = m_level;
    m_ctx.compact_style = m_compact;
    m_ctx.cramped = m_cramped;
    m_ctx.style_depth = m_depth;
  }
  // A copy would write the saved values back a second time, at the end of its own scope, so
  // copying is ruled out.
  Saved(const Saved&) = delete;
  Saved& operator=(const Saved&) = delete;

 private:
  MathmlContext& m_ctx;
  uint32_t m_level;
  bool m_compact;
  bool m_cramped;
  size_t m_depth;
};

// A plain cast, so both enums have to number their forms alike.
OperatorInfo::Form to_info_form(OperatorForm form) { return static_cast<OperatorInfo::Form>(form); }

// Never returns Unset, which lets convert_operator use the result directly for its lookup. A lone
// or middle operator counts as infix, as in MathML.
OperatorForm implied_form(ItemPosition position) {
  switch (position) {
    case ItemPosition::First:
    case ItemPosition::PrefixSlot: return OperatorForm::Prefix;
    case ItemPosition::Last:
    case ItemPosition::PostfixSlot: return OperatorForm::Postfix;
    default: return OperatorForm::Infix;
  }
}

// The shortest text that reads back as the same double, never with an exponent.
std::string number_text(double value) {
  // Large enough for any finite double in fixed notation: the largest has 309 digits before the
  // point, and the smallest need somewhat over 320 characters, mostly zeros after the point.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

SharedString em_text(double value) { return SharedString(number_text(value) + "em"); }

Content element(HtmlElem elem) { return pack(std::move(elem)); }

Content with_body(HtmlTag t, std::vector<Content> children) {
  return element(HtmlElem::new_(t).with_body(Content::sequence(std::move(children))));
}

// The optional level is written as an absolute scriptlevel. The width is in em, so a space
// standing beside a smaller item must have that item's level to come out at the right size.
Content space_of(SharedString width, std::optional<SharedString> level = std::nullopt) {
  HtmlElem space = HtmlElem::new_(tag("mspace"));
  space.with_attr(attr("width"), std::move(width));
  if (level) space.with_attr(attr("scriptlevel"), std::move(*level));
  return element(std::move(space));
}

Content text_of(const SharedString& text, Span span) { return TextElem::packed(Str(text)).spanned(span); }

MathClass class_of(const MathComponent& c) { return c.props.class_.value_or(MathClass::Normal); }

bool is_space_like(const MathItem& item);

// Tells which items the search for an operator's core passes over. It calls is_space_like, which
// calls back for the children of a group; the recursion ends because each step goes down the tree.
bool skipped_in_scans(const MathItem& item) {
  if (item.kind() == MathItem::Kind::Tag) return true;
  const MathComponent* c = item.component();
  return (c && c->props.ignorant) || is_space_like(item);
}

bool is_space_like(const MathItem& item) {
  if (item.kind() == MathItem::Kind::Spacing || item.kind() == MathItem::Kind::Space) return true;
  const MathComponent* c = item.component();
  if (!c) return false;
  switch (c->tag()) {
    // A group is space-like when nothing in it counts, so an empty group is too.
    case MathKindTag::Group:
      for (const MathItem& child : std::get<0>(c->kind)->items) {
        if (!skipped_in_scans(child)) return false;
      }
      return true;
    // Ordinary text becomes mtext, which MathML treats as space-like. Text of class Large becomes
    // an operator instead and therefore counts as content.
    case MathKindTag::Text: return class_of(*c) != MathClass::Large;
    default: return false;
  }
}

bool is_operator_class(MathClass k) {
  switch (k) {
    case MathClass::Binary:
    case MathClass::Closing:
    case MathClass::Diacritic:
    case MathClass::Fence:
    case MathClass::Large:
    case MathClass::Opening:
    case MathClass::Punctuation:
    case MathClass::Relation:
    case MathClass::Unary:
    case MathClass::Vary: return true;
    default: return false;
  }
}

// Follows MathML's notion of an embellished operator: an operator still acts as one when wrapped
// in scripts, an accent or a fraction's numerator. The children followed here are the ones through
// which ctx.pending reaches the core, so a new case needs a matching conversion order in
// convert_component.
bool is_embellished_operator(const MathItem& item) {
  const MathComponent* c = item.component();
  if (!c) return false;
  switch (c->tag()) {
    case MathKindTag::Group: {
      bool found = false;
      for (const MathItem& child : std::get<0>(c->kind)->items) {
        if (skipped_in_scans(child)) continue;
        // Exactly one child may count, and it must itself be embellished. A group of a space, a
        // plus and a tag qualifies; a group of x and a plus fails at x, and two operators fail at
        // the second.
        if (found || !is_embellished_operator(child)) return false;
        found = true;
      }
      return found;
    }
    case MathKindTag::Fraction: return is_embellished_operator(std::get<4>(c->kind)->num);
    case MathKindTag::Scripts: return is_embellished_operator(std::get<7>(c->kind)->base);
    case MathKindTag::Accent: return is_embellished_operator(std::get<8>(c->kind)->base);
    case MathKindTag::Text: return class_of(*c) == MathClass::Large;
    case MathKindTag::Glyph: return is_operator_class(class_of(*c));
    default: return false;
  }
}

// Looks down the same wrappers as is_embellished_operator, but in a group one child with limits is
// enough. Only t and b count as limits; the corner scripts do not.
bool has_limits(const MathItem& item) {
  const MathComponent* c = item.component();
  if (!c) return false;
  switch (c->tag()) {
    case MathKindTag::Group:
      for (const MathItem& child : std::get<0>(c->kind)->items) {
        if (has_limits(child)) return true;
      }
      return false;
    case MathKindTag::Fraction: return has_limits(std::get<4>(c->kind)->num);
    case MathKindTag::Accent: return has_limits(std::get<8>(c->kind)->base);
    case MathKindTag::Scripts: {
      const MathScriptsItem& s = *std::get<7>(c->kind);
      return s.t || s.b || has_limits(s.base);
    }
    default: return false;
  }
}

SourceResult<void> convert_item(const MathItem& item, MathmlContext& ctx, ItemPosition position);

// Converts the items into a fresh buffer; a lone item takes `lone`, the items of a longer run first,
// middle and last.
SourceResult<std::vector<Content>> convert_items(std::span<const MathItem> items, MathmlContext& ctx,
                                                 ItemPosition lone) {
  std::vector<Content> out;
  // Restores the outer buffer on the early return inside RUNEL_TRY as well. Without it ctx.buffer
  // would point at the destroyed local vector.
  struct Restore {
    MathmlContext& ctx;
    std::vector<Content>* outer;
    ~Restore() { ctx.buffer = outer; }
  } restore{ctx, ctx.buffer};
  ctx.buffer = &out;
  for (size_t i = 0; i < items.size(); ++i) {
    ItemPosition position = items.size() == 1    ? lone
                            : i == 0             ? ItemPosition::First
                            : i + 1 == items.size() ? ItemPosition::Last
                                                    : ItemPosition::Middle;
    RUNEL_TRY(convert_item(items[i], ctx, position));
  }
  return out;
}

// A group stands for its items; its own spacing, size and styles are not looked at.
SourceResult<std::vector<Content>> convert_run(const MathItem& item, MathmlContext& ctx, ItemPosition lone) {
  const MathComponent* c = item.component();
  if (c && c->tag() == MathKindTag::Group) return convert_items(std::get<0>(c->kind)->items, ctx, lone);
  // A single item is viewed as a run of one, so it gets the position passed in as lone.
  return convert_items(std::span<const MathItem>(&item, 1), ctx, lone);
}

// Yields one content whatever the run's length. Use it where the parent tells its children apart
// by number, as msup or mfrac do: two loose siblings would shift the later arguments.
SourceResult<Content> convert_joined(const MathItem& item, MathmlContext& ctx, ItemPosition lone) {
  return into_content(RUNEL_TRY(convert_run(item, ctx, lone)));
}

// Leaves the items as siblings without a row around them, for parents such as mtd that accept any
// number of children.
SourceResult<Content> convert_sequence(const MathItem& item, MathmlContext& ctx) {
  return Content::sequence(RUNEL_TRY(convert_run(item, ctx, ItemPosition::Alone)));
}

// The innermost element under styled wrappers, or null.
HtmlElem* innermost_elem(Content& content) {
  Content* at = &content;
  while (at->is<StyledElem>()) at = &unpack_mut<StyledElem>(*at).child;
  return at->is<HtmlElem>() ? &unpack_mut<HtmlElem>(*at) : nullptr;
}

// An attachment's operator takes the script's spacing from the renderer, not its own.
SourceResult<Content> convert_attachment(const MathItem& item, MathmlContext& ctx) {
  Content content = RUNEL_TRY(convert_joined(item, ctx, ItemPosition::PostfixSlot));
  HtmlElem* elem = innermost_elem(content);
  // Applies to an attachment that is a single operator; a longer run arrives as an mrow and keeps
  // its attributes. For a plus as superscript, the slot implies postfix while its class asks for
  // infix, so convert_operator may write form and both spacings. Those three are dropped here, and
  // others such as stretchy stay.
  if (elem && elem->tag == tag("mo")) {
    HtmlAttrs kept;
    if (elem->attrs) {
      for (const auto& [name, value] : *elem->attrs) {
        if (name == attr("form") || name == attr("lspace") || name == attr("rspace")) continue;
        kept.push(name, value);
      }
    }
    elem->attrs = std::move(kept);
  }
  return content;
}

// The construct is dropped with a warning, not an error, and the given body is still converted in
// its place.
SourceResult<Content> warn_ignored(MathmlContext& ctx, const MathItem& body, Span span, std::string_view name) {
  ctx.engine.sink.warn(
      CompilerDiagnostic::warning_at(span, SharedString(std::string(name) + " was ignored during MathML export")));
  return convert_joined(body, ctx, ItemPosition::Alone);
}

// The character of a text of exactly one (valid UTF-8 assumed, as texts are).
std::optional<char32_t> sole_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t width = utf8_char_width(lead);
  if (text.size() != width) return std::nullopt;
  // The lead byte gives its payload bits and each following byte adds six. For the bytes E2 86 92
  // the lead leaves 2, the next step gives 0x86 and the last 0x2192, the rightwards arrow.
  char32_t c = width == 1 ? lead : width == 2 ? (lead & 0x1F) : width == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (size_t k = 1; k < width; ++k) c = (c << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
  return c;
}

// Filled by position in convert_glyph, so the order of the fields matters: {Postfix, true} sets
// fence, and the fourth value sets largeop.
struct OperatorFlags {
  OperatorForm form = OperatorForm::Unset;
  bool fence = false;
  bool separator = false;
  bool largeop = false;
};

// Builds the mo element by looking up what the operator dictionary gives for this text and form,
// then writing each property that differs. A null stretch means the operator must not stretch at
// all.
Content convert_operator(const SharedString& text, Span span, MathmlContext& ctx, const MathProperties& props,
                         ItemPosition position, OperatorFlags flags, const Stretch* stretch) {
  std::optional<Em> lspace = props.lspace;
  std::optional<Em> rspace = props.rspace;
  bool limits = false;
  // Taking the value also clears it, so operators converted later, such as those in the scripts,
  // fall back to their own spacing and position. A pending entry replaces the core's own spacing
  // even where its fields are empty.
  if (std::optional<PendingOperator> pending = std::exchange(ctx.pending, std::nullopt)) {
    lspace = pending->lspace;
    rspace = pending->rspace;
    limits = pending->has_limits;
    position = pending->position;
  }
  OperatorForm form = flags.form;
  if (props.drop_lspace) {
    lspace = rspace;
    form = OperatorForm::Infix;
  }
  OperatorForm implied = implied_form(position);
  OperatorForm lookup = form == OperatorForm::Unset ? implied : form;
  // The lookup has to use the form the renderer will end up with. An opening bracket that comes
  // first in its run needs no attribute, since prefix is implied; in the middle infix is implied,
  // so form="prefix" is written.
  bool write_form = form != OperatorForm::Unset && form != implied;
  std::string_view view = text.view();
  OperatorInfo info = OperatorInfo::of(view, to_info_form(lookup), write_form);
  bool forced = view == "/" && lookup == OperatorForm::Infix;

  HtmlElem mo = HtmlElem::new_(tag("mo"));
  if (write_form) {
    static constexpr std::string_view kForms[] = {"infix", "prefix", "postfix"};
    // The index is in range because write_form excludes Unset, the one value without a name in the
    // table.
    mo.with_attr(attr("form"), SharedString(kForms[static_cast<size_t>(form)]));
  }
  auto boolean = [](bool b) { return SharedString(b ? "true" : "false"); };
  if (flags.fence != mathml::is_fence(view)) mo.with_attr(attr("fence"), boolean(flags.fence));
  if (flags.separator != mathml::is_separator(view)) mo.with_attr(attr("separator"), boolean(flags.separator));
  // Missing spacing counts as zero and is compared as such. If the dictionary has space for the
  // operator, "0em" is written, as the renderer would otherwise add its default.
  double l = lspace ? lspace->get() : 0.0;
  double r = rspace ? rspace->get() : 0.0;
  if (forced || l != info.lspace) mo.with_attr(attr("lspace"), em_text(l));
  if (forced || r != info.rspace) mo.with_attr(attr("rspace"), em_text(r));

  StretchAxis axis = StretchAxis::Vertical;
  // The axis comes from the character itself. Text of several characters has no sole character and
  // is treated as vertical.
  if (std::optional<char32_t> c = sole_char(view); c && mathml::is_stretch_axis_inline(*c)) {
    axis = StretchAxis::Horizontal;
  }
  bool entry_stretchy = info.has(OperatorInfo::Stretchy);
  bool explicit_ = stretch && stretch->is_explicit(axis);
  if (!stretch) {
    // Only needed when the dictionary would make the operator stretch by itself.
    if (entry_stretchy) mo.with_attr(attr("stretchy"), boolean(false));
  } else if (explicit_ != entry_stretchy) {
    mo.with_attr(attr("stretchy"), boolean(explicit_));
  }
  // Makes the stretched operator grow evenly above and below the math axis, unless the dictionary
  // already does so.
  if (explicit_ && axis == StretchAxis::Vertical && !info.has(OperatorInfo::Symmetric)) {
    mo.with_attr(attr("symmetric"), boolean(true));
  }
  if (stretch) {
    if (std::optional<Rel<Length>> size = stretch->resolve_requested(axis)) {
      std::string out;
      {
        CalcWriter w(out);
        w.ratio(size->rel);
        w.em(size->abs.em);
        w.abs(size->abs.abs);
      }
      mo.with_attr(attr("minsize"), SharedString(std::move(out)));
    }
  }
  if (flags.largeop != info.has(OperatorInfo::Largeop)) mo.with_attr(attr("largeop"), boolean(flags.largeop));
  // In compact style a renderer moves the limits of such operators to the side. Turning that off
  // keeps t and b above and below, where the resolver put them.
  if (limits && ctx.compact_style && info.has(OperatorInfo::Movablelimits)) {
    mo.with_attr(attr("movablelimits"), boolean(false));
  }
  mo.with_body(text_of(text, span));
  return element(std::move(mo));
}

// A leaf's text element: its styles were applied around it already.
Content token(std::string_view name, const SharedString& text, Span span) {
  return element(HtmlElem::new_(tag(name)).with_body(text_of(text, span)));
}

// The class picks the element: operator classes become mo through convert_operator, and the rest
// become mi.
Content convert_glyph(const MathComponent& c, const GlyphItem& glyph, MathmlContext& ctx, ItemPosition position) {
  MathClass k = class_of(c);
  std::string_view text = glyph.text.view();
  // These characters have class Normal but act as postfix operators, so they are caught before the
  // switch would turn them into identifiers.
  if (k == MathClass::Normal &&
      (text == "\u2032" || text == "\u2033" || text == "\u2034" || text == "\u2057" || text == "!")) {
    return convert_operator(glyph.text, c.props.span, ctx, c.props, position, {OperatorForm::Postfix}, nullptr);
  }
  OperatorFlags flags;
  switch (k) {
    case MathClass::Binary:
    case MathClass::Relation: flags = {OperatorForm::Infix}; break;
    case MathClass::Closing: flags = {OperatorForm::Postfix, true}; break;
    case MathClass::Diacritic: flags = {OperatorForm::Postfix}; break;
    case MathClass::Fence: flags = {OperatorForm::Unset, true}; break;
    case MathClass::Large: flags = {OperatorForm::Prefix, false, false, true}; break;
    case MathClass::Opening: flags = {OperatorForm::Prefix, true}; break;
    case MathClass::Punctuation: flags = {OperatorForm::Unset, false, true}; break;
    case MathClass::Unary:
    case MathClass::Vary: flags = {OperatorForm::Prefix}; break;
    default: {
      HtmlElem mi = HtmlElem::new_(tag("mi"));
      // A renderer shows a one-letter mi in italics by default, which would change a character
      // that was already chosen with its final style.
      if (mathml::will_auto_transform(text)) mi.with_attr(attr("mathvariant"), SharedString("normal"));
      return element(std::move(mi).with_body(text_of(glyph.text, c.props.span)));
    }
  }
  return convert_operator(glyph.text, c.props.span, ctx, c.props, position, flags, &glyph.stretch);
}

SourceResult<Content> convert_scripts(const MathScriptsItem& s, MathmlContext& ctx) {
  // The base goes first because it may hold the core operator waiting for ctx.pending; an operator
  // in a script would otherwise take that spacing.
  Content base = RUNEL_TRY(convert_joined(s.base, ctx, ItemPosition::Alone));
  auto attach = [&](const std::optional<MathItem>& item, bool cramp) -> SourceResult<std::optional<Content>> {
    if (!item) return std::optional<Content>();
    // Each script starts from the values around the whole construct, so the level rises by one for
    // each and does not add up from one to the next.
    Saved saved(ctx);
    ctx.script_level += 1;
    ctx.compact_style = true;
    if (cramp) ctx.cramped = true;
    return std::optional<Content>(RUNEL_TRY(convert_attachment(*item, ctx)));
  };
  std::optional<Content> t = RUNEL_TRY(attach(s.t, false));
  std::optional<Content> tr = RUNEL_TRY(attach(s.tr, false));
  std::optional<Content> tl = RUNEL_TRY(attach(s.tl, false));
  std::optional<Content> b = RUNEL_TRY(attach(s.b, true));
  std::optional<Content> br = RUNEL_TRY(attach(s.br, true));
  std::optional<Content> bl = RUNEL_TRY(attach(s.bl, true));

  Content result = std::move(base);
  // Corner scripts are wrapped around the base first and t and b around the result, so a base with
  // tr and t becomes an mover whose first child is an msup.
  if (!tl && !bl) {
    if (tr && br) {
      result = with_body(tag("msubsup"), {std::move(result), std::move(*br), std::move(*tr)});
    } else if (tr) {
      result = with_body(tag("msup"), {std::move(result), std::move(*tr)});
    } else if (br) {
      result = with_body(tag("msub"), {std::move(result), std::move(*br)});
    }
  } else {
    // Scripts in mmultiscripts are read in pairs of sub and super, so a missing one needs an empty
    // row. With only br and tl the children are base, br, empty row, mprescripts, empty row, tl.
    auto or_row = [](std::optional<Content>& c) { return c ? std::move(*c) : element(HtmlElem::new_(tag("mrow"))); };
    std::vector<Content> children;
    children.push_back(std::move(result));
    children.push_back(or_row(br));
    children.push_back(or_row(tr));
    children.push_back(element(HtmlElem::new_(tag("mprescripts"))));
    children.push_back(or_row(bl));
    children.push_back(or_row(tl));
    result = with_body(tag("mmultiscripts"), std::move(children));
  }
  if (t && b) return with_body(tag("munderover"), {std::move(result), std::move(*b), std::move(*t)});
  if (t) return with_body(tag("mover"), {std::move(result), std::move(*t)});
  if (b) return with_body(tag("munder"), {std::move(result), std::move(*b)});
  return result;
}

SourceResult<Content> convert_table(const MathTableItem& table, MathmlContext& ctx) {
  Saved saved(ctx);
  ctx.script_level += ctx.compact_style ? 1 : 0;
  ctx.compact_style = true;
  ctx.cramped = true;
  const bool first_row_wide = !table.rows.empty() && table.rows[0].size() >= 2;
  std::vector<Content> rows;
  for (const std::vector<std::vector<MathItem>>& row : table.rows) {
    std::vector<Content> cells;
    for (const std::vector<MathItem>& cell : row) {
      bool aligned = table.alternator == 2 && first_row_wide && cell.size() >= 2;
      // Each aligned segment of a cell becomes an mtd of its own, so one cell can span several
      // columns of the output.
      for (size_t i = 0; i < cell.size(); ++i) {
        HtmlElem td = HtmlElem::new_(tag("mtd"));
        if (aligned) {
          // Segments alternate between right and left alignment so that pairs meet at their
          // alignment point. Four segments get right-align right-flush, left-align flushed,
          // right-align flushed and left-align left-flush.
          std::string words = i % 2 == 0 ? "right-align " : "left-align ";
          words += i == 0 ? "right-flush" : i + 1 == cell.size() ? "left-flush" : "flushed";
          td.with_attr(attr("class"), SharedString(std::move(words)));
        }
        cells.push_back(element(std::move(td).with_body(RUNEL_TRY(convert_sequence(cell[i], ctx)))));
      }
    }
    rows.push_back(with_body(tag("mtr"), std::move(cells)));
  }
  HtmlElem mtable = HtmlElem::new_(tag("mtable"));
  bool one_column = !table.rows.empty() && table.rows[0].size() == 1;
  bool first_row_segmented = false;
  if (!table.rows.empty()) {
    for (const std::vector<MathItem>& cell : table.rows[0]) first_row_segmented |= cell.size() >= 2;
  }
  // The first matching test wins, so aligned and cases take precedence over the side given by
  // align. An align other than 0 or 2 writes no class.
  if (table.alternator == 2 && one_column && first_row_segmented) {
    mtable.with_attr(attr("class"), SharedString("aligned"));
  } else if (table.alternator == 0 && one_column) {
    mtable.with_attr(attr("class"), SharedString("cases"));
  } else if (table.align == 0) {
    mtable.with_attr(attr("class"), SharedString("left-align"));
  } else if (table.align == 2) {
    mtable.with_attr(attr("class"), SharedString("right-align"));
  }
  return element(std::move(mtable).with_body(Content::sequence(std::move(rows))));
}

// The index given to std::get must be the variant alternative that belongs to the tag, as a
// mismatch throws. Level, style, cramping and the style chain are not written here; convert_item
// adds them to the element that comes back.
SourceResult<std::optional<Content>> convert_component(const MathComponent& c, MathmlContext& ctx,
                                                       ItemPosition position) {
  const Span span = c.props.span;
  switch (c.tag()) {
    case MathKindTag::Group:
      return std::optional<Content>(
          into_content(RUNEL_TRY(convert_items(std::get<0>(c.kind)->items, ctx, ItemPosition::Alone))));
    case MathKindTag::Lines: {
      const MathLinesItem& lines = *std::get<1>(c.kind);
      std::string cls = "multiline-equation";
      // Only the first row decides whether the table is marked as aligned.
      if (!lines.rows.empty() && lines.rows[0].size() >= 2) cls += " aligned";
      std::vector<Content> rows;
      for (const std::vector<MathItem>& line : lines.rows) {
        std::vector<Content> cells;
        for (const MathItem& segment : line) {
          cells.push_back(with_body(tag("mtd"), {RUNEL_TRY(convert_sequence(segment, ctx))}));
        }
        rows.push_back(with_body(tag("mtr"), std::move(cells)));
      }
      HtmlElem table = HtmlElem::new_(tag("mtable"));
      table.with_attr(attr("class"), SharedString(std::move(cls)));
      return std::optional<Content>(element(std::move(table).with_body(Content::sequence(std::move(rows)))));
    }
    case MathKindTag::Radical: {
      const MathRadicalItem& radical = *std::get<2>(c.kind);
      std::vector<Content> radicand;
      {
        // Limited to the radicand, so the index below starts again from the outer values. The
        // index is two levels deeper, as mroot does by default.
        Saved saved(ctx);
        ctx.cramped = true;
        radicand = RUNEL_TRY(convert_run(radical.radicand, ctx, ItemPosition::Alone));
      }
      if (!radical.index) return std::optional<Content>(with_body(tag("msqrt"), std::move(radicand)));
      Content index;
      {
        Saved saved(ctx);
        ctx.script_level += 2;
        ctx.compact_style = true;
        ctx.cramped = true;
        index = RUNEL_TRY(convert_joined(*radical.index, ctx, ItemPosition::Alone));
      }
      return std::optional<Content>(with_body(tag("mroot"), {into_content(std::move(radicand)), std::move(index)}));
    }
    case MathKindTag::Fenced: {
      const MathFencedItem& fenced = *std::get<3>(c.kind);
      std::vector<Content> children;
      // The slots give a lone delimiter the form its place in the mrow implies, even without a
      // neighbour: prefix for the opening one, postfix for the closing one.
      if (fenced.open) children.push_back(RUNEL_TRY(convert_joined(*fenced.open, ctx, ItemPosition::PrefixSlot)));
      children.push_back(RUNEL_TRY(convert_joined(fenced.body.get(), ctx, ItemPosition::Alone)));
      if (fenced.close) children.push_back(RUNEL_TRY(convert_joined(*fenced.close, ctx, ItemPosition::PostfixSlot)));
      return std::optional<Content>(with_body(tag("mrow"), std::move(children)));
    }
    case MathKindTag::Fraction: {
      const MathFractionItem& fraction = *std::get<4>(c.kind);
      Content num, denom;
      {
        Saved saved(ctx);
        // The level rises only when the style is already compact. In a displayed equation the
        // numerator stays at level 0 and becomes compact; a fraction inside that numerator then
        // puts its own parts at level 1.
        ctx.script_level += ctx.compact_style ? 1 : 0;
        ctx.compact_style = true;
        num = RUNEL_TRY(convert_joined(fraction.num, ctx, ItemPosition::Alone));
        // Set after the numerator is done, because only the denominator becomes cramped by
        // default; the numerator keeps what it inherited.
        ctx.cramped = true;
        denom = RUNEL_TRY(convert_joined(fraction.denom, ctx, ItemPosition::Alone));
      }
      HtmlElem frac = HtmlElem::new_(tag("mfrac"));
      if (!fraction.line) frac.with_attr(attr("linethickness"), SharedString("0"));
      std::vector<Content> parts;
      parts.push_back(std::move(num));
      parts.push_back(std::move(denom));
      return std::optional<Content>(element(std::move(frac).with_body(Content::sequence(std::move(parts)))));
    }
    case MathKindTag::SkewedFraction:
      return std::optional<Content>(RUNEL_TRY(warn_ignored(ctx, std::get<5>(c.kind)->num, span, "skewed fraction")));
    case MathKindTag::Table: return std::optional<Content>(RUNEL_TRY(convert_table(*std::get<6>(c.kind), ctx)));
    case MathKindTag::Scripts: return std::optional<Content>(RUNEL_TRY(convert_scripts(*std::get<7>(c.kind), ctx)));
    case MathKindTag::Accent: {
      const MathAccentItem& accent = *std::get<8>(c.kind);
      bool top = accent.position == 0;
      Content base;
      {
        Saved saved(ctx);
        if (top) ctx.cramped = true;
        base = RUNEL_TRY(convert_joined(accent.base, ctx, ItemPosition::Alone));
      }
      // Converted at the unchanged level, since MathML does not raise scriptlevel for a mark
      // flagged as accent.
      Content mark = RUNEL_TRY(convert_attachment(accent.accent, ctx));
      HtmlElem elem = HtmlElem::new_(tag(top ? "mover" : "munder"));
      elem.with_attr(attr(top ? "accent" : "accentunder"), SharedString("true"));
      if (!accent.enclosing && top && !accent.dotless) elem.with_attr(attr("class"), SharedString("dotted"));
      std::vector<Content> parts;
      parts.push_back(std::move(base));
      parts.push_back(std::move(mark));
      return std::optional<Content>(element(std::move(elem).with_body(Content::sequence(std::move(parts)))));
    }
    case MathKindTag::Cancel:
      return std::optional<Content>(RUNEL_TRY(warn_ignored(ctx, std::get<9>(c.kind)->body, span, "cancel")));
    case MathKindTag::Line: {
      const MathLineItem& line = *std::get<10>(c.kind);
      return std::optional<Content>(
          RUNEL_TRY(warn_ignored(ctx, line.body, span, line.position == 1 ? "underline" : "overline")));
    }
    case MathKindTag::Primes: {
      std::string text;
      // Repeats the single prime: a count of 3 gives three U+2032 characters in one mo, not the
      // triple prime character.
      for (uint64_t i = 0; i < std::get<11>(c.kind)->count; ++i) text += "\u2032";
      return std::optional<Content>(
          convert_operator(SharedString(std::move(text)), span, ctx, c.props, position, {OperatorForm::Postfix}, nullptr));
    }
    case MathKindTag::Text: {
      const SharedString& text = std::get<12>(c.kind)->text;
      if (class_of(c) == MathClass::Large) {
        return std::optional<Content>(convert_operator(text, span, ctx, c.props, position, {OperatorForm::Prefix}, nullptr));
      }
      return std::optional<Content>(token("mtext", text, span));
    }
    case MathKindTag::Number: return std::optional<Content>(token("mn", std::get<13>(c.kind)->text, span));
    case MathKindTag::Glyph: return std::optional<Content>(convert_glyph(c, *std::get<14>(c.kind), ctx, position));
    case MathKindTag::Box: return std::optional<Content>(std::get<15>(c.kind)->elem);
    case MathKindTag::Html: {
      const MathHtmlItem& html = *std::get<16>(c.kind);
      if (!html.elem.is<HtmlElem>()) fatal("a MathML item without its HTML element");
      std::optional<Content> body;
      if (html.body) body = RUNEL_TRY(convert_sequence(*html.body, ctx));
      HtmlElem elem = unpack<HtmlElem>(html.elem);
      // Replaces whatever body the element had; without a body item the element ends up empty. Its
      // tag and attributes are kept, and the span is set again below because packing makes new
      // content.
      elem.body = std::move(body);
      return std::optional<Content>(element(std::move(elem)).spanned(html.elem.span()));
    }
    case MathKindTag::External: return std::optional<Content>(std::get<17>(c.kind)->content);
  }
  return std::optional<Content>();
}

// Compares what the item was resolved to with what the context says a renderer would use, converts
// it with its own values in the context, then adds the differences to its element. It may push
// several contents: a space, the element and another space.
SourceResult<void> convert_item(const MathItem& item, MathmlContext& ctx, ItemPosition position) {
  switch (item.kind()) {
    case MathItem::Kind::Spacing: {
      std::string width;
      ToCss::emit(item.spacing()->amount, width);
      ctx.buffer->push_back(space_of(SharedString(std::move(width))));
      return {};
    }
    case MathItem::Kind::Space: {
      std::string width;
      ToCss::emit(Em(2.0 / 9.0), width);
      ctx.buffer->push_back(space_of(SharedString(std::move(width))));
      return {};
    }
    case MathItem::Kind::Tag: ctx.buffer->push_back(TagElem::packed(*item.tag())); return {};
    case MathItem::Kind::Linebreak:
    case MathItem::Kind::AlignPoint: return {};
    case MathItem::Kind::Component: break;
  }
  const MathComponent& c = *item.component();
  const bool embellished = is_embellished_operator(item);
  const uint32_t level = c.props.size == MathSize::ScriptScript ? 2 : c.props.size == MathSize::Script ? 1 : 0;
  const bool compact = c.props.size != MathSize::Display;
  const bool cramped = c.props.cramped;

  std::optional<SharedString> script_level;
  // Levels beyond 2 share the smallest size, so the context is capped before comparing: a root
  // index inside a script reaches 3 and still matches ScriptScript. The value written is absolute,
  // not a step.
  if (level != std::min<uint32_t>(ctx.script_level, 2)) script_level = SharedString(std::to_string(level));
  std::optional<SharedString> display_style;
  // Only Display size is non-compact. An item of Text size needs nothing in an inline equation but
  // gets displaystyle="false" in a block one.
  if (compact != ctx.compact_style) display_style = SharedString(compact ? "false" : "true");
  Properties css;
  // MathML has no attribute for cramping, so the CSS property is used.
  if (cramped != ctx.cramped) css.push("math-shift", SharedString(cramped ? "compact" : "normal"));

  const bool absorbed = c.props.drop_lspace;
  const bool core = c.tag() == MathKindTag::Text || c.tag() == MathKindTag::Glyph;
  // The outermost embellished item wins: while its entry is pending, nested ones leave it alone. A
  // Text or Glyph core needs no entry, because convert_operator reads its properties directly.
  if (embellished && !core && !ctx.pending && !absorbed) {
    ctx.pending = PendingOperator{c.props.lspace, c.props.rspace, has_limits(item), position};
  } else if (!embellished && c.props.lspace && c.props.lspace->get() != 0 && !absorbed) {
    // Elements other than operators have no lspace attribute, so their spacing becomes an mspace
    // beside them.
    ctx.buffer->push_back(space_of(em_text(c.props.lspace->get()), script_level));
  }

  const size_t outer_depth = ctx.style_depth;
  std::optional<Content> result;
  {
    Saved saved(ctx);
    // From here the children compare against the item's own values, because the attributes written
    // on its element below are what they will inherit.
    ctx.script_level = level;
    ctx.compact_style = compact;
    ctx.cramped = cramped;
    ctx.style_depth = c.styles.depth();
    result = RUNEL_TRY(convert_component(c, ctx, position));
  }
  if (result) {
    // The attributes must go on the element itself and not on a style wrapper around it. Content
    // that is no HTML element is passed on without them.
    if (HtmlElem* elem = innermost_elem(*result)) {
      if (script_level) elem->with_attr(attr("scriptlevel"), *script_level);
      if (display_style) elem->with_attr(attr("displaystyle"), *display_style);
      elem->css = std::move(css);
      size_t depth = c.styles.depth();
      Content styled = std::move(*result);
      // Only the links beyond the enclosing depth are applied, since the outer ones are already
      // applied further out. With 3 links outside and 5 on the item, the last two are added here.
      if (depth > outer_depth) styled = std::move(styled).styled_with_map(c.styles.suffix(outer_depth));
      ctx.buffer->push_back(std::move(styled));
    } else {
      ctx.buffer->push_back(std::move(*result));
    }
  }
  if (!embellished && c.props.rspace && c.props.rspace->get() != 0) {
    ctx.buffer->push_back(space_of(em_text(c.props.rspace->get()), script_level));
  }
  return {};
}

}  // namespace mathml_convert

Content into_content(std::vector<Content> contents) {
  // An empty run gives an empty mrow and not nothing, so an argument with no content still fills
  // its place in the parent.
  if (contents.size() == 1) return std::move(contents[0]);
  return pack(HtmlElem::new_(mathml_convert::tag("mrow")).with_body(Content::sequence(std::move(contents))));
}

SourceResult<std::vector<Content>> convert_equation(const MathItem& root, Engine& engine, StyleChain styles,
                                                    bool block) {
  using namespace mathml_convert;
  MathmlContext ctx(engine);
  // An inline math element starts in compact style and a block one in display style, so items that
  // agree with this need no displaystyle.
  ctx.compact_style = !block;
  // Styles already in force around the equation are not applied a second time to its items.
  ctx.style_depth = styles.depth();
  return convert_run(root, ctx, ItemPosition::Alone);
}

}  // namespace runel::html
