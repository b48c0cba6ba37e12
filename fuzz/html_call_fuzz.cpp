// The typed HTML element functions with arbitrary arguments: the first byte picks one of them, the
// rest (as UTF-8 text) is its argument list, parsed as code. A call gives an element or fails with
// diagnostics; a failure without any, a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/html/tables.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/library_builder.h"
#include "runel/utils/utf8.h"

namespace {

// Long argument lists only slow the search down; what they reach, short ones reach too.
constexpr size_t kMaxInput = 2048;

const runel::Library& html_library() {
  static const runel::Library* const library = new runel::Library(
      runel::LibraryBuilder::from_routines(runel::routines()).with_features(runel::Features().with(runel::Feature::Html)).build());
  return *library;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInput) return 0;
  std::string_view args(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!runel::validate_utf8(args).is_ok()) return 0;
  const runel::html::ElemInfo& info = runel::html::HTML_ELEMENTS[data[0] % runel::html::HTML_ELEMENT_COUNT];

  std::string text = "#let x = html." + std::string(info.name) + "(" + std::string(args) + "\n)";
  runel::MemoryWorld world(html_library(), "main.rnl", std::move(text));
  runel::Source source = world.source(world.main()).release_value();
  runel::Sink sink;
  runel::TraceTarget no_target;
  runel::SourceResult<runel::Module> module =
      runel::eval(world, world.library(), no_target, sink, runel::Route::root(), source);
  if (module.is_err()) {
    if (module.error().empty()) std::abort();
    return 0;
  }
  // Unbalanced parentheses in the bytes can end the call early and rebind `x`, so only an element
  // of the picked tag is checked further: every attribute it holds has a name.
  const runel::Binding* x = module.value().scope().get("x");
  if (!x) std::abort();
  const runel::Content* content = x->value().try_as<runel::Content>();
  if (!content || !content->is<runel::HtmlElem>()) return 0;
  const runel::HtmlElem& elem = runel::unpack<runel::HtmlElem>(*content);
  if (elem.tag.resolve().as_str() != info.name || !elem.attrs) return 0;
  for (const auto& [attr, value] : *elem.attrs) {
    if (attr.resolve().as_str().empty()) std::abort();
  }
  return 0;
}
