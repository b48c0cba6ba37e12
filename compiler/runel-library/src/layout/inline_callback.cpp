#include "runel/library/layout/inline_callback.h"

#include <cstdint>
#include <cstdio>

namespace runel {

namespace {

uint64_t address_of(InlineCallback::Fn f) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(reinterpret_cast<const void*>(f)));
}

}  // namespace

void InlineCallback::hash(StableHasher& h) const {
  stable_hash(h, captured);
  // By address: the same routine in one run hashes the same.
  h.write_u64(address_of(f));
}

std::string InlineCallback::debug() const {
  char address[32];
  std::snprintf(address, sizeof(address), "%#llx", static_cast<unsigned long long>(address_of(f)));
  return "InlineCallback { captured: " + captured.debug() + ", f: " + address + " }";
}

}  // namespace runel
