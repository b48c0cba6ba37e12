// Inline collection and preparation: a paragraph's realised children become one UTF-8 text with
// placeholders, segments and a span map; preparation runs the bidirectional algorithm, shapes
// each text segment into items and spaces CJK text from Latin.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runel/layout/inline_config.h"
#include "runel/layout/inline_item.h"
#include "runel/layout/span_map.h"
#include "runel/library/diag.h"
#include "runel/library/layout/size.h"

namespace runel {

class SplitLocator;
struct Engine;

// Text of consecutive children under one style chain, shaped later; or a ready item.
struct InlineTextSegment {
  size_t len = 0;
  StyleChain styles;
};
using InlineSegment = std::variant<InlineTextSegment, InlineItem>;

struct CollectedInline {
  std::string text;
  std::vector<InlineSegment> segments;
  SpanMap spans;
};

// Walks the children in order. A box or inline element that fails to lay out ends the walk with its
// error; an element with no place in a paragraph warns and adds nothing.
SourceResult<CollectedInline> collect_inline_items(std::span<const std::pair<const Content*, StyleChain>> children,
                                                   Engine& engine, SplitLocator& locator, const InlineConfig& config,
                                                   Size region);

struct PreparedParagraph {
  // On the heap, so that the items' views stay valid when the paragraph moves.
  std::unique_ptr<const std::string> text;
  // One embedding level per byte; empty when every byte runs in the base direction.
  std::vector<uint8_t> bidi_levels;
  InlineItems items;
  // The index into `items` of the item holding each byte.
  std::vector<size_t> indices;
  SpanMap spans;
  const InlineConfig* config = nullptr;

  // The item holding byte `offset`.
  const std::pair<ByteRange, InlineItem>& item_at(size_t offset) const { return items[indices[offset]]; }
};

PreparedParagraph prepare_paragraph(Engine& engine, const InlineConfig& config, CollectedInline collected);

}  // namespace runel
