// Bytes as an SVG image loaded over a world of the built-in fonts (with no file, so links fail
// with their message), laid out at its natural size, exported and read back with qpdf. Loading
// may fail with its one message; a loaded image always draws into a file that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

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

namespace {

using namespace runel;

const MemoryWorld& fuzz_world() {
  static MemoryWorld* world = [] {
    auto* w = new MemoryWorld(default_library(), "/main.rnl", "");
    w->add_builtin_fonts();
    return w;
  }();
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes = Bytes::from_string(std::string_view(reinterpret_cast<const char*>(data), size));
  ImageElem elem{LoadedSource{DataSource(bytes), LoadedData{Span::detached(), std::nullopt, bytes}},
                 {}, {}, {}, {}, {}, {}, {}, {}, {}};
  elem.format = Smart<ImageFormat>::custom(ImageFormat::of(ImageFormat::Kind::Svg));
  Sink sink;
  Route route = Route::root();
  const MemoryWorld& world = fuzz_world();
  Engine engine{sink, route, routines(), &world, nullptr, nullptr, &world.library()};
  Styles styles;
  LayoutRegion region{Size(Abs::pt(500), Abs::pt(500)), Axes<bool>(false, false)};
  SourceResult<Frame> laid = layout_image(pack(std::move(elem)), engine, Locator::root(), StyleChain(styles), region);
  if (laid.is_err()) {
    if (laid.error().empty()) std::abort();
    return 0;
  }
  Frame frame = std::move(laid).value();
  if (!frame.width().is_finite() || !frame.height().is_finite()) std::abort();
  Frame page = Frame::hard(Size(Abs::pt(600), Abs::pt(600)));
  page.push_frame(Point(Abs::pt(10), Abs::pt(10)), std::move(frame));
  SharedVec<Page> pages;
  Page p;
  p.frame = std::move(page);
  pages.push(std::move(p));
  auto result = runel_pdf::pdf(PagedDocument::new_(std::move(pages), DocumentInfo()), PdfOptions{});
  if (result.is_err()) return 0;
  const std::vector<uint8_t>& pdf = result.value();
  auto read = fuzz_read_back::read_back(pdf.data(), pdf.size());
  if (!read || read->pages != 1) std::abort();
  return 0;
}
