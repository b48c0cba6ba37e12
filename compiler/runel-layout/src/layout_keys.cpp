#include "runel/layout/layout_keys.h"

#include <bit>

#include "chain_digests.h"

#include "runel/library/foundations/content.h"
#include "runel/library/layout/layout_hash.h"
#include "runel/library/layout/regions.h"

namespace runel {

namespace {
void write_abs_of_key(StableHasher& h, Abs v) { h.write_u64(std::bit_cast<uint64_t>(v.to_raw())); }

// The regions but their first height, which the fragment and breakable-block memos track.
void hash_past_first(StableHasher& h, const Regions& regions) {
  Regions past_first = regions;
  past_first.size.y = Abs::zero();
  hash_regions(h, past_first);
}

}  // namespace

u128 ChainDigests::of(const StyleChain& chain) {
  std::span<const HashedStyle> head = chain.head();
  const StyleChain* tail = chain.tail();
  const Link link{head.data(), head.size(), tail};
  if (m_has_last && link == m_last) return m_last_digest;
  if (auto known = m_links.find(link); known != m_links.end()) {
    m_last = link;
    m_last_digest = known->second;
    m_has_last = true;
    return known->second;
  }
  // The outer links first, each once: a chain is a few links deep, so the recursion stays shallow.
  const u128 outer = tail != nullptr ? of(*tail) : 0;
  StableHasher h;
  h.write_length_prefix(head.size());
  for (const HashedStyle& entry : head) h.write_u128(entry.hash128());
  h.write_u8(tail != nullptr ? 1 : 0);
  if (tail != nullptr) h.write_u128(outer);
  const u128 digest = h.finish128();
  m_links.emplace(link, digest);
  m_last = link;
  m_last_digest = digest;
  m_has_last = true;
  return digest;
}

u128 document_key(const Content& content, StyleChain styles) {
  StableHasher h;
  content.hash(h);
  hash_style_chain(h, styles);
  return h.finish128();
}

u128 page_run_key(std::span<const std::pair<const Content*, StyleChain>> children, StyleChain initial) {
  StableHasher h;
  h.write_length_prefix(children.size());
  // Neighbouring children mostly share one chain, and the chains of a run share their outer links:
  // each chain goes in as its digest, each link hashed once per key.
  ChainDigests chains;
  const StyleChain* last = nullptr;
  u128 chain = 0;
  for (const auto& [content, styles] : children) {
    content->hash(h);
    if (last == nullptr || !styles.same_link(*last)) chain = chains.of(styles);
    last = &styles;
    h.write_u128(chain);
  }
  h.write_u128(chains.of(initial));
  return h.finish128();
}

u128 fragment_key(const Content& content, StyleChain styles, const Regions& regions, uint64_t columns,
                  Rel<Abs> gutter) {
  StableHasher h;
  content.hash(h);
  hash_style_chain(h, styles);
  hash_past_first(h, regions);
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
  return breakable_block_key(block, chain_digest(styles), past_first_digest(regions));
}

u128 breakable_block_key(const Content& block, u128 chain, u128 regions) {
  StableHasher h;
  block.hash(h);
  h.write_u128(chain);
  h.write_u128(regions);
  return h.finish128();
}

u128 past_first_digest(const Regions& regions) {
  StableHasher h;
  hash_past_first(h, regions);
  return h.finish128();
}

u128 chain_digest(StyleChain styles) {
  StableHasher h;
  hash_style_chain(h, styles);
  return h.finish128();
}

u128 paragraph_key(const Content& par, StyleChain styles, Size region, bool expand,
                   std::optional<ParSituation> situation) {
  return paragraph_key(par, chain_digest(styles), region, expand, situation);
}

u128 paragraph_key(const Content& par, u128 chain, Size region, bool expand, std::optional<ParSituation> situation) {
  StableHasher h;
  write_paragraph_key(h, par, chain, region, expand, situation);
  return h.finish128();
}

void write_paragraph_key(StableHasher& h, const Content& par, u128 chain, Size region, bool expand,
                         std::optional<ParSituation> situation) {
  par.hash(h);
  h.write_u128(chain);
  write_abs_of_key(h, region.x);
  write_abs_of_key(h, region.y);
  h.write_u8(expand ? 1 : 0);
  h.write_usize(situation ? 1 : 0);
  if (situation) h.write_usize(static_cast<uint64_t>(*situation));
}

u128 inline_key(std::span<const std::pair<const Content*, StyleChain>> children, StyleChain shared, Abs width,
                bool expand) {
  StableHasher h;
  h.write_length_prefix(children.size());
  // Neighbouring children mostly share their chain: each distinct one is hashed once.
  const StyleChain* last = nullptr;
  u128 chain = 0;
  for (const auto& [content, styles] : children) {
    content->hash(h);
    if (last == nullptr || !styles.same_link(*last)) {
      StableHasher c;
      hash_style_chain(c, styles);
      chain = c.finish128();
    }
    last = &styles;
    h.write_u128(chain);
  }
  hash_style_chain(h, shared);
  write_abs_of_key(h, width);
  h.write_u8(expand ? 1 : 0);
  return h.finish128();
}

}  // namespace runel
