// The hashing of the arguments that every memoised layout key holds beside its values: style
// chains, regions, and the diagnostics lists of recorded sink calls.
//
// Each writes into the caller's hasher and changes nothing but empty cached entry hashes; any thread
// may call them.
#pragma once

#include "runel/library/diag.h"
#include "runel/utils/hash.h"

namespace runel {

class StyleChain;
struct Regions;

// Innermost link first: the link's entry count, each entry's cached hash, then the word 1 when
// another link follows or 0 after the outermost one. Link boundaries are part of the stream.
void hash_style_chain(StableHasher& h, StyleChain chain);

// The first region's width and height, both expand flags, the full height, the backlog (count and
// heights), then the optional last height.
void hash_regions(StableHasher& h, const Regions& regions);

// The count, then per diagnostic its severity, span, message, trace (count, each step's kind,
// optional text and span) and hints (count, each hint's span and text).
void hash_diagnostics(StableHasher& h, const Diagnostics& diagnostics);

}  // namespace runel
