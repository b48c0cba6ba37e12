// SharedStroke: a fixed stroke behind one counted pointer, for the records that mostly have none
// or share one (text runs, shapes): where an optional takes thirteen words of every record, this
// takes one. A stroke equal to the one made last on this thread shares its record, so that a
// table's lines, nearly all with the same stroke, hold one. Reads like the optional.
#pragma once

#include <optional>

#include "runel/library/visualize/stroke.h"
#include "runel/utils/counted_ptr.h"
#include "runel/utils/ref_count.h"

namespace runel {

class SharedStroke {
 public:
  SharedStroke() = default;
  SharedStroke(std::nullopt_t) {}                   // NOLINT: implicit like the optional's
  SharedStroke(FixedStroke stroke);                 // NOLINT: implicit by design
  SharedStroke(std::optional<FixedStroke> stroke);  // NOLINT: implicit by design

  bool has_value() const { return static_cast<bool>(m_block); }
  explicit operator bool() const { return has_value(); }
  const FixedStroke& operator*() const { return m_block.get()->stroke; }
  const FixedStroke* operator->() const { return &m_block.get()->stroke; }
  // The stroke, or null for none.
  const FixedStroke* get() const { return m_block ? &m_block.get()->stroke : nullptr; }
  operator std::optional<FixedStroke>() const;  // NOLINT: implicit by design
  void reset() { m_block = {}; }

  friend bool operator==(const SharedStroke& a, const SharedStroke& b);

 private:
  struct Block {
    RefCount refs;
    FixedStroke stroke;
  };
  static void destroy(Block* block);

  CountedPtr<Block, &SharedStroke::destroy> m_block;
};

}  // namespace runel
