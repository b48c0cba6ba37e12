// A nested flow's first height as a tracked input of the fragment memo.
//
// A table cell or a list item is laid out at the room left where its block starts, which moves
// whenever anything above it changes height. Most such flows take all their children into the
// first region and only compared the height with what they needed: the same layout then holds at
// any height from that need up. The fragment memo is keyed without the first height, and each
// entry records the heights it holds for: the one it was made at, and from `least` on when the
// layout showed it reads no more of the height than that.
#pragma once

#include <optional>

#include "runel/library/layout/abs.h"
#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/regions.h"
#include "runel/memo/recorder.h"

namespace runel {

class Content;
struct Engine;

struct FirstHeightCall {
  Abs at;
  // Infinite when the layout holds at `at` alone.
  Abs least = Abs::inf();

  bool holds(Abs height) const { return height == at || height >= least; }
  u128 hash() const;
};

struct FirstHeightTrack {
  using Call = FirstHeightCall;
  using Base = Abs;
  static u128 replay(const Abs& height, const FirstHeightCall& call);
};

// A flow's or a block's layout with the first height from which on it holds too (infinite when it
// holds at its own height only).
struct Fitted {
  Fragment fragment;
  Abs least = Abs::inf();
};

// Where a block's layout callback tells the block from which first height on its layout holds.
// The block opens a report around each call; a callback that shows it holds there reports, and
// one that does not leaves the block's slot infinite. Each call opens its own, so a callback that a
// nested block calls reports to that block only.
class LeastReport {
 public:
  explicit LeastReport(Abs* slot);
  ~LeastReport();
  LeastReport(const LeastReport&) = delete;
  LeastReport& operator=(const LeastReport&) = delete;

  static void report(Abs least);

 private:
  Abs* m_saved;
};

// From which first height on a layout holds that puts its parts one below the other into its first
// region, each laid out at the room left there: a part holding from `least` at `room` holds the
// whole from `first - room + least` on. A part that breaks or holds at its own room alone refuses,
// as does whatever else the caller sees reading the height.
class StackedLeast {
 public:
  explicit StackedLeast(Abs first) : m_first(first), m_holds(first.is_finite()) {}

  void refuse() { m_holds = false; }
  void part(Abs room, Abs least, bool one_frame) {
    if (!m_holds) return;
    if (!one_frame || !least.is_finite() || least > room) {
      m_holds = false;
      return;
    }
    m_least.set_max(m_first - room + least);
  }
  bool holds() const { return m_holds; }
  // For a layout `used` high: none when refused, or when it filled the region, whose parts may
  // then break at a first height of just their sum.
  std::optional<Abs> from(Abs used) const {
    if (!m_holds || !(used < m_first)) return std::nullopt;
    return used.max(m_least);
  }

 private:
  Abs m_first;
  bool m_holds;
  Abs m_least = Abs::zero();
};

namespace flow {
// `layout_fragment_in_columns` with the first height from which on its layout holds.
SourceResult<Fitted> layout_fragment_fitted(Engine& engine, const Content& content, const Locator& locator,
                                            StyleChain styles, const Regions& regions, uint64_t columns,
                                            Rel<Abs> gutter);
}  // namespace flow

// The answer every recorded call got: the layout held at the height it was made at.
u128 first_height_held();

inline void record_first_height(memo::Recorder<FirstHeightCall>* recorder, const FirstHeightCall& call) {
  if (recorder != nullptr) recorder->record(call, call.hash(), first_height_held());
}

}  // namespace runel
