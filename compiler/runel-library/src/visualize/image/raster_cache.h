// The decoding cache of raster images: a small process-wide cache that keeps the most recent
// records (bounded in count and in decoded bytes) under one lock, registered with the memo
// caches so that `memo::evict` ages it like them.
#pragma once

#include <optional>

#include "runel/library/visualize/raster.h"
#include "runel/utils/hash.h"

namespace runel::raster_cache {

std::optional<RasterImage> get(u128 key);
// The record stored first under `key` wins, so racing decoders end with one shared record.
RasterImage insert(u128 key, RasterImage image);
// Drops every cached record; records still held elsewhere stay valid.
void clear();

}  // namespace runel::raster_cache
