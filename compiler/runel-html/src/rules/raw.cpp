// Raw text becomes `code` (inside `pre` for a block), its lines joined by line breaks; quotes
// become quoted text or a block quotation with its attribution.
#include <vector>

#include "../dom.h"
#include "names.h"
#include "rules.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/text/linebreak.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/gen/text/space.gen.h"

namespace runel::html::rules {

// Raw text without prepared lines gives an empty code element and no error.
SourceResult<Content> show_raw(const Content& content, Engine&, StyleChain styles) {
  const RawElem& elem = unpack<RawElem>(content);
  std::vector<Content> parts;
  if (elem.lines) {
    for (const Content& line : elem.lines->items) {
      // Breaks go between lines only: 3 lines make 5 parts, with no break at the end.
      if (!parts.empty()) parts.push_back(LinebreakElem::shared());
      parts.push_back(line);
    }
  }
  HtmlElem code = HtmlElem::new_(names::kCode);
  // The language is recorded only if one is set, as a data attribute that scripts and stylesheets
  // can read.
  if (std::optional<Str> lang = elem.lang_with(styles)) code.with_attr(names::kDataLang, *lang);
  code.with_body(Content::sequence(std::move(parts)));
  Content packed = pack(std::move(code)).spanned(content.span());
  // The inline form ends here; a block reuses the same code element inside its wrapper.
  if (!elem.block_with(styles)) return packed;
  return as_block(pack(HtmlElem::new_(names::kPre).with_body(std::move(packed))).spanned(content.span()));
}

// Whatever is not a raw line is unpacked as a frame, so this may be registered for those two
// elements only.
SourceResult<Content> show_body(const Content& content, Engine&, StyleChain) {
  if (content.is<RawLine>()) return unpack<RawLine>(content).body;
  return unpack<FrameElem>(content).body;
}

// Inline quotes return early as plain content; only block quotes get an element of their own.
SourceResult<Content> show_quote(const Content& content, Engine&, StyleChain styles) {
  const QuoteElem& elem = unpack<QuoteElem>(content);
  bool block = elem.block_with(styles);
  Content body = elem.body;
  Smart<bool> quotes = elem.quotes_with(styles);
  // Auto means marks for an inline quote and none for a block, which is already set apart. An
  // explicit setting wins in both cases.
  if (quotes.is_auto() ? !block : quotes.custom_value()) body = QuoteElem::quoted(std::move(body), styles);
  std::optional<Attribution> attribution = elem.attribution_with(styles);
  if (!block) {
    // Inline, only a citation shows the attribution.
    if (attribution && attribution->as_label()) {
      body += SpaceElem::shared();
      body += pack(CiteElem{*attribution->as_label(), {}, {}, {}}).spanned(content.span());
    }
    return body;
  }
  HtmlElem quote = HtmlElem::new_(names::kBlockquote);
  if (attribution && attribution->as_content() && attribution->as_content()->is<LinkElem>()) {
    const LinkTarget& dest = unpack<LinkElem>(*attribution->as_content()).dest;
    // The target may hold something other than a destination; get_if then gives null and the
    // attribute is left out. The same goes for destinations that are not URLs, as the attribute
    // needs an address.
    const Destination* target = std::get_if<Destination>(&dest.value);
    if (target && target->kind() == Destination::Kind::Url) {
      quote.with_attr(names::kCite, std::get<SharedString>(target->value));
    }
  }
  quote.with_body(std::move(body));
  Content result = as_block(pack(std::move(quote)).spanned(content.span()));
  if (attribution) {
    // The attribution follows the quotation and stays outside it, so it isn't read as part of the
    // quoted text. The break keeps it apart from what comes next.
    result += attribution->realize(content.span());
    result += ParbreakElem::shared();
  }
  return result;
}

}  // namespace runel::html::rules
