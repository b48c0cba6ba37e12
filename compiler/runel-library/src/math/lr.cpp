#include "runel/library/gen/math/lr.gen.h"

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/symbol_elem.h"

namespace runel {

// Several positional contents are one body, separated by comma symbols: `lr(a, b)` reads as the
// math call `lr(a, b)` that wrote the comma.
SourceResult<Content> LrElem::construct(Engine&, Args& args) {
  std::optional<Rel<Length>> size = RUNEL_TRY(args.take_named<Rel<Length>>("size"));
  std::vector<Content> parts = RUNEL_TRY(args.take_all<Content>());
  Content body = parts.empty() ? Content::empty() : parts[0];
  for (size_t i = 1; i < parts.size(); i++) {
    body += SymbolElem::packed(SharedString(","));
    body += parts[i];
  }
  return pack(LrElem{size, std::move(body)});
}

}  // namespace runel
