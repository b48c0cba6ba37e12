// Fragment: what laying content out into several regions gives, one frame per region used.
//
// A fragment owns its frames; `into_frame` consumes it.
#pragma once

#include <utility>
#include <vector>

#include "runel/library/layout/frame.h"

namespace runel {

class Fragment {
 public:
  Fragment() = default;
  explicit Fragment(std::vector<Frame> frames) : m_frames(std::move(frames)) {}
  // A fragment of exactly this frame.
  static Fragment frame(Frame frame);

  // The one frame of a layout into a single region; any other count is a broken invariant
  // ("expected exactly one frame").
  Frame into_frame() &&;

  const std::vector<Frame>& frames() const { return m_frames; }
  std::vector<Frame> into_frames() && { return std::move(m_frames); }

 private:
  std::vector<Frame> m_frames;
};

}  // namespace runel
