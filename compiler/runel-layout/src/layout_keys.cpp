#include "runel/layout/layout_keys.h"

#include <bit>

#include "runel/library/foundations/content.h"
#include "runel/library/layout/layout_hash.h"
#include "runel/library/layout/regions.h"

namespace runel {

namespace {
void write_abs_of_key(StableHasher& h, Abs v) { h.write_u64(std::bit_cast<uint64_t>(v.to_raw())); }

u128 style_chain_hash(StyleChain styles) {
  StableHasher h;
  hash_style_chain(h, styles);
  return h.finish128();
}
}  // namespace

u128 document_key(const Content& content, StyleChain styles) {
  StableHasher h;
  content.hash(h);
  hash_style_chain(h, styles);
  return h.finish128();
}

u128 page_run_key(std::span<const std::pair<const Content*, StyleChain>> children, StyleChain initial) {
  StableHasher h;
  h.write_length_prefix(children.size());
  // Neighbouring children mostly share one chain: each chain goes in as its own hash, computed
  // once per run of children on the same chain.
  const StyleChain* last = nullptr;
  u128 chain = 0;
  for (const auto& [content, styles] : children) {
    content->hash(h);
    if (last == nullptr || !styles.same_link(*last)) chain = style_chain_hash(styles);
    last = &styles;
    h.write_u128(chain);
  }
  h.write_u128(style_chain_hash(initial));
  return h.finish128();
}

u128 fragment_key(const Content& content, StyleChain styles, const Regions& regions, uint64_t columns,
                  Rel<Abs> gutter) {
  StableHasher h;
  content.hash(h);
  hash_style_chain(h, styles);
  hash_regions(h, regions);
  h.write_usize(columns);
  h.write_u64(std::bit_cast<uint64_t>(gutter.rel.get()));
  write_abs_of_key(h, gutter.abs);
  return h.finish128();
}

u128 block_key(const Content& block, StyleChain styles, Size region, Axes<bool> expand) {
  StableHasher h;
  block.hash(h);
  hash_style_chain(h, styles);
  write_abs_of_key(h, region.x);
  write_abs_of_key(h, region.y);
  h.write_u8(expand.x ? 1 : 0);
  h.write_u8(expand.y ? 1 : 0);
  return h.finish128();
}

u128 breakable_block_key(const Content& block, StyleChain styles, const Regions& regions) {
  StableHasher h;
  block.hash(h);
  hash_style_chain(h, styles);
  hash_regions(h, regions);
  return h.finish128();
}

u128 paragraph_key(const Content& par, StyleChain styles, Size region, bool expand,
                   std::optional<ParSituation> situation) {
  StableHasher h;
  par.hash(h);
  hash_style_chain(h, styles);
  write_abs_of_key(h, region.x);
  write_abs_of_key(h, region.y);
  h.write_u8(expand ? 1 : 0);
  h.write_usize(situation ? 1 : 0);
  if (situation) h.write_usize(static_cast<uint64_t>(*situation));
  return h.finish128();
}

}  // namespace runel
