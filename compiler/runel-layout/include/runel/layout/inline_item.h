// InlineItem: one item of a prepared paragraph: shaped text, fixed or fractional spacing, a laid-out
// frame, an introspection tag, or placeholder text that shows nothing.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runel/layout/shaped_text.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/frame.h"

namespace runel {

struct InlineSpacing {
  Abs amount;
  bool weak = false;
};

// A box of fractional width, laid out when its line is committed. Borrows the box and its styles.
struct FractionalBox {
  const Content* box = nullptr;
  Locator locator = Locator::root();
  StyleChain styles;
};

struct InlineFractional {
  Fr amount;
  std::optional<FractionalBox> box;
};

// Bidi isolate characters around an inline element's items: in the text, nothing on the line.
struct InlineSkip {
  std::string_view text;
};

class InlineItem {
 public:
  enum class Kind : uint8_t { Text, Absolute, Fractional, Frame, Tag, Skip };

  explicit InlineItem(ShapedText text) : m_repr(std::move(text)) {}
  explicit InlineItem(InlineSpacing spacing) : m_repr(spacing) {}
  explicit InlineItem(InlineFractional fractional) : m_repr(std::move(fractional)) {}
  explicit InlineItem(Frame frame) : m_repr(std::move(frame)) {}
  explicit InlineItem(const Tag* tag) : m_repr(tag) {}
  explicit InlineItem(InlineSkip skip) : m_repr(skip) {}

  Kind kind() const { return static_cast<Kind>(m_repr.index()); }
  const ShapedText* text() const { return std::get_if<ShapedText>(&m_repr); }
  ShapedText* text() { return std::get_if<ShapedText>(&m_repr); }
  const InlineSpacing* absolute() const { return std::get_if<InlineSpacing>(&m_repr); }
  InlineSpacing* absolute() { return std::get_if<InlineSpacing>(&m_repr); }
  const InlineFractional* fractional() const { return std::get_if<InlineFractional>(&m_repr); }
  const Frame* frame() const { return std::get_if<Frame>(&m_repr); }
  const Tag* tag() const {
    const Tag* const* tag = std::get_if<const Tag*>(&m_repr);
    return tag ? *tag : nullptr;
  }
  const InlineSkip* skip() const { return std::get_if<InlineSkip>(&m_repr); }

  // What the item puts into the paragraph text: its own text, a space for spacing, U+FFFC for a
  // frame, nothing for a tag.
  std::string_view textual() const;

 private:
  std::variant<ShapedText, InlineSpacing, InlineFractional, Frame, const Tag*, InlineSkip> m_repr;
};

// The items of a paragraph, each with its byte range of the paragraph text.
using InlineItems = std::vector<std::pair<ByteRange, InlineItem>>;

}  // namespace runel
