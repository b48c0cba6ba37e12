// Links to locations in output made of several documents: where a location link leads once its
// documents are known (`ResolvedLink`), found before layout for HTML (`EarlyLinkResolver`) or after
// it by the PDF writer (`LateLinkResolver`), and the relative URI it becomes.
//
// Plain values; the late resolver borrows an introspector, which must outlive it.
#pragma once

#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/location.h"
#include "runel/syntax/path.h"
#include "runel/syntax/span.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Introspector;
struct Engine;

struct ResolvedLink {
  // Without documents the link stays in its own document: only the anchor counts.
  std::optional<VirtualPath> containing;
  std::optional<VirtualPath> target;
  // Possibly empty for a link into another document.
  SharedString anchor;

  static ResolvedLink same_document(SharedString anchor) { return {std::nullopt, std::nullopt, std::move(anchor)}; }
  static ResolvedLink other_document(VirtualPath containing, VirtualPath target, SharedString anchor) {
    return {std::move(containing), std::move(target), std::move(anchor)};
  }
  bool is_same_document() const { return !target.has_value(); }

  // "#anchor" in the same document; else the target's path relative to the containing document's
  // directory, percent-encoded, then "#anchor" unless the anchor is empty. A containing document
  // without a parent fails with "containing document has invalid path".
  MessageResult<SharedString> into_relative_uri() &&;
};

// Resolves while the document is still being built, recording the anchor it asks for.
struct EarlyLinkResolver {
  // The link's own location and span.
  Location self;
  Span span;

  MessageResult<ResolvedLink> resolve(Engine& engine, Location target) const;
};

// Resolves against the finished document; never fails, a location without anchor or document
// simply leads nowhere.
struct LateLinkResolver {
  const Introspector* introspector = nullptr;
  // The path of the document being written.
  std::optional<VirtualPath> document;

  std::optional<ResolvedLink> resolve(Location target) const;
};

}  // namespace runel
