// PartSlot: the entries of a part of the library that the library itself calls, filled by that
// part as its program starts.
//
// The parts cut out along an outside library (the data loaders, the SVG reader, PDF images,
// citations, raw highlighting, raster decoding) link the library, never the reverse: a program
// that leaves a part out, such as the evaluator's tests, then links none of the libraries behind
// it. Programs take every part through `runel-library-parts`, which also makes the linker keep
// each part's installing object. The entries are plain function pointers in a static table that
// the part owns; installing happens during static initialisation and reading at any time after,
// from any thread. A slot is constant-initialised, so the order of the two never matters.
//
// The header stays within C++17, for the adapters compiled as C++17.
#pragma once

#include <atomic>

namespace runel {

// Ends the process: the program called into a part it does not link.
[[noreturn]] void part_not_linked(const char* part);

template <class Entries>
class PartSlot {
 public:
  explicit constexpr PartSlot(const char* part) : m_part(part) {}
  PartSlot(const PartSlot&) = delete;
  PartSlot& operator=(const PartSlot&) = delete;

  // `entries` is the part's static table: the slot keeps its address for the rest of the program.
  void install(const Entries* entries) { m_entries.store(entries, std::memory_order_release); }

  const Entries& get() const {
    const Entries* entries = m_entries.load(std::memory_order_acquire);
    if (entries == nullptr) part_not_linked(m_part);
    return *entries;
  }

 private:
  std::atomic<const Entries*> m_entries{nullptr};
  const char* m_part;
};

}  // namespace runel
