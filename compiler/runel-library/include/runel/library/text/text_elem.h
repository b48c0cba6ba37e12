// TextElem: a run of text in content, what markup text and strings placed in content become.
//
// For now an instance holds only its text; the text settings (font, size, language, ...) are
// style properties that come with the text subsystem.
#pragma once

#include <string>

#include "runel/library/foundations/content.h"
#include "runel/utils/shared_string.h"

namespace runel {

struct ContentVtable;

struct TextElem {
  SharedString text;

  static const ContentVtable& vtable();
  // The content of one text element holding `text`.
  static Content packed(SharedString text);
  void hash(StableHasher& h) const;
  std::string debug() const;
};

}  // namespace runel
