// The words a content hashes as when it carries no high lifecycle words, shared by the content
// hash and the sequence runs that must agree with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runel/library/foundations/content.h"

namespace runel {

// Its kind, which header parts follow, its label, location and low lifecycle bits, its fields'
// hash and its span, into `out`; returns how many words were written.
inline size_t content_record_words(const Content& content, uint64_t (&out)[9]) {
  const ContentHeader& header = content.header();
  const uint64_t low = header.lifecycle.low();
  size_t n = 0;
  out[n++] = element_word(content.vtable());
  out[n++] = (header.label ? 1 : 0) | (header.location ? 2 : 0) | (low != 0 ? 4 : 0);
  if (header.label) out[n++] = header.label->name().raw();
  if (header.location) {
    out[n++] = static_cast<uint64_t>(header.location->raw());
    out[n++] = static_cast<uint64_t>(header.location->raw() >> 64);
  }
  if (low != 0) out[n++] = low;
  const u128 fields = content.elem_hash();
  out[n++] = static_cast<uint64_t>(fields);
  out[n++] = static_cast<uint64_t>(fields >> 64);
  out[n++] = content.span().raw();
  return n;
}

}  // namespace runel
