#include "runel/library/layout/fragment.h"

#include <utility>

#include "runel/utils/fatal.h"

namespace runel {

Fragment Fragment::frame(Frame frame) {
  std::vector<Frame> frames;
  frames.reserve(1);
  frames.push_back(std::move(frame));
  return Fragment(std::move(frames));
}

Frame Fragment::into_frame() && {
  if (m_frames.size() != 1) fatal("expected exactly one frame");
  Frame frame = std::move(m_frames.front());
  m_frames.clear();
  m_frames.shrink_to_fit();
  return frame;
}

}  // namespace runel
