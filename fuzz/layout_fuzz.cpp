// Fuzzes page layout: the input, when it is valid UTF-8, is a document evaluated with the default
// library and laid out on a small page with the built-in fonts. Any outcome is fine but a crash, a
// sanitizer report or a hang. Each laid-out page is then written as the bridge's display list,
// which the tests' reader must read to its last byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "arena.h"
#include "display_list_dump.h"
#include "render.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/pages.h"
#include "runel/memo/eviction.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/utils/utf8.h"

namespace {

// Long inputs only slow the search down; what they reach, short ones reach too.
constexpr size_t kMaxInput = 2048;

const runel::Library& library() {
  static const runel::Library* const kLibrary = new runel::Library(runel::default_library());
  return *kLibrary;
}

// A small page keeps runs short and makes page breaks likely.
const runel::Styles& small_page() {
  static const runel::Styles* const kStyles = [] {
    auto* styles = new runel::Styles();
    styles->push(runel::PageElem::set_width(runel::Smart<runel::Length>::custom(runel::Length(runel::Abs::pt(120)))));
    styles->push(runel::PageElem::set_height(runel::Smart<runel::Length>::custom(runel::Length(runel::Abs::pt(90)))));
    return styles;
  }();
  return *kStyles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!runel::validate_utf8(text).is_ok()) return 0;

  runel::MemoryWorld world(library(), "main.rnl", std::string(text));
  world.add_builtin_fonts();
  runel::Source source = world.source(world.main()).release_value();
  runel::Sink sink;
  runel::TraceTarget no_target;
  runel::SourceResult<runel::Module> module = runel::eval(world, library(), no_target, sink, runel::Route::root(), source);
  if (!module.is_ok()) return 0;

  runel::Route route = runel::Route::root();
  runel::Engine engine{sink, route, runel::routines(), &world, nullptr, nullptr, &library()};
  runel::SourceResult<runel::PagedDocument> document =
      runel::create(engine, module.value().content(), runel::StyleChain(small_page()));
  if (document.is_ok()) {
    runel::bridge::FontTable fonts;
    runel::bridge::ImageTable images;
    for (const runel::Page& page : document.value().pages) {
      runel::bridge::DisplayListEncoder encoder{{}, fonts, images};
      runel::bridge::encode_page_display_list(encoder, page);
      if (runel::bridge::display_list_dump::dump_display_list(encoder.out).is_err()) std::abort();
    }
  }
  // Every input is new text: layouts cached for earlier ones would only grow the process, while
  // what every input uses (font instances) stays young.
  runel::memo::evict(1);
  return 0;
}
