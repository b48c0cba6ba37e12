// Elements made for tests: small records whose descriptors fill only the slots tests reach.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/element.h"

namespace runel::testing {

// One number field ("n"); its descriptor counts the boxes it releases in `g_num_drops`.
struct NumElem {
  int64_t n = 0;

  static const ContentVtable& vtable();
  void hash(StableHasher& h) const { h.write_i64(n); }
  std::string debug() const { return "NumElem { n: " + std::to_string(n) + " }"; }
};

extern int g_num_drops;

Content num(int64_t n);

// Element "note": a settable level (1 when unset, the styles are not read) and a required body;
// locatable.
struct LevelElem {
  std::optional<int64_t> level;
  Content body;

  static const ContentVtable& vtable();
  void hash(StableHasher& h) const {
    h.write_usize(level ? 1 : 0);
    if (level) h.write_i64(*level);
    body.hash(h);
  }
  std::string debug() const { return "LevelElem"; }
};

}  // namespace runel::testing
