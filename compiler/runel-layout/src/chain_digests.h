// Digests of style chains for keys that hash many chains at once (a page run's children). A
// chain's digest is its innermost link's entries and its outer chain's digest, so links the chains
// share (the document's base chain under every heading's own link) are hashed once per key instead
// of once per chain. Links are told apart by identity, which holds only while every
// chain asked of one instance lives: keep an instance to one key and drop it with the key.
#pragma once

#include <cstddef>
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

}  // namespace runel
