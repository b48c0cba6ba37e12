// DocumentInfo: the document's metadata as the exporters read it, collected from the document set
// rules at the top level of a document.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/str.h"
#include "runel/library/text/lang.h"

namespace runel {

class Styles;

struct DocumentInfo {
  std::optional<Str> title;
  std::vector<Str> author;
  std::optional<Str> description;
  std::vector<Str> keywords;
  Smart<std::optional<Datetime>> date = Smart<std::optional<Datetime>>::auto_();
  Smart<Locale> locale = Smart<Locale>::auto_();

  // Takes each metadata field that `styles` set (innermost entry winning); the others stay.
  void populate(const Styles& styles);
  // The first styles that set the text language or region fix the locale; later ones change nothing.
  void populate_locale(const Styles& styles);
  // Whether the styles set the text language or region: `populate_locale` reads no others.
  static bool sets_locale(const Styles& styles);

  std::string debug() const;
  friend bool operator==(const DocumentInfo&, const DocumentInfo&) = default;
};

}  // namespace runel
