// Links become `a` elements with the address they lead to; direct links become links first.
#include "../dom.h"
#include "names.h"
#include "rules.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/model/link_resolve.h"
#include "runel/utils/fatal.h"

namespace runel::html::rules {

// Resolves the target first and then picks the href by its kind, so a target that can't be
// resolved fails before an element is built.
SourceResult<Content> show_link(const Content& content, Engine& engine, StyleChain) {
  const LinkElem& elem = unpack<LinkElem>(content);
  Span span = content.span();
  Destination dest = RUNEL_TRY(elem.dest.resolve_early(engine, span));
  HtmlElem a = HtmlElem::new_(names::kA);
  switch (dest.kind()) {
    case Destination::Kind::Url:
      a.with_attr(names::kHref, std::get<SharedString>(dest.value));
      break;
    case Destination::Kind::Position:
      // The anchor is still emitted with its body but without an href, so the text survives.
      engine.sink.warn(CompilerDiagnostic::warning_at(span, "positional link was ignored during HTML export"));
      break;
    case Destination::Kind::Location: {
      // The resolver starts from the link's own location, because the address it yields is
      // relative to where the link stands.
      if (!content.header().location.has_value()) fatal("internal error: a link to a location is not located");
      EarlyLinkResolver resolver{*content.header().location, span};
      MessageResult<ResolvedLink> resolved = resolver.resolve(engine, std::get<Location>(dest.value));
      if (resolved.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(span, resolved.release_error())});
      // Resolving and turning the result into an address can fail separately; both errors are
      // reported at the link's span.
      MessageResult<SharedString> uri = resolved.release_value().into_relative_uri();
      if (uri.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(span, uri.release_error())});
      a.with_attr(names::kHref, uri.release_value());
      break;
    }
  }
  a.with_body(elem.body);
  return pack(std::move(a));
}

// Rewraps the stored location as an ordinary link, so the href logic stays in show_link alone. It
// can't fail itself.
SourceResult<Content> show_direct_link(const Content& content, Engine&, StyleChain) {
  const DirectLinkElem& elem = unpack<DirectLinkElem>(content);
  LinkElem link;
  link.dest = LinkTarget{Destination::location(elem.loc)};
  link.body = elem.body;
  return pack(std::move(link));
}

}  // namespace runel::html::rules
