// What the page and flow tests share: markup evaluated in a world of the built-in fonts and laid
// out with the full routine table (evaluation, realization, the paged rules, the flow), and the
// document or its pages in text form.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/eval/memory_world.h"
#include "runel/layout/paged_document.h"
#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/routines.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/layout/frame.h"

namespace runel::layout_test {

// The compiler's routine table: evaluation, realization, the paged rules and the flow.
const Routines& full_routines();

class DocumentRun {
 public:
  // Evaluates `markup` as the main file at `path` (unique per test: file ids are process-wide) and
  // lays it out with `table`.
  DocumentRun(std::string_view path, std::string markup, const Routines& table = full_routines());

  const Content& content() const { return m_content; }
  Engine& engine() { return m_engine; }
  const Sink& sink() const { return m_sink; }
  // The messages of the sink's warnings, one per line.
  std::string warnings() const;

  // Lays the content out under the root styles; the first error's message on failure.
  SourceResult<PagedDocument> create(const Styles& root = Styles());
  // The first error's message of a failed layout, "ok" after a successful one.
  std::string error(const Styles& root = Styles());

 private:
  std::unique_ptr<MemoryWorld> m_world;
  Sink m_sink;
  Route m_route = Route::root();
  Engine m_engine;
  Content m_content;
};

// Every tag of the frame and the groups inside it, depth first.
std::vector<const Tag*> tags_in(const Frame& frame);
// The start tags among them of the named element.
size_t start_tags_of(const Frame& frame, std::string_view element);

// Where the first text item of exactly `text` starts, in the frame's coordinates (groups'
// transforms are not applied).
std::optional<Point> text_position(const Frame& frame, std::string_view text);

// How many text items of exactly `text` the frame and its groups hold.
size_t text_count(const Frame& frame, std::string_view text);

// Every page's size, then its frame.
std::string dump_pages(const PagedDocument& document);

}  // namespace runel::layout_test
