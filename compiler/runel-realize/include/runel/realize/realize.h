// Realization: a piece of evaluated content and the styles in force for it, turned into the flat
// list of (content, styles) pairs that layout consumes.
//
// On the way, show rules (the document's and the target's native ones) replace elements, elements
// get their locations and introspection tags, document and page set rules are checked, loose
// inline items are grouped into paragraphs (and list items into lists, citations into groups),
// regular-expression show rules match across text pieces, and spaces are collapsed.
//
// Runs on the caller's thread. The pairs point into `content`, `styles` and `arenas`, which the
// caller keeps alive as long as it reads them. Errors of show rules are delayed into the engine's
// sink; every other failure ends realization and is returned.
#pragma once

#include <cstdint>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"

namespace runel {

class SplitLocator;

// The routine behind `Routines::realize`; it finds the native rules in the engine's table.
SourceResult<RealizedPairs> realize(RealizeMode mode, Engine& engine, SplitLocator& locator, RealizeArenas& arenas,
                                    const Content& content, StyleChain styles);

// Realization's entry of the routine table (`realize`), built once; the other entries are unset,
// for `link_routines` to combine.
const Routines& realize_routines();

// How many memoised segments of documents' top levels realizations in this process took from
// their cache, how many they realized themselves (new or changed ones, and ones whose output
// cannot be reused), and how many children there they realized outside any segment, as a group
// was open before them.
struct SegmentCounts {
  uint64_t reused = 0;
  uint64_t realized = 0;
  uint64_t loose = 0;
};
SegmentCounts segment_counts();

// Lets go of the top-level sequences that realization keeps with their children's hashes and
// segment ends for the next realization of the same document, freeing them on the releasing
// thread: for a compile that realizes nothing more.
void forget_realized_sequences();

}  // namespace runel
