/*
 * Builds the items that make up a math run and resolves their stretch sizes and fenced bodies. An
 * item is a mark, a tag, a spacing or a component; the factories wrap a payload in a component
 * whose properties start from the styles, then adjust what spacing needs to know. Accents, scripts
 * and lines take over the class of the item they wrap, so that later spacing treats the wrapper by
 * its base's class.
 */
#include "runel/library/math/ir/item.h"

#include <cmath>
#include <utility>

#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/layout/frame.h"
#include "runel/library/math/equation.h"
#include "runel/library/math/ir/payloads.h"
#include "runel/utils/fatal.h"

namespace runel {

// Deleting needs the complete types, which the includes above provide; code that only holds the
// pointers can do with declarations.
void ItemDelete::operator()(Tag* tag) const { delete tag; }
void ItemDelete::operator()(MathTableItem* table) const { delete table; }
void ItemDelete::operator()(MathCancelItem* cancel) const { delete cancel; }

// Cramping and size are copied out of the chain here, so later steps can test the size without
// looking at styles again.
MathProperties MathProperties::default_(StyleChain styles, Span span) {
  MathProperties props;
  props.span = span;
  props.cramped = EquationElem::get_cramped(styles);
  props.size = EquationElem::get_size(styles);
  return props;
}

bool Stretch::is_explicit(StretchAxis which) const {
  const std::optional<StretchInfo>& info = axis(which);
  return info && info->explicit_;
}

// Gives nullopt for an axis without info, without a request, or with the plain 100% request. A
// request of 100% + 1pt comes back as it stands.
std::optional<Rel<Length>> Stretch::resolve_requested(StretchAxis which) const {
  const std::optional<StretchInfo>& info = axis(which);
  if (!info || !info->requested) return std::nullopt;
  const Rel<Length>& requested = *info->requested;
  // Tolerant comparisons: only the default request itself counts as none.
  if (requested.rel == Ratio::one() && requested.abs.abs.is_zero() && requested.abs.em.is_zero()) return std::nullopt;
  return requested;
}

namespace {

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

// Works on a copy, so the stored axis keeps its modifier and can be resolved again. With a target
// the modifier replaces the relative size; without one the two are combined: 120% + 2pt under a
// modifier of 50% + 1pt gives 60% + 2pt.
std::optional<StretchInfo> Stretch::resolve(StretchAxis which) const {
  std::optional<StretchInfo> info = axis(which);
  if (!info || !info->modifier) return info;
  const Rel<Abs>& modifier = *info->modifier;
  if (info->target) {
    info->relative = modifier;
    return info;
  }
  double m = modifier.rel.get();
  double ratio = finite_or_zero(info->relative.rel.get() * m);
  // The product is cleaned before the sum, so an infinite relative length drops out and the
  // modifier's own length still counts.
  double abs = finite_or_zero(modifier.abs.to_raw() + finite_or_zero(info->relative.abs.to_raw() * m));
  info->relative = Rel<Abs>(Ratio(ratio), Abs::raw(abs));
  return info;
}

FencedBody FencedBody::owned(MathItem item) {
  FencedBody body;
  body.m_body = std::make_unique<MathItem>(std::move(item));
  return body;
}

// Several bodies can share one list, so its items must keep their positions while such a body is
// in use. The index is checked on access, not here.
FencedBody FencedBody::shared(std::shared_ptr<std::vector<MathItem>> items, size_t index) {
  FencedBody body;
  body.m_body = std::pair{std::move(items), index};
  return body;
}

// The cast only reuses the lookup; get_mut itself changes nothing in the body.
const MathItem& FencedBody::get() const { return const_cast<FencedBody*>(this)->get_mut(); }

MathItem& FencedBody::get_mut() {
  if (auto* owned = std::get_if<std::unique_ptr<MathItem>>(&m_body)) return **owned;
  auto& [items, index] = std::get<1>(m_body);
  if (index >= items->size()) fatal("fenced body index past its shared list");
  return (*items)[index];
}

// The em part scales with the font size stored in the spacing: 2pt + 0.5em at 10pt is 7pt.
Abs MathSpacing::width() const { return amount.abs + amount.em.at(font_size); }

MathItem::MathItem(Repr repr) : m_repr(std::move(repr)) {}
MathItem::MathItem(MathComponent component) : m_repr(std::move(component)) {}
MathItem::MathItem(MathSpacing spacing) : m_repr(spacing) {}
MathItem::MathItem(MathItem&&) noexcept = default;
MathItem& MathItem::operator=(MathItem&&) noexcept = default;
MathItem::~MathItem() = default;

MathItem MathItem::space() { return MathItem(Repr(SpaceMark{})); }
MathItem MathItem::tag(Tag tag) { return MathItem(Repr(std::unique_ptr<Tag, ItemDelete>(new Tag(std::move(tag))))); }
MathItem MathItem::linebreak() { return MathItem(Repr(LinebreakMark{})); }
MathItem MathItem::align_point() { return MathItem(Repr(AlignPointMark{})); }

const Tag* MathItem::tag() const {
  const auto* tag = std::get_if<std::unique_ptr<Tag, ItemDelete>>(&m_repr);
  return tag ? tag->get() : nullptr;
}

// A component hands on its own class, which may be none. Spacing and source spaces count as Space;
// tags, line breaks and align points count as Special.
std::optional<MathClass> MathItem::class_for_parent() const {
  switch (kind()) {
    case Kind::Component: return component()->props.class_;
    case Kind::Spacing:
    case Kind::Space: return MathClass::Space;
    default: return MathClass::Special;
  }
}

namespace {

MathItem make_component(MathKind kind, StyleChain styles, Span span = Span::detached()) {
  return MathItem(MathComponent{MathProperties::default_(styles, span), std::move(kind), styles});
}

template <class T>
MathKind item_kind(T payload) {
  return MathKind(std::make_unique<T>(std::move(payload)));
}

}  // namespace

// A lone item passes through unwrapped and keeps its own properties. Several items, or none,
// become a group, so an empty list yields a valid empty item that can stand for an empty column.
MathItem MathItem::from_items(std::vector<MathItem> items, StyleChain styles) {
  if (items.size() == 1) return std::move(items[0]);
  return make_component(item_kind(MathGroupItem{std::move(items)}), styles);
}

MathItem MathItem::accent(MathItem base, MathItem accent, uint8_t position, bool dotless, bool enclosing,
                          StyleChain styles) {
  // The class must be read before base is moved into the payload on the next line; scripts and
  // line follow the same order.
  std::optional<MathClass> cls = base.class_for_parent();
  MathItem item = make_component(item_kind(MathAccentItem{std::move(base), std::move(accent), position, dotless, enclosing}), styles);
  item.component()->props.class_ = cls;
  return item;
}

// No class is set here, since spacing works one out for each side from the delimiters that are
// present.
MathItem MathItem::fenced(std::optional<MathItem> open, std::optional<MathItem> close, FencedBody body, bool balanced,
                          StyleChain styles, Span span) {
  return make_component(item_kind(MathFencedItem{std::move(open), std::move(close), std::move(body), balanced}), styles, span);
}

MathItem MathItem::scripts(MathItem base, std::optional<MathItem> t, std::optional<MathItem> b,
                           std::optional<MathItem> tl, std::optional<MathItem> bl, std::optional<MathItem> tr,
                           std::optional<MathItem> br, StyleChain styles) {
  std::optional<MathClass> cls = base.class_for_parent();
  MathItem item = make_component(item_kind(MathScriptsItem{std::move(base), std::move(t), std::move(b), std::move(tl), std::move(bl),
                                           std::move(tr), std::move(br)}),
                       styles);
  item.component()->props.class_ = cls;
  return item;
}

MathItem MathItem::external(Content content, StyleChain styles, Locator locator) {
  Span span = content.span();
  // Placed content is marked ignorant, so spacing is settled between its neighbours as if it were
  // not there.
  bool placed = content.is<PlaceElem>();
  MathItem item = make_component(item_kind(MathExternalItem{locator, std::move(content)}), styles, span);
  item.component()->props.ignorant = placed;
  item.component()->props.spaced = true;
  return item;
}

MathItem MathItem::boxed(Content box, StyleChain styles, Locator locator) {
  Span span = box.span();
  MathItem item = make_component(item_kind(MathBoxItem{locator, std::move(box)}), styles, span);
  // Lets a source space beside the box survive where no class rule decides the spacing.
  item.component()->props.spaced = true;
  return item;
}

MathItem MathItem::line(MathItem body, uint8_t position, StyleChain styles, Span span) {
  std::optional<MathClass> cls = body.class_for_parent();
  MathItem item = make_component(item_kind(MathLineItem{std::move(body), position}), styles, span);
  item.component()->props.class_ = cls;
  return item;
}

}  // namespace runel
