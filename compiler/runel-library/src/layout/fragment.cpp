/*
 * Converts between a single frame and a fragment holding it.
 */
#include "runel/library/layout/fragment.h"

#include <utility>

#include "runel/utils/fatal.h"
#include "runel/utils/shrink.h"

namespace runel {

Fragment Fragment::frame(Frame frame) {
  std::vector<Frame> frames;
  frames.reserve(1);
  frames.push_back(std::move(frame));
  return Fragment(std::move(frames));
}

Frame Fragment::into_frame() && {
  // Zero frames are as fatal as several.
  if (m_frames.size() != 1) fatal("expected exactly one frame");
  Frame frame = std::move(m_frames.front());
  // Drops the moved-from frame, leaving this fragment empty.
  m_frames.clear();
  shrink_exact(m_frames);
  return frame;
}

}  // namespace runel
