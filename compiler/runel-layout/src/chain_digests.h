// Digests of style chains for keys that hash many chains at once (a page run's children). A
// chain's digest is its innermost link's entries and its outer chain's digest, so links the chains
// share (the document's base chain under every heading's own link) are hashed once per key instead
// of once per chain. Links are told apart by identity, which holds only while every
// chain asked of one instance lives: keep an instance to one key and drop it with the key.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <tuple>

#include <absl/container/flat_hash_map.h>

#include "runel/library/foundations/styles.h"
#include "runel/utils/hash.h"

namespace runel {

class ChainDigests {
 public:
  // Equal for chains of equal entries, link by link; differs where the entries or their split into
  // links differ.
  u128 of(const StyleChain& chain);

 private:
  // A link: its entries and the outer chain it points at.
  using Link = std::tuple<const HashedStyle*, size_t, const StyleChain*>;
  absl::flat_hash_map<Link, u128> m_links;
  // The link asked last, in front of the map: neighbouring children mostly stand on one chain.
  Link m_last{nullptr, 0, nullptr};
  u128 m_last_digest = 0;
  bool m_has_last = false;
};

// The same digests for a run of a flow's children, which mostly stand on one of a few links (the
// flow's chain, or a heading's or a block's own link over it): the last links asked are kept with
// their digests, so a chain on a kept link, or on a link of its own over one, hashes that link
// alone, and no table is asked. Links are told apart as above, so the chains must live while it
// does.
class RecentChainDigests {
 public:
  u128 of(const StyleChain& chain);

 private:
  static constexpr size_t kKept = 8;
  struct Kept {
    StyleChain link;
    u128 digest = 0;
  };
  std::optional<u128> find(const StyleChain& link) const;
  u128 keep(const StyleChain& link, u128 digest);

  std::array<Kept, kKept> m_kept;
  size_t m_count = 0;
  size_t m_next = 0;
};

}  // namespace runel
