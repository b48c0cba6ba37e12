// Bytes as a PDF document: loaded (or refused as invalid or encrypted), its first three pages
// measured, and each shown as an image, exported and read back with qpdf. A measured page has a
// finite size of at least 1 pt a side; a written file always reads back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "image_page.h"
#include "runel/library/visualize/pdf.h"

namespace {

using namespace runel;

const MemoryWorld& fuzz_world() {
  static MemoryWorld* world = new MemoryWorld(default_library(), "/main.rnl", "");
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes = Bytes::from_string(std::string_view(reinterpret_cast<const char*>(data), size));
  Result<PdfDocument, PdfLoadFailure> document = PdfDocument::new_(bytes);
  if (document.is_err()) return 0;
  for (uint64_t index = 0; index < 3; ++index) {
    std::optional<PdfImage> image = PdfImage::new_(document.value(), index);
    if (image.has_value() != (index < document.value().page_count())) std::abort();
    if (!image) break;
    for (float side : {image->width(), image->height()})
      if (!std::isfinite(side) || side < 1) std::abort();
    ImageElem elem{LoadedSource{DataSource(bytes), LoadedData{Span::detached(), std::nullopt, bytes}},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {}};
    elem.format = Smart<ImageFormat>::custom(ImageFormat::of(ImageFormat::Kind::Pdf));
    elem.page = *NonZero<uint64_t>::make(index + 1);
    LayoutRegion region{Size(Abs::pt(500), Abs::pt(500)), Axes<bool>(false, false)};
    fuzz::check_image_page(std::move(elem), fuzz_world(), region, PdfOptions{});
  }
  return 0;
}
