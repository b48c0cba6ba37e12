#include "runel/layout/inline_item.h"

namespace runel {

// One per run, space and box of every prepared paragraph: a change that grows it is meant.
static_assert(sizeof(InlineItem) <= 128);

std::string_view InlineItem::textual() const {
  switch (kind()) {
    case Kind::Text: return text()->text;
    case Kind::Absolute:
    case Kind::Fractional: return " ";
    case Kind::Frame: return "\uFFFC";
    case Kind::Tag: return {};
    case Kind::Skip: return skip()->text;
  }
  return {};
}

}  // namespace runel
