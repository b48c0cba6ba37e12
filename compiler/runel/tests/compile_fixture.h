// What the compile tests share: one-file projects in memory with the built-in fonts, a test library
// whose natives read the introspector that an iteration sees, and the text runs of a document.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/eval/memory_world.h"
#include "runel/layout/paged_document.h"
#include "runel/library/library.h"
#include "runel/syntax/span.h"
#include "runel/syntax/syntax_node.h"
#include "runel/test_support/cache_counts.h"

namespace runel::compile_test {

// The default library, plus:
// - `pages-seen()`: the page count the introspector knows (0 for none); warns "saw N pages".
// - `moving()`: the same count, through a recorded introspection whose warning is "page count did
//   not stabilize".
// - `fail-at(n)`: an error "failed at n pages" when the introspector knows n pages, else none.
// - `delay-error()`: records the delayed error "delayed" and returns none.
const Library& test_library();

// A world of the built-in fonts whose main file holds `text` at `path` (unique per test: file ids
// are process-wide).
std::unique_ptr<MemoryWorld> project(std::string_view path, std::string text,
                                     const Library& library = test_library());

// One text run: where it sits on its page, its font and its text.
struct TextRun {
  size_t page;  // from 1
  double x;
  double y;
  std::string family;
  uint16_t weight;
  double size;  // pt
  std::string text;
};

// The span of the first node below `node` whose text is `text`.
std::optional<Span> span_of(const SyntaxNode& node, std::string_view text);

using test_support::cache_counts;

// Every text run of every page, in drawing order, with group offsets applied.
std::vector<TextRun> runs_of(const PagedDocument& document);

}  // namespace runel::compile_test
