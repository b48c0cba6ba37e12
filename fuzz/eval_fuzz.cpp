// Fuzzes the evaluator: the input, when it is valid UTF-8, is the main file of a memory project
// that also holds a file and a package to import, evaluated with the default library. Any
// outcome is fine but a crash, a sanitizer report or a hang; a module's content must print, and
// it is realized as a document with the paged target's rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/realize/realize.h"
#include "runel/syntax/package.h"
#include "runel/utils/utf8.h"

namespace {

// Long inputs only slow the search down; what they reach, short ones reach too.
constexpr size_t kMaxInput = 4096;

runel::MemoryWorld make_world(std::string text) {
  runel::MemoryWorld world(runel::default_library(), "main.rnl", std::move(text));
  world.add_source("lib.rnl", "#let f(x, y: 1) = x + y\n#let g = (a: 1, b: (2, 3))\nLibrary text.");
  world.add_source("cycle.rnl", "#import \"main.rnl\"");
  runel::PackageSpec spec = runel::PackageSpec::from_str("@preview/pkg:0.1.0").release_value();
  world.add_package_source(spec, "runel.toml",
                           "[package]\nname = \"pkg\"\nversion = \"0.1.0\"\nentrypoint = \"lib.rnl\"\n");
  world.add_package_source(spec, "lib.rnl", "#let item = 1\n#let h() = item");
  return world;
}

void realize_document(const runel::MemoryWorld& world, const runel::Content& content) {
  runel::Sink sink;
  runel::Route route = runel::Route::root();
  runel::Engine engine{sink, route, world.library().routines(), &world, nullptr, nullptr, &world.library()};
  runel::RealizeArenas arenas;
  runel::SplitLocator locator = runel::Locator::root().split();
  runel::Styles root;
  (void)runel::realize(runel::RealizeMode::document(nullptr), engine, locator, arenas, content, runel::StyleChain(root));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!runel::validate_utf8(text).is_ok()) return 0;

  runel::MemoryWorld world = make_world(std::string(text));
  runel::Source source = world.source(world.main()).release_value();
  runel::Sink sink;
  runel::TraceTarget no_target;
  runel::SourceResult<runel::Module> module =
      runel::eval(world, world.library(), no_target, sink, runel::Route::root(), source);
  if (!module.is_ok()) return 0;
  (void)runel::Value(module.value().content()).repr();
  realize_document(world, module.value().content());
  return 0;
}
