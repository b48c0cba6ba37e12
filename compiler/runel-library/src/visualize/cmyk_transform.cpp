/*
 * Keeps one process-wide CMYK converter behind an atomic pointer, which must be installed before
 * the first conversion, or cmyk_to_srgb_bytes stops the program.
 */
#include "runel/library/visualize/cmyk_transform.h"

#include <atomic>

#include "runel/utils/fatal.h"

namespace runel {

namespace {

constinit std::atomic<CmykToSrgb> g_cmyk_to_srgb{nullptr};

}  // namespace

std::array<uint8_t, 3> cmyk_to_srgb_bytes(std::array<uint8_t, 4> cmyk) {
  // Acquire pairs with the release store below, so what the installing thread wrote earlier is
  // visible here.
  CmykToSrgb transform = g_cmyk_to_srgb.load(std::memory_order_acquire);
  if (transform == nullptr) fatal("a CMYK colour was converted, but this program does not link runel-color-profile");
  return transform(cmyk);
}

void install_cmyk_to_srgb(CmykToSrgb transform) { g_cmyk_to_srgb.store(transform, std::memory_order_release); }

}  // namespace runel
