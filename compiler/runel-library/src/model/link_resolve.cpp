/*
 * Works out how a link reaches a target location, as an anchor in the same document or as a path
 * to another one plus an anchor. EarlyLinkResolver asks through recorded introspections and
 * explains failures with messages, while LateLinkResolver reads an introspector directly and
 * returns none. Both leave the comparison of document paths to between, and into_relative_uri
 * turns the resulting link into text.
 */
#include "runel/library/model/link_resolve.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/location_introspection.h"
#include "runel/library/model/link_anchor.h"

namespace runel {

namespace {

// The slash is kept so that path separators survive encoding.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == '_' || c == '~';
}

std::string percent_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Bytes are read as unsigned so that those from 0x80 up give table indices of 0 to 15. A space
  // (0x20) becomes "%20", and a two-byte UTF-8 character becomes two escapes.
  for (unsigned char c : text) {
    if (unreserved(c)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

// The same-document answer when both paths agree or both are absent, the other-document answer
// when both are present and differ; none when only one is known.
std::optional<ResolvedLink> between(const VirtualPath* containing, const VirtualPath* target, SharedString anchor) {
  if (!containing && !target) return ResolvedLink::same_document(std::move(anchor));
  if (!containing || !target) return std::nullopt;
  if (*containing == *target) return ResolvedLink::same_document(std::move(anchor));
  return ResolvedLink::other_document(*containing, *target, std::move(anchor));
}

}  // namespace

MessageResult<SharedString> ResolvedLink::into_relative_uri() && {
  if (is_same_document()) return SharedString("#" + std::string(anchor.view()));
  // Relative paths start from the directory of the containing document, not from the document
  // itself. A missing containing path and one without a parent both end in the error below.
  std::optional<VirtualPath> directory = containing ? containing->parent() : std::nullopt;
  if (!directory) return Err(SharedString("containing document has invalid path"));
  std::string uri = percent_encoded(target->relative_from(*directory).view());
  // An empty anchor adds no "#", so the link then addresses the other document as a whole.
  if (!anchor.view().empty()) uri += "#" + std::string(anchor.view());
  return SharedString(std::move(uri));
}

MessageResult<ResolvedLink> EarlyLinkResolver::resolve(Engine& engine, Location target) const {
  std::optional<VirtualPath> own = record_introspection(engine, PathIntrospection{{self, span}});
  std::optional<VirtualPath> theirs = record_introspection(engine, PathIntrospection{{target, span}});
  std::optional<SharedString> anchor = record_introspection(engine, LinkAnchorIntrospection{target, span});
  if (!anchor) return Err(SharedString("failed to determine link anchor"));
  // These two checks rule out the case of a single known path, the one case where between returns
  // none, so its result can be dereferenced below.
  if (own && !theirs) return Err(SharedString("link destination is not within a document"));
  if (!own && theirs) return Err(SharedString("failed to resolve cross-link"));
  return *between(own ? &*own : nullptr, theirs ? &*theirs : nullptr, std::move(*anchor));
}

std::optional<ResolvedLink> LateLinkResolver::resolve(Location target) const {
  if (!introspector) return std::nullopt;
  const SharedString* anchor = introspector->link_anchor(target);
  if (!anchor) return std::nullopt;
  // With only one of the two paths known the answer is none, where the early resolver reports an
  // error.
  return between(document ? &*document : nullptr, introspector->path(target), *anchor);
}

// Copies the anchor out of the introspector, so the recorded output doesn't depend on the
// introspector's lifetime.
LinkAnchorIntrospection::Output LinkAnchorIntrospection::introspect(Engine&, const Introspector& introspector) const {
  if (const SharedString* anchor = introspector.link_anchor(location)) return *anchor;
  return std::nullopt;
}

CompilerDiagnostic LinkAnchorIntrospection::diagnose(const Observations<Output>& observations) const {
  std::optional<Content> elem = observations[5].first->query_first(Selector::location(location));
  // Falls back to a generic word when the query finds no element to name.
  std::string_view name = elem ? elem->elem().name() : std::string_view("element");
  CompilerDiagnostic warning = CompilerDiagnostic::warning_at(
      span, SharedString(fmt::format("link anchor assigned to the destination {} did not stabilize", name)));
  return std::move(warning).and_hint(format_observations("anchors", observations, [](const Output& anchor) {
    return anchor ? std::string(anchor->view()) : std::string("(no anchor)");
  }));
}

}  // namespace runel
