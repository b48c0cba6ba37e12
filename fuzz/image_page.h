// What the image targets share: an image element laid out in a region, put on one page, exported
// and read back with qpdf. A failed layout has its message and a laid-out image a finite frame; an
// export may refuse the image with its message, but a written file always reads back.
#pragma once

#include <cstdlib>
#include <utility>
#include <vector>

#include "qpdf_read_back.h"
#include "runel/compiler/library.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/image.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/pdf/pdf.h"

namespace fuzz {

inline void check_image_page(runel::ImageElem elem, const runel::MemoryWorld& world, runel::LayoutRegion region,
                             const runel::PdfOptions& options) {
  using namespace runel;
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines(), &world, nullptr, nullptr, &world.library()};
  Styles styles;
  SourceResult<Frame> laid = layout_image(pack(std::move(elem)), engine, Locator::root(), StyleChain(styles), region);
  if (laid.is_err()) {
    if (laid.error().empty()) std::abort();
    return;
  }
  Frame frame = std::move(laid).value();
  if (!frame.width().is_finite() || !frame.height().is_finite()) std::abort();

  Frame page = Frame::hard(Size(Abs::pt(600), Abs::pt(600)));
  page.push_frame(Point(Abs::pt(10), Abs::pt(10)), std::move(frame));
  SharedVec<Page> pages;
  Page p;
  p.frame = std::move(page);
  pages.push(std::move(p));
  auto result = runel_pdf::pdf(PagedDocument::new_(std::move(pages), DocumentInfo()), options);
  if (result.is_err()) return;
  const std::vector<uint8_t>& pdf = result.value();
  auto read = fuzz_read_back::read_back(pdf.data(), pdf.size());
  if (!read || read->pages != 1) std::abort();
}

}  // namespace fuzz
