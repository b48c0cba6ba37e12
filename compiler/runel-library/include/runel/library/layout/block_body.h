// BlockBody: what a block holds as its body, content of the document or a layout callback that
// native code installs (`BlockElem::with_body`).
//
// A callback carries the content it lays out on behalf of and a plain function; calling it hands
// both over unchanged with the layout's own arguments. Only the content form comes from a
// document: the cast accepts content alone, and a callback body reads back as `auto`.
#pragma once

#include <string>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/regions.h"

namespace runel {

struct Engine;

// A block body that lays itself out into one region.
struct BlockSingleCallback {
  using Fn = SourceResult<Frame> (*)(const Content& captured, Engine& engine, Locator locator, StyleChain styles,
                                     LayoutRegion region);
  Content captured;
  Fn f;

  SourceResult<Frame> call(Engine& engine, Locator locator, StyleChain styles, LayoutRegion region) const {
    return f(captured, engine, locator, styles, region);
  }
};

// A block body that lays itself out across regions.
struct BlockMultiCallback {
  using Fn = SourceResult<Fragment> (*)(const Content& captured, Engine& engine, Locator locator, StyleChain styles,
                                        Regions regions);
  Content captured;
  Fn f;

  SourceResult<Fragment> call(Engine& engine, Locator locator, StyleChain styles, Regions regions) const {
    return f(captured, engine, locator, styles, regions);
  }
};

class BlockBody {
 public:
  BlockBody(Content content) : m_body(std::move(content)) {}  // NOLINT: content is a body as it is
  explicit BlockBody(BlockSingleCallback callback) : m_body(std::move(callback)) {}
  explicit BlockBody(BlockMultiCallback callback) : m_body(std::move(callback)) {}

  const Content* content() const { return std::get_if<Content>(&m_body); }
  const BlockSingleCallback* single() const { return std::get_if<BlockSingleCallback>(&m_body); }
  const BlockMultiCallback* multi() const { return std::get_if<BlockMultiCallback>(&m_body); }
  // The content of each form: the body itself, or what a callback lays out.
  const Content& captured() const;

  // The form, the content and, for a callback, the function's address.
  void hash(StableHasher& h) const;
  // "Content(...)", "SingleLayouter(...)", "MultiLayouter(...)".
  std::string debug() const;

  // Same form and equal contents; callbacks do not compare their functions.
  friend bool operator==(const BlockBody& a, const BlockBody& b);

 private:
  std::variant<Content, BlockSingleCallback, BlockMultiCallback> m_body;
};

template <>
struct Reflect<BlockBody> {
  static CastInfo input() { return Reflect<Content>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Content>::castable(v); }
};
template <>
struct FromValue<BlockBody> {
  static HintedResult<BlockBody> from_value(Value v);
};
template <>
struct IntoValue<BlockBody> {
  static Value into_value(BlockBody v);
};

}  // namespace runel
