// What the layout tests share: a world of the built-in fonts (and, on request, the library's small
// test fonts), an engine over it, and style chains built from a few text settings.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runel/layout/inline_collect.h"
#include "runel/layout/inline_line.h"

#include "runel/eval/memory_world.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/text/font/font.h"

namespace runel::layout_test {

// The default library, built once.
const Library& library();

// A test font of the library's tests folder, by file name.
Font test_font(std::string_view file);

class LayoutWorld {
 public:
  // The built-in fonts, then the given test fonts in order.
  explicit LayoutWorld(std::initializer_list<std::string_view> test_fonts = {});

  const MemoryWorld& world() const { return *m_world; }
  Engine& engine() { return m_engine; }
  Sink& sink() { return m_sink; }

 private:
  std::unique_ptr<MemoryWorld> m_world;
  Sink m_sink;
  Route m_route = Route::root();
  Engine m_engine;
};

// Styles of text in the given families (no fallback unless asked).
Styles text_styles(std::initializer_list<std::string_view> families, bool fallback = false);

// A text element of `s`.
Content text(std::string_view s);

// A paragraph of children under one style chain, collected in a 300 pt wide region and prepared.
// Stays in place: the prepared paragraph points at its configuration.
struct Paragraph {
  std::vector<Content> contents;
  Styles styles;
  InlineConfig config;
  PreparedParagraph prepared;

  Paragraph(LayoutWorld& world, std::vector<Content> children, Styles s, InlineConfig c = {});
  Paragraph(const Paragraph&) = delete;
  Paragraph& operator=(const Paragraph&) = delete;
  std::string_view text() const { return *prepared.text; }
};

// The text of the line's shaped runs, in visual order.
std::string shown_text(const InlineLine& line);

}  // namespace runel::layout_test
