// The memoisation keys of the layout bodies: the 128-bit hash of the arguments each body takes by
// value. What a body reads through the engine (world, introspector, sink, route) and its locator
// are tracked, not hashed: a cached result is reused only while those answer as they did. A
// content goes in as its `content_digest`, which costs a fraction of hashing its record's words.
//
// Each key function only reads its arguments (filling empty cached hashes); any thread may call it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "runel/library/foundations/styles.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/size.h"
#include "runel/utils/hash.h"

namespace runel {

class Content;
struct Regions;

// Where a paragraph stands among its flow's children (inline_layout.h).
enum class ParSituation : uint8_t;

// The document's content and chain.
u128 document_key(const Content& content, StyleChain styles);
// The run's children (count, then each content and chain) and the initial chain.
u128 page_run_key(std::span<const std::pair<const Content*, StyleChain>> children, StyleChain initial);
// The content, the chain, the regions but their first height (which the fragment memo tracks), the
// column count and the resolved gutter.
u128 fragment_key(const Content& content, StyleChain styles, const Regions& regions, uint64_t columns,
                  Rel<Abs> gutter);
// A flow's unbreakable block: the element, the chain, the region's size and expand flags.
u128 block_key(const Content& block, StyleChain styles, Size region, Axes<bool> expand);
// The same with the chain as its `chain_digest`.
u128 block_key(const Content& block, u128 chain, Size region, Axes<bool> expand);
// A flow's breakable block: the element, the chain and the regions but their first height.
u128 breakable_block_key(const Content& block, StyleChain styles, const Regions& regions);
// The same with the chain as its `chain_digest` and the regions as their `past_first_digest`, for a
// caller that keys many blocks of one chain and one set of regions.
u128 breakable_block_key(const Content& block, u128 chain, u128 regions);
// The regions but their first height, as one digest.
u128 past_first_digest(const Regions& regions);
// The paragraph element, the chain, the region size, the expand flag and the optional situation.
u128 paragraph_key(const Content& par, StyleChain styles, Size region, bool expand,
                   std::optional<ParSituation> situation);
// The same with the chain as its `chain_digest`, for a caller that keys many paragraphs of one chain.
u128 paragraph_key(const Content& par, u128 chain, Size region, bool expand, std::optional<ParSituation> situation);
// What `paragraph_key` hashes, written into `h`: a caller completes it by more parts in one hasher.
void write_paragraph_key(StableHasher& h, const Content& par, u128 chain, Size region, bool expand,
                         std::optional<ParSituation> situation);
// The chain's entries, link by link, as one digest: each link's entries' hashes and the digest of
// the chain outside it, folded without a second hash, so that the digest `ChainDigests` makes of
// a chain is this one.
u128 chain_digest(StyleChain styles);
// The same from the digest of the chain outside the innermost link (0 when there is none).
u128 chain_digest_over(StyleChain styles, u128 outer);
// Inline content outside a paragraph: the children (count, then each content and chain), the
// shared chain, the region's width and the expand flag.
u128 inline_key(std::span<const std::pair<const Content*, StyleChain>> children, StyleChain shared, Abs width,
                bool expand);

}  // namespace runel
