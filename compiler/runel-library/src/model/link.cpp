#include "runel/library/model/link.h"

#include <utility>

#include "runel/library/diag.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/location_value.h"
#include "runel/library/text/text_elem.h"

namespace runel {

namespace link {

MessageResult<SharedString> check_url(SharedString url) {
  if (url.view().size() > kMaxUrlLength) return Err(SharedString("URL is too long"));
  if (url.view().empty()) return Err(SharedString("URL must not be empty"));
  return url;
}

std::string_view display_text(std::string_view url) {
  if (url.size() > 6 && url.starts_with("mailto:")) return url.substr(7);
  if (url.size() >= 4 && url.starts_with("tel:")) return url.substr(4);
  return url;
}

}  // namespace link

namespace {

// The destination as given: a URL (checked), a position dictionary, a location or a label.
SourceResult<Value> take_destination(Args& args) {
  Spanned<Value> dest = RUNEL_TRY(args.expect_positional<Spanned<Value>>("destination"));
  if (Reflect<Str>::castable(dest.v)) {
    auto text = FromValue<Str>::from_value(std::move(dest.v));
    if (text.is_err()) return Err(text.error().into_diagnostics(dest.span));
    auto url = link::check_url(text.release_value());
    if (url.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at_str(dest.span, url.error().view())});
    return Value(url.release_value());
  }
  if (dest.v.kind() == ValueKind::Dict) {
    // Kept as the checked position's own dictionary, so an em part of x or y is gone.
    auto position = PagedPosition::from_value(std::move(dest.v));
    if (position.is_err()) return Err(position.error().into_diagnostics(dest.span));
    return position->into_value();
  }
  if (dest.v.kind() == ValueKind::Label || Reflect<Location>::castable(dest.v)) {
    return std::move(dest.v);
  }
  CastInfo expected = CastInfo::type(types::str) + CastInfo::type(types::dictionary) +
                      CastInfo::type(types::location) + CastInfo::type(types::label);
  return Err(expected.error(dest.v).into_diagnostics(dest.span));
}

}  // namespace

SourceResult<Content> LinkElem::construct(Engine&, Args& args) {
  Value dest = RUNEL_TRY(take_destination(args));
  std::optional<Content> body = RUNEL_TRY(args.find_positional<Content>());
  if (!body) {
    // Only a URL can stand for its own text.
    if (dest.kind() != ValueKind::Str) return Err(Diagnostics{args.missing_argument("body")});
    body = TextElem::packed(SharedString(link::display_text(dest.as<Str>().view())));
  }
  return pack(LinkElem{std::move(dest), std::move(*body)});
}

}  // namespace runel
