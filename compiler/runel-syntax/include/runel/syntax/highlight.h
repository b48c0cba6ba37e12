// HighlightTag and `highlight`: the highlighting category of a syntax node.
//
// A tag is one byte whose value is fixed (highlight_tag.def): the bridge maps tags to the editor's
// token kinds by number, and raw blocks of Runel code use the tags' TextMate-style scope names.
// `highlight` looks only at a node, its parent and its neighbours, so the same token can get
// different tags in different places (a star is an operator in code and nothing in strong text).
// Tags are plain values; `highlight` reads the tree and, like linked nodes, runs on the thread that
// owns the linked node.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace runel {

class LinkedNode;

class HighlightTag {
 public:
  enum Value : uint8_t {
#define RUNEL_HIGHLIGHT_TAG(variant, scope_name) variant,
#include "runel/syntax/highlight_tag.def"
  };
  static constexpr int kCount = 22;
  // Where an optional tag is stored in one byte, this value means none.
  static constexpr uint8_t kNoneByte = 22;

  constexpr HighlightTag(Value value) : m_value(value) {}  // NOLINT: implicit by design
  constexpr operator Value() const { return m_value; }  // NOLINT: switch on a tag
  constexpr uint8_t to_u8() const { return m_value; }

  // The one-byte form of an optional tag, and back; bytes from kNoneByte up mean none.
  static constexpr uint8_t to_byte(std::optional<HighlightTag> tag) { return tag ? tag->to_u8() : kNoneByte; }
  static constexpr std::optional<HighlightTag> from_byte(uint8_t byte) {
    if (byte >= kCount) return std::nullopt;
    return HighlightTag(static_cast<Value>(byte));
  }

  // "comment.runel", "entity.name.function.runel", ...
  std::string_view scope_name() const;
  // The variant's own name ("MathOperator").
  std::string_view debug_name() const;

 private:
  Value m_value;
};

static_assert(sizeof(HighlightTag) == 1);
static_assert(HighlightTag::Error == HighlightTag::kCount - 1);

// The debug name.
std::ostream& operator<<(std::ostream& out, HighlightTag tag);

// The tag of one node, or none. It does not descend: callers visit the nodes they want.
std::optional<HighlightTag> highlight(const LinkedNode& node);

}  // namespace runel
