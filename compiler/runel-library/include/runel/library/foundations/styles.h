// Styles and StyleChain: lists of style entries and the chain that element fields resolve through.
//
// TODO: style entries, recipes and the chained lookup with folding come with styles. For now a
// Styles value is an empty shared list, and a chain knows only the resolved text size (11pt unless
// a caller says otherwise), the text direction and the export target (paged unless a caller says
// otherwise). Styles are never equal, not even to themselves. A StyleChain is a small borrowed
// view; copy it freely, never store it.
#pragma once

#include "runel/library/foundations/target.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/dir.h"
#include "runel/utils/shared_vec.h"

namespace runel {

class Styles {
 public:
  Styles() = default;

  size_t size() const { return m_entries.size(); }
  bool ptr_eq(const Styles& other) const { return m_entries.ptr_eq(other.m_entries); }

 private:
  struct Entry {};
  SharedVec<Entry> m_entries;
};

class StyleChain {
 public:
  static constexpr Abs kDefaultTextSize = Abs::pt(11.0);

  StyleChain() = default;
  static StyleChain with_text_size(Abs size) { return StyleChain(size, Dir::LTR); }
  static StyleChain with_text_dir(Dir dir) { return StyleChain(kDefaultTextSize, dir); }
  // This chain with the export target set, as a style entry on top of it would.
  StyleChain with_target(Target target) const {
    StyleChain chain = *this;
    chain.m_target = target;
    return chain;
  }

  // The text size in effect, ems resolved; never NaN.
  Abs resolved_text_size() const { return m_text_size; }
  // The text direction in effect, an automatic one already derived from the text language.
  Dir resolved_text_dir() const { return m_text_dir; }
  // The export target in effect.
  Target target() const { return m_target; }

 private:
  StyleChain(Abs text_size, Dir text_dir) : m_text_size(text_size), m_text_dir(text_dir) {}

  Abs m_text_size = kDefaultTextSize;
  Dir m_text_dir = Dir::LTR;
  Target m_target = Target::Paged;
};

}  // namespace runel
