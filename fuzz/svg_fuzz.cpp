// Bytes as an SVG image loaded over a world of the built-in fonts (with no file, so links fail
// with their message), laid out at its natural size, exported and read back with qpdf. Loading
// may fail with its one message; a loaded image always draws into a file that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "image_page.h"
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
  LayoutRegion region{Size(Abs::pt(500), Abs::pt(500)), Axes<bool>(false, false)};
  fuzz::check_image_page(std::move(elem), fuzz_world(), region, PdfOptions{});
  return 0;
}
