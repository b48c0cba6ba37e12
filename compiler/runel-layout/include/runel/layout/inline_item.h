// InlineItem: one item of a prepared paragraph. Shaping makes the text items; the paragraph's
// other items (spacing, boxes, tags) join them with paragraph layout.
#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "runel/layout/shaped_text.h"

namespace runel {

class InlineItem {
 public:
  explicit InlineItem(ShapedText text) : m_repr(std::move(text)) {}

  const ShapedText* text() const { return std::get_if<ShapedText>(&m_repr); }
  ShapedText* text() { return std::get_if<ShapedText>(&m_repr); }

 private:
  std::variant<ShapedText> m_repr;
};

// The items of a paragraph, each with its byte range of the paragraph text.
using InlineItems = std::vector<std::pair<ByteRange, InlineItem>>;

}  // namespace runel
