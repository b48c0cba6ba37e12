// The `page` and `pagebreak` elements over the page readers.
#include <utility>
#include <vector>

#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/place.gen.h"

namespace runel {

namespace {

Styles page_styles(PageSet set) {
  Styles styles;
  if (set.width) styles.push(PageElem::set_width(*set.width));
  if (set.height) styles.push(PageElem::set_height(*set.height));
  if (set.flipped) styles.push(PageElem::set_flipped(*set.flipped));
  if (set.margin) styles.push(PageElem::set_margin(Smart<Margin>::custom(std::move(*set.margin))));
  if (set.bleed) styles.push(PageElem::set_bleed(std::move(*set.bleed)));
  if (set.binding) styles.push(PageElem::set_binding(*set.binding));
  if (set.columns) styles.push(PageElem::set_columns(*set.columns));
  if (set.fill) styles.push(PageElem::set_fill(std::move(*set.fill)));
  if (set.numbering) styles.push(PageElem::set_numbering(std::move(*set.numbering)));
  if (set.supplement) styles.push(PageElem::set_supplement(std::move(*set.supplement)));
  if (set.number_align) styles.push(PageElem::set_number_align(*set.number_align));
  if (set.header) styles.push(PageElem::set_header(std::move(*set.header)));
  if (set.header_ascent) styles.push(PageElem::set_header_ascent(*set.header_ascent));
  if (set.footer) styles.push(PageElem::set_footer(std::move(*set.footer)));
  if (set.footer_descent) styles.push(PageElem::set_footer_descent(*set.footer_descent));
  if (set.background) styles.push(PageElem::set_background(std::move(*set.background)));
  if (set.foreground) styles.push(PageElem::set_foreground(std::move(*set.foreground)));
  return styles;
}

}  // namespace

// No page element is built: the body goes between a weak break and a boundary break, under the
// call's settings, so that the pages after it return to the settings from before.
SourceResult<Content> PageElem::construct(Engine&, Args& args) {
  // The settings carry the call's span, as a set rule's do, so that what they cause can name it.
  Span span = args.span();
  PageConstruct call = RUNEL_TRY(page_construct(args));
  std::vector<Content> items;
  items.reserve(4);
  items.push_back(PagebreakElem::shared_weak());
  items.push_back(pack(FlushElem{}));
  items.push_back(std::move(call.body));
  items.push_back(PagebreakElem::shared_boundary());
  return Content::sequence(std::move(items)).styled_with_map(page_styles(std::move(call.styles)).spanned(span));
}

// Never released: shared content must outlive the per-thread release queue at exit.
const Content& PagebreakElem::shared_weak() {
  static const Content* const weak = new Content(pack(PagebreakElem{true, std::nullopt, std::nullopt}));
  return *weak;
}

const Content& PagebreakElem::shared_boundary() {
  static const Content* const boundary = new Content(pack(PagebreakElem{true, std::nullopt, true}));
  return *boundary;
}

SourceResult<Content> PagebreakElem::construct(Engine&, Args& args) {
  PagebreakFields fields = RUNEL_TRY(pagebreak_construct(args));
  return pack(PagebreakElem{fields.weak, fields.to, fields.boundary});
}

SourceResult<Styles> PageElem::set(Engine&, Args& args) {
  PageSet set = RUNEL_TRY(page_set(args));
  return page_styles(std::move(set));
}

}  // namespace runel
