// InlineCallback: the body of an inline element, a captured content with the native routine that
// lays it out into inline pieces, spacing and frames that paragraph layout sets on its lines.
//
// The element that native code builds (an inline equation) holds the callback; paragraph layout
// calls it while it collects the paragraph. A copy shares the content and copies the function.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/size.h"

namespace runel {

struct Engine;

// Horizontal spacing between an inline element's frames; weak spacing in a row collapses.
struct InlineSpace {
  Abs amount;
  bool weak = false;
};

using InlinePiece = std::variant<InlineSpace, Frame>;

struct InlineCallback {
  using Fn = SourceResult<std::vector<InlinePiece>> (*)(const Content& captured, Engine& engine, Locator locator,
                                                        StyleChain styles, Size region);
  Content captured;
  Fn f = nullptr;

  SourceResult<std::vector<InlinePiece>> call(Engine& engine, Locator locator, StyleChain styles, Size region) const {
    return f(captured, engine, locator, styles, region);
  }

  // The captured content, then the function's address.
  void hash(StableHasher& h) const;
  // "InlineCallback { captured: ..., f: 0x... }".
  std::string debug() const;
};

}  // namespace runel
