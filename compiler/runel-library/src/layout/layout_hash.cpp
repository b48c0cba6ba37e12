/*
 * Feeds style chains, page regions and diagnostics into a stable hasher, value by value in a fixed
 * order. Counts go ahead of lists and presence flags ahead of optional values, so that
 * neighbouring fields cannot run into each other. The order and width of the writes shape the
 * result: changing either changes the hashes.
 */
#include "runel/library/layout/layout_hash.h"

#include <bit>

#include "runel/library/foundations/styles.h"
#include "runel/library/layout/regions.h"

namespace runel {

namespace {
void write_abs_bits(StableHasher& h, Abs v) { h.write_u64(std::bit_cast<uint64_t>(v.to_raw())); }
}  // namespace

void hash_style_chain(StableHasher& h, StyleChain chain) {
  // The words go out in batches, the same stream as one write per word at a fraction of the calls:
  // a chain is hashed on every lookup of a layout key.
  constexpr size_t kBatch = 64;
  uint64_t words[kBatch];
  size_t count = 0;
  auto flush = [&] {
    h.write(words, count * sizeof(uint64_t));
    count = 0;
  };
  auto put = [&](uint64_t word) {
    // Flushing before the store keeps the index below 64.
    if (count == kBatch) flush();
    words[count++] = word;
  };
  const StyleChain* link = &chain;
  while (link != nullptr) {
    std::span<const HashedStyle> entries = link->head();
    put(entries.size());
    for (const HashedStyle& entry : entries) {
      u128 hash = entry.hash128();
      put(static_cast<uint64_t>(hash));
      put(static_cast<uint64_t>(hash >> 64));
    }
    link = link->tail();
    // The flag separates links: a link with one entry followed by an empty last link gives 1, low
    // half, high half, 1, 0, 0.
    put(link != nullptr ? 1 : 0);
  }
  // There is always something left here, since a full batch is only flushed when another word
  // follows.
  flush();
}

void hash_regions(StableHasher& h, const Regions& regions) {
  write_abs_bits(h, regions.size.x);
  write_abs_bits(h, regions.size.y);
  h.write_u8(regions.expand.x ? 1 : 0);
  h.write_u8(regions.expand.y ? 1 : 0);
  write_abs_bits(h, regions.full);
  h.write_length_prefix(regions.backlog.size());
  for (Abs height : regions.backlog) write_abs_bits(h, height);
  // Without the flag, a missing last height could not be told from the end of the backlog.
  h.write_usize(regions.last ? 1 : 0);
  if (regions.last) write_abs_bits(h, *regions.last);
}

void hash_diagnostics(StableHasher& h, const Diagnostics& diagnostics) {
  h.write_length_prefix(diagnostics.size());
  for (const CompilerDiagnostic& diag : diagnostics) {
    h.write_usize(static_cast<uint64_t>(diag.severity));
    diag.span.hash(h);
    h.write_str(diag.message.view());
    h.write_length_prefix(diag.trace.size());
    for (const Spanned<TracePoint>& point : diag.trace) {
      h.write_usize(static_cast<uint64_t>(point.v.kind));
      h.write_usize(point.v.text ? 1 : 0);
      if (point.v.text) h.write_str(point.v.text->view());
      h.write_u64(point.span.raw());
    }
    h.write_length_prefix(diag.hints.size());
    for (const Hint& hint : diag.hints) {
      hint.span.hash(h);
      h.write_str(hint.text.view());
    }
  }
}

}  // namespace runel
