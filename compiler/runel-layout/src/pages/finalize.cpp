// Page finalisation: what depends on a page's place in the document, settled in document order.
#include <cmath>
#include <utility>

#include "runel/layout/pages.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

Abs sum_or_zero(Abs a, Abs b) {
  Abs sum = a + b;
  return std::isnan(sum.to_raw()) ? Abs::zero() : sum;
}

}  // namespace

SourceResult<Page> finalize_page(Engine& engine, ManualPageCounter& counter, std::vector<Tag>& tags, RunPage page) {
  // Left binding swaps on even pages, right binding on odd ones.
  bool swap = (static_cast<uint64_t>(page.binding) & 1) == (counter.physical.get() & 1);
  if (page.two_sided && swap) std::swap(page.margin.left, page.margin.right);
  if (page.bleed_two_sided && swap) std::swap(page.bleed.left, page.bleed.right);

  Size body = page.body.size();
  Size size(sum_or_zero(body.x, sum_or_zero(page.margin.left, page.margin.right)),
            sum_or_zero(body.y, sum_or_zero(page.margin.top, page.margin.bottom)));
  Frame frame = Frame::hard(size);
  for (Tag& tag : tags) frame.push(Point(), FrameItem{std::move(tag)});
  tags.clear();

  Point bleed_origin(-page.bleed.left, -page.bleed.top);
  if (page.background) frame.push_frame(bleed_origin, std::move(*page.background));
  if (page.header) frame.push_frame(Point(page.margin.left, Abs::zero()), std::move(*page.header));
  frame.push_frame(Point(page.margin.left, page.margin.top), std::move(page.body));
  if (page.footer) {
    Abs y = size.y - page.footer->height();
    frame.push_frame(Point(page.margin.left, y), std::move(*page.footer));
  }
  if (page.foreground) frame.push_frame(bleed_origin, std::move(*page.foreground));

  RUNEL_TRY(counter.visit(engine, frame));
  uint64_t number = counter.logical;
  counter.step();
  return Page{std::move(frame), std::move(page.fill), page.fill_span, std::move(page.numbering),
              std::move(page.supplement), page.bleed, number};
}

}  // namespace runel
