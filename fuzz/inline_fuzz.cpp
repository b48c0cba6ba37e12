// Paragraph lines from arbitrary valid UTF-8: the text, cut into children at the input's own
// choosing, collects, prepares and builds lines over ranges on character boundaries with every kind
// of break, and each line commits; nothing may crash and every item must lie inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/inline_line.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/text/text_elem.h"
#include "runel/utils/utf8.h"

namespace {

// Turns the input into styled children and passes them through collection, preparation, line
// building and line commit, each stage working on what the one before produced. The first two
// bytes choose the settings and the cuts, and the rest is the text. The world and its built-in
// fonts are made once and shared by all inputs.
const runel::MemoryWorld& inline_fuzz_world() {
  static runel::MemoryWorld* world = [] {
    auto* w = new runel::MemoryWorld(runel::default_library(), "/main.rnl", "");
    w->add_builtin_fonts();
    return w;
  }();
  return *world;
}

// Offsets at or past the end count as boundaries, so the loops that advance to one stop there
// without reading beyond the text. For the bytes C3 A9, offsets 0 and 2 are boundaries and 1 is
// not.
bool is_boundary(std::string_view text, size_t at) {
  return at == 0 || at >= text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace runel;
  if (size < 2) return 0;
  uint8_t mode = data[0];
  uint8_t cut = data[1];
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  if (validate_utf8(text).is_err()) return 0;

  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines(), &inline_fuzz_world(), nullptr, nullptr, nullptr};
  Styles ltr;
  Styles rtl = Styles::from(TextElem::set_dir(TextDir{Smart<Dir>::custom(Dir::RTL)}));
  // Only the left-to-right styles get the language; children given the other styles go without it.
  if (mode & 4) ltr.push(TextElem::set_lang(Lang::parse("pl").value()));

  // Children of about `cut` bytes each, alternating direction when asked.
  std::vector<Content> contents;
  std::vector<std::pair<const Content*, StyleChain>> children;
  // The step is 1 to 16, never 0, so each child takes at least one byte and the loop ends.
  size_t step = cut % 16 + 1;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.size(), at + step);
    while (!is_boundary(text, end)) ++end;
    contents.push_back(TextElem::packed(SharedString(text.substr(at, end - at))));
    at = end;
  }
  // Pointers into contents are taken only once it has stopped growing, since a reallocation would
  // leave them dangling.
  for (size_t i = 0; i < contents.size(); ++i) {
    bool other = (mode & 2) && i % 2 == 1;
    children.emplace_back(&contents[i], StyleChain(other ? rtl : ltr));
  }

  InlineConfig config;
  config.dir = (mode & 1) ? Dir::RTL : Dir::LTR;
  config.justify = (mode & 8) != 0;
  config.cjk_latin_spacing = (mode & 16) != 0;
  SplitLocator locator(0, nullptr);
  auto collected = collect_inline_items(children, engine, locator, config, Size(Abs::pt(200), Abs::pt(100)));
  if (collected.is_err()) std::abort();
  PreparedParagraph prepared = prepare_paragraph(engine, config, collected.release_value());
  std::string_view all(*prepared.text);
  for (const auto& [range, item] : prepared.items) {
    // Together the two tests also keep the start inside the text; an empty range passes.
    if (range.end > all.size() || range.start > range.end) std::abort();
  }

  // Lines over successive ranges whose ends the input picks.
  const InlineLine* previous = nullptr;
  std::vector<InlineLine> lines;
  // Each line takes at least one byte, so this capacity is never exceeded and previous stays valid
  // while lines are added.
  lines.reserve(all.size() + 1);
  size_t start = 0;
  size_t pick = cut;
  while (start < all.size()) {
    // One number sets the line's length, break and width. With cut 0 the first pick is 12345: 10
    // bytes before boundary adjustment, a normal break and 45pt.
    pick = (pick * 1103515245u + 12345u) & 0x7fffffff;
    size_t end = std::min(all.size(), start + 1 + pick % 24);
    while (!is_boundary(all, end)) ++end;
    Breakpoint kinds[] = {Breakpoint::normal(), Breakpoint::mandatory(), Breakpoint::hyphen(2, 3)};
    lines.push_back(build_line(engine, prepared, ByteRange{start, end}, kinds[pick % 3], previous));
    previous = &lines.back();
    auto frame = commit_line(engine, prepared, lines.back(), Abs::pt(pick % 300), Abs::pt(100), locator);
    if (frame.is_err()) std::abort();
    start = end;
  }
  return 0;
}
