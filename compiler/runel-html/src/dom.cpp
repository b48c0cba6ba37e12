/*
 * Gives the rules one way to append CSS properties and wrap content in blocks.
 */
#include "dom.h"

#include "runel/library/gen/layout/container.gen.h"

namespace runel::html {

void with_css(HtmlElem& elem, std::string_view name, SharedString value) {
  // An unset list has to exist before the push.
  if (!elem.css) elem.css = Properties();
  elem.css->push(name, std::move(value));
}

Content as_block(Content content) { return BlockElem::packed(std::move(content)); }

}  // namespace runel::html
