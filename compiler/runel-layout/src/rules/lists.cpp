// Rules of bullet lists, numbered lists and term lists. The first two are blocks over their own
// layouts; a term list is a padded stack of paragraphs whose descriptions hang.
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "rules.h"
#include "rules/blocks.h"
#include "runel/layout/lists.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/layout/stack.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/layout/sides.h"
#include "runel/library/text/text_elem.h"

namespace runel::rules {

namespace {

// The two parts are checked apart, so a broken one does not take the other with it: 10 absolute
// with an em part that is not a number stays 10. Such values can arise when infinite lengths of
// opposite sign are added.
Length nan_free(Length length) {
  return Length(std::isnan(length.abs.to_raw()) ? Abs::zero() : length.abs,
                std::isnan(length.em.get()) ? Em::zero() : length.em);
}

// The weak spacing that attaches a tight list to the paragraph before it.
Content tight_spacing(const Smart<Length>& spacing, StyleChain styles) {
  // Without a custom spacing the paragraph leading is used, so a tight list follows the text
  // before it at the distance of one line to the next.
  Length amount = spacing.is_custom() ? spacing.custom_value() : ParElem::get_leading(styles);
  return pack(VElem{Spacing(Rel<Length>(amount)), true, true});
}

// The spacing goes in front of the list. A list that is not tight comes back unchanged, with its
// distance left to the block around it.
Content attached(bool tight, const Smart<Length>& spacing, StyleChain styles, Content list) {
  if (!tight) return list;
  return tight_spacing(spacing, styles) + std::move(list);
}

// The side at which the text direction starts gets `amount`, the others nothing.
Sides<Rel<Length>> start_padding(Dir dir, Length amount) {
  Sides<Rel<Length>> padding;
  Rel<Length> side{amount};
  switch (dir.kind()) {
    case Dir::LTR: padding.left = side; break;
    case Dir::RTL: padding.right = side; break;
    case Dir::TTB: padding.top = side; break;
    case Dir::BTT: padding.bottom = side; break;
  }
  return padding;
}

}  // namespace

SourceResult<Content> show_list(const Content& content, Engine&, StyleChain styles) {
  const ListElem& elem = unpack<ListElem>(content);
  // The new block takes over the element's span, so messages about it still point at the list in
  // the source.
  Content block = pack(multi_block(content, layout_list)).spanned(content.span());
  return attached(elem.tight_with(styles), elem.spacing_with(styles), styles, std::move(block));
}

SourceResult<Content> show_enum(const Content& content, Engine&, StyleChain styles) {
  const EnumElem& elem = unpack<EnumElem>(content);
  Content block = pack(multi_block(content, layout_enum)).spanned(content.span());
  return attached(elem.tight_with(styles), elem.spacing_with(styles), styles, std::move(block));
}

SourceResult<Content> show_terms(const Content& content, Engine&, StyleChain styles) {
  const TermsElem& elem = unpack<TermsElem>(content);
  Span span = content.span();
  bool tight = elem.tight_with(styles);
  Content separator = elem.separator_with(styles);
  Length indent = elem.indent_with(styles);
  Length hanging = elem.hanging_indent_with(styles);
  Smart<Length> spacing = elem.spacing_with(styles);
  // A custom spacing wins; otherwise tight items are set apart by the leading and wide ones by the
  // paragraph spacing.
  Length gutter = spacing.is_custom() ? spacing.custom_value()
                  : tight             ? ParElem::get_leading(styles)
                                      : ParElem::get_spacing(styles);
  // Every line is padded by both indents, and the first line is then pulled back by the hanging
  // one. With an indent of 10 and a hanging indent of 20 the padding is 30: the term starts at 10
  // and the following lines at 30.
  Length pad = nan_free(hanging + indent);

  std::optional<Content> unindent;
  // A hanging indent of zero needs no pull back, so no spacing element is added to the items.
  if (!hanging.abs.is_zero() || !hanging.em.is_zero()) {
    unindent = pack(HElem{Spacing(Rel<Length>(nan_free(-hanging))), std::nullopt}).spanned(span);
  }

  std::vector<StackChild> children;
  children.reserve(elem.children.size());
  for (const Packed<TermItem>& child : elem.children) {
    const TermItem& item = child.get();
    std::vector<Content> seq;
    // The negative spacing has to come first in the item, before the term, to act on its first
    // line.
    if (unindent) seq.push_back(*unindent);
    seq.push_back(PdfMarkerTag::TermsItemLabel(Content(item.term).strong()));
    seq.push_back(Content(separator).artifact(ArtifactKind::Other));
    seq.push_back(item.description);
    // In a wide list the paragraph break makes each item a paragraph of its own.
    if (!tight) seq.push_back(ParbreakElem::shared());
    Content body = Content::sequence(std::move(seq));
    // A span that the sequence already has is kept; only a detached one is replaced by the item's.
    if (body.span().is_detached()) body = std::move(body).spanned(child.content().span());
    children.emplace_back(PdfMarkerTag::TermsItemBody(std::move(body)));
  }

  StackElem stack;
  stack.spacing = std::optional<Spacing>(Spacing(Rel<Length>(gutter)));
  stack.children = std::move(children);
  Content realized = pack(std::move(stack)).spanned(span);
  realized = std::move(realized).padded(start_padding(TextElem::resolved_dir(styles), pad));
  // The property covers the padded stack with all its items, so content nested in them can tell
  // that it is inside a term list. The spacing put in front below stays outside it.
  realized = std::move(realized).styled_with_property(TermsElem::set_within(true));
  if (!tight) return realized;
  // Does the work of `attached`, but also gives the spacing the list's span when it has none.
  Content v = tight_spacing(spacing, styles);
  if (v.span().is_detached()) v = std::move(v).spanned(span);
  return v + std::move(realized);
}

}  // namespace runel::rules
