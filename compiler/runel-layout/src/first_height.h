// A nested flow's first height as a tracked input of the fragment memo.
//
// A table cell or a list item is laid out at the room left where its block starts, which moves
// whenever anything above it changes height. Most such flows take all their children into the
// first region and only compared the height with what they needed: the same layout then holds at
// any height from that need up. The fragment memo is keyed without the first height, and each
// entry records the heights it holds for: the one it was made at, and from `least` on when the
// layout showed it reads no more of the height than that.
#pragma once

#include "runel/library/layout/abs.h"
#include "runel/memo/recorder.h"

namespace runel {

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

// The answer every recorded call got: the layout held at the height it was made at.
u128 first_height_held();

inline void record_first_height(memo::Recorder<FirstHeightCall>* recorder, const FirstHeightCall& call) {
  if (recorder != nullptr) recorder->record(call, call.hash(), first_height_held());
}

}  // namespace runel
