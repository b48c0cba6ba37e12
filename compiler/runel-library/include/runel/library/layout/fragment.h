// Fragment: what laying content out into several regions gives, one frame per region used.
//
// TODO: the operations of breaking layouts (into_frame, the region bookkeeping) come with flow
// layout; for now a fragment only holds its frames.
#pragma once

#include <utility>
#include <vector>

#include "runel/library/layout/frame.h"

namespace runel {

class Fragment {
 public:
  Fragment() = default;
  explicit Fragment(std::vector<Frame> frames) : m_frames(std::move(frames)) {}

  const std::vector<Frame>& frames() const { return m_frames; }
  std::vector<Frame> into_frames() && { return std::move(m_frames); }

 private:
  std::vector<Frame> m_frames;
};

}  // namespace runel
