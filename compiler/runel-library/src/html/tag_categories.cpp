#include "runel/library/html/tag_categories.h"

namespace runel::html {

// Each table is a switch over the tags' compile-time ids: no lookup of the text.

std::optional<property::Display> property::Display::default_for(HtmlTag tag) {
  switch (tag.id()) {
#define RUNEL_HTML_TAG(name, kind, grouped) \
  case PicoStr::constant(name).raw():       \
    return Display(kind);
#include "tag_display.def"
#undef RUNEL_HTML_TAG
  }
  return std::nullopt;
}

bool tag::should_group_into_pars(HtmlTag tag) {
  switch (tag.id()) {
#define RUNEL_HTML_TAG(name, kind, grouped) \
  case PicoStr::constant(name).raw():       \
    return (grouped) && property::Display::kind != property::Display::None;
#include "tag_display.def"
#undef RUNEL_HTML_TAG
  }
  return false;
}

bool tag::is_whitespace_collapsing(HtmlTag tag) {
  // A line break collapses the spaces next to it like a block does.
  if (tag.id() == PicoStr::constant("br").raw()) return true;
  std::optional<property::Display> display = property::Display::default_for(tag);
  return display && display->kind() == property::Display::Block;
}

}  // namespace runel::html
