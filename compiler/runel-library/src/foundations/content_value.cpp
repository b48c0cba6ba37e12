/*
 * Turns values into content in two ways. The cast takes none, strings, symbols and content and
 * refuses other kinds with an error, while display accepts every kind and cannot fail. Both move
 * strings and contents out of the value they own.
 */
#include "runel/library/foundations/content_value.h"

#include <utility>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/version.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel {

HintedResult<Content> content_from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::None: return Content::empty();
    case ValueKind::Str: return TextElem::packed(std::move(v).take<Str>());
    case ValueKind::Symbol: return SymbolElem::packed(v.as<Symbol>().get());
    case ValueKind::Content: return std::move(v).take<Content>();
    // The cases that move out of `v` have returned by now, so the error can still describe the
    // whole value.
    default: return Err(Reflect<Content>::input().error(v));
  }
}

Content display(Value v) {
  switch (v.kind()) {
    case ValueKind::None: return Content::empty();
    case ValueKind::Int: return TextElem::packed(repr::format_int_with_base(v.as<int64_t>(), 10));
    case ValueKind::Float: return TextElem::packed(repr::display_float(v.as<double>()));
    case ValueKind::Symbol: return SymbolElem::packed(v.as<Symbol>().get());
    case ValueKind::Version: return TextElem::packed(SharedString(v.as<Version>().display()));
    case ValueKind::Str: return TextElem::packed(std::move(v).take<Str>());
    case ValueKind::Decimal: return TextElem::packed(v.as<Decimal>().display());
    case ValueKind::Content: return std::move(v).take<Content>();
    // A module shows the content it holds, not its name.
    case ValueKind::Module: return std::move(v).take<Module>().content();
    // Kinds without a case of their own, such as durations, arrive here. A new kind does too until
    // it gets a case.
    default: {
      // Inline code of the language itself, so that the value reads as it would be written.
      RawElem raw;
      raw.text = RawContent::text(v.repr());
      raw.block = false;
      raw.lang = std::optional<Str>(Str("rnlc"));
      return pack(std::move(raw));
    }
  }
}

HintedResult<Content> FromValue<Content>::from_value(Value v) { return content_from_value(std::move(v)); }

}  // namespace runel
