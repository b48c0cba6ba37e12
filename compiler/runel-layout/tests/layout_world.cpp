/*
 * Sets up what the paragraph tests run on. A LayoutWorld ties an engine to an in-memory world and
 * the shared library, and a Paragraph passes its children through collection and preparation on
 * that engine. Lines built from the prepared result can then be read back as plain text with
 * shown_text.
 */
#include "layout_world.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/text/text_elem.h"

namespace runel::layout_test {

const Library& library() {
  // Built on the first call and shared from then on, so the address given to each engine stays
  // valid until the program ends.
  static const Library kLibrary = default_library();
  return kLibrary;
}

Font test_font(std::string_view file) {
  std::ifstream in(std::string(RUNEL_TEST_FONTS) + "/" + std::string(file), std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return *Font::new_(Bytes::from_vec(std::move(data)), 0);
}

// The engine's initializer calls m_world.get(), so m_world has to be declared ahead of m_engine in
// the class.
LayoutWorld::LayoutWorld(std::initializer_list<std::string_view> test_fonts)
    : m_world(std::make_unique<MemoryWorld>(library(), "/main.rnl", "")),
      m_engine{m_sink, m_route, library().routines(), m_world.get(), nullptr, nullptr, &library()} {
  m_world->add_builtin_fonts();
  for (std::string_view file : test_fonts) m_world->add_font(test_font(file));
}

Styles text_styles(std::initializer_list<std::string_view> families, bool fallback) {
  FontList list;
  for (std::string_view name : families) list.families.push_back(FontFamily::with_coverage(name, std::nullopt));
  Styles styles;
  styles.push(TextElem::set_font(std::move(list)));
  styles.push(TextElem::set_fallback(fallback));
  return styles;
}

Content text(std::string_view s) { return TextElem::packed(Str(s)); }

Paragraph::Paragraph(LayoutWorld& world, std::vector<Content> children, Styles s, InlineConfig c)
    : contents(std::move(children)), styles(std::move(s)), config(std::move(c)) {
  std::vector<std::pair<const Content*, StyleChain>> pairs;
  // The pairs point at elements of the contents member, not of the moved-from argument, and
  // contents does not change afterwards.
  for (const Content& content : contents) pairs.emplace_back(&content, StyleChain(styles));
  SplitLocator locator(0, nullptr);
  CollectedInline collected =
      collect_inline_items(pairs, world.engine(), locator, config, Size(Abs::pt(300), Abs::pt(100))).value();
  prepared = prepare_paragraph(world.engine(), config, std::move(collected));
}

std::string shown_text(const InlineLine& line) {
  std::string out;
  for (const LineEntry& entry : line.items) {
    // Items that are not shaped text add nothing to the result.
    if (const ShapedText* run = entry.item().text()) out += run->text;
  }
  return out;
}

}  // namespace runel::layout_test
