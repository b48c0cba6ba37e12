// Plain text of content: what the outline, exports and editor services show of a piece of content
// when only its characters matter.
//
// Elements that contribute characters of their own answer the PlainText capability with a
// PlainTextImpl; everything else contributes only through the content in its fields. Reading only,
// safe from any thread.
#pragma once

#include <string>

#include "runel/library/foundations/content.h"
#include "runel/utils/shared_string.h"

namespace runel {

// The table an element returns for Capability::PlainText.
struct PlainTextImpl {
  // Appends the element's own characters (not those of the content in its fields).
  void (*plain_text)(const Content& content, std::string& out);
};

// The characters of the whole tree, depth first in field order.
SharedString plain_text(const Content& content);
// The same, appended to `out`.
void write_plain_text(const Content& content, std::string& out);

}  // namespace runel
