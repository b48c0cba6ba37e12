#include "runel/layout/layout_keys.h"

#include <array>
#include <bit>
#include <vector>

#include "chain_digests.h"

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/value_hash.h"
#include "runel/library/layout/layout_hash.h"
#include "runel/library/layout/regions.h"

namespace runel {

namespace {
void write_abs_of_key(StableHasher& h, Abs v) { h.write_u64(std::bit_cast<uint64_t>(v.to_raw())); }
uint64_t abs_word(Abs v) { return std::bit_cast<uint64_t>(v.to_raw()); }

// The regions but their first height, which the fragment and breakable-block memos track.
void hash_past_first(StableHasher& h, const Regions& regions) {
  Regions past_first = regions;
  past_first.size.y = Abs::zero();
  hash_regions(h, past_first);
}

// One link's digest: its entry count and whether a chain lies outside it, its entries' hashes in
// order, then the digest of that chain (0 when there is none). The entries' hashes are SipHash's
// already, so they are folded rather than hashed again.
u128 link_digest(std::span<const HashedStyle> head, bool has_tail, u128 outer) {
  FoldedLanes lanes{0x452821E638D01377ULL, 0xBE5466CF34E90C6CULL};
  lanes.mix(head.size(), has_tail ? 1 : 0);
  for (const HashedStyle& entry : head) lanes.mix(entry.hash128());
  lanes.mix(outer);
  return lanes.digest();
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
  const u128 digest = link_digest(head, tail != nullptr, outer);
  m_links.emplace(link, digest);
  m_last = link;
  m_last_digest = digest;
  m_has_last = true;
  return digest;
}

u128 RecentChainDigests::of(const StyleChain& chain) {
  if (std::optional<u128> known = find(chain)) return *known;
  u128 outer = 0;
  if (const StyleChain* tail = chain.tail()) {
    std::optional<u128> known = find(*tail);
    outer = known ? *known : keep(*tail, chain_digest(*tail));
  }
  return keep(chain, chain_digest_over(chain, outer));
}

std::optional<u128> RecentChainDigests::find(const StyleChain& link) const {
  for (size_t i = 0; i < m_count; i++) {
    if (m_kept[i].link.same_link(link)) return m_kept[i].digest;
  }
  return std::nullopt;
}

u128 RecentChainDigests::keep(const StyleChain& link, u128 digest) {
  if (m_count < kKept) {
    m_kept[m_count++] = Kept{link, digest};
  } else {
    m_kept[m_next] = Kept{link, digest};
    m_next = (m_next + 1) % kKept;
  }
  return digest;
}

u128 document_key(const Content& content, StyleChain styles) {
  StableHasher h;
  h.write_u128(content_digest(content));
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
    h.write_u128(content_digest(*content));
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
  h.write_u128(content_digest(content));
  hash_style_chain(h, styles);
  hash_past_first(h, regions);
  h.write_usize(columns);
  h.write_u64(std::bit_cast<uint64_t>(gutter.rel.get()));
  write_abs_of_key(h, gutter.abs);
  return h.finish128();
}

u128 block_key(const Content& block, StyleChain styles, Size region, Axes<bool> expand) {
  return block_key(block, chain_digest(styles), region, expand);
}

// A flow's preparation keys every block it holds on an edit: the block's key folds digests and a
// few words rather than hashing them again.
u128 block_key(const Content& block, u128 chain, Size region, Axes<bool> expand) {
  FoldedLanes lanes{0xA4093822299F31D0ULL, 0x082EFA98EC4E6C89ULL};
  lanes.mix(content_digest(block));
  lanes.mix(chain);
  lanes.mix(abs_word(region.x), abs_word(region.y));
  lanes.mix((expand.x ? 1 : 0) | (expand.y ? 2 : 0), 0);
  return lanes.digest();
}

u128 breakable_block_key(const Content& block, StyleChain styles, const Regions& regions) {
  return breakable_block_key(block, chain_digest(styles), past_first_digest(regions));
}

u128 breakable_block_key(const Content& block, u128 chain, u128 regions) {
  FoldedLanes lanes{0x7A3B15AC78437155ULL, 0xC0AC29B7C97C50DDULL};
  lanes.mix(content_digest(block));
  lanes.mix(chain);
  lanes.mix(regions);
  return lanes.digest();
}

u128 past_first_digest(const Regions& regions) {
  StableHasher h;
  hash_past_first(h, regions);
  return h.finish128();
}

u128 chain_digest_over(StyleChain styles, u128 outer) {
  return link_digest(styles.head(), styles.tail() != nullptr, outer);
}

u128 chain_digest(StyleChain styles) {
  // The links from the outermost in, as `ChainDigests::of` takes them: the first few on the stack.
  constexpr size_t kNear = 16;
  std::array<const StyleChain*, kNear> near;
  std::vector<const StyleChain*> far;
  size_t count = 0;
  for (const StyleChain* link = &styles; link != nullptr; link = link->tail()) {
    if (count < kNear) {
      near[count] = link;
    } else {
      far.push_back(link);
    }
    count++;
  }
  u128 digest = 0;
  for (size_t i = count; i-- > 0;) {
    const StyleChain* link = i < kNear ? near[i] : far[i - kNear];
    digest = link_digest(link->head(), link->tail() != nullptr, digest);
  }
  return digest;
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
  h.write_u128(content_digest(par));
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
    h.write_u128(content_digest(*content));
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
