#include "runel/library/foundations/content_value.h"

#include <utility>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/text/text_elem.h"

namespace runel {

HintedResult<Content> content_from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::None: return Content::empty();
    case ValueKind::Str: return TextElem::packed(std::move(v).take<Str>());
    case ValueKind::Symbol: return SymbolElem::packed(v.as<Symbol>().get());
    case ValueKind::Content: return std::move(v).take<Content>();
    default: return Err(Reflect<Content>::input().error(v));
  }
}

HintedResult<Content> FromValue<Content>::from_value(Value v) { return content_from_value(std::move(v)); }

}  // namespace runel
