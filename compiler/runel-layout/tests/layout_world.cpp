#include "layout_world.h"

#include <vector>

#include "runel/library/introspection/split_locator.h"
#include "runel/library/text/text_elem.h"

namespace runel::layout_test {

Styles text_styles(std::initializer_list<std::string_view> families, bool fallback) {
  FontList list;
  for (std::string_view name : families) list.families.push_back(FontFamily::with_coverage(name, std::nullopt));
  Styles styles;
  styles.push(TextElem::set_font(std::move(list)));
  styles.push(TextElem::set_fallback(fallback));
  return styles;
}

Paragraph::Paragraph(test_support::LayoutWorld& world, std::vector<Content> children, Styles s, InlineConfig c)
    : contents(std::move(children)), styles(std::move(s)), config(std::move(c)) {
  std::vector<std::pair<const Content*, StyleChain>> pairs;
  for (const Content& content : contents) pairs.emplace_back(&content, StyleChain(styles));
  SplitLocator locator(0, nullptr);
  CollectedInline collected =
      collect_inline_items(pairs, world.engine(), locator, config, Size(Abs::pt(300), Abs::pt(100))).value();
  prepared = prepare_paragraph(world.engine(), config, std::move(collected));
}

std::string shown_text(const InlineLine& line) {
  std::string out;
  for (const LineEntry& entry : line.items) {
    if (const ShapedText* run = entry.item().text()) out += run->text;
  }
  return out;
}

}  // namespace runel::layout_test
