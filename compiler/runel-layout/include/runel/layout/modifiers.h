// Frame modifiers: what the styles say about how a laid-out frame is emitted rather than laid out:
// the link destination in effect (inside a link) and the hidden flag (inside `hide`).
//
// Layouts do not handle links or hiding themselves; the frame they produce is modified afterwards.
// Boxes, blocks and flow children go through `layout_with_modifiers`, which links only the
// outermost frame. Plain values and pure functions; any thread may use them.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/layout/destination.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/sides.h"

namespace runel {

struct FrameModifiers {
  // None outside links.
  std::optional<Destination> dest;
  bool hidden = false;

  static FrameModifiers from_styles(StyleChain styles);
};

// Appends a link item over the frame (grown by `outset`, given left, top, right, bottom) when
// there is a destination, then hides the frame when hidden, the new link with it.
void apply_modifiers(Frame& frame, const FrameModifiers& modifiers, std::optional<Sides<Abs>> outset = std::nullopt);

// Applies the modifiers to a frame of laid-out text; its link area reaches half the paragraph
// leading above and below, so the areas of consecutive lines meet.
void modify_text(Frame& frame, StyleChain styles);

// The one-property styles that clear the link destination, so that frames inside a linked one
// carry no link of their own. Built once, then shared.
const Styles& unlinked_styles();

// Runs `inner(StyleChain) -> SourceResult<Frame>` under the styles, without the link inside, then
// applies the styles' modifiers to its frame; an error comes back as it is.
template <class F>
SourceResult<Frame> layout_with_modifiers(StyleChain styles, F&& inner) {
  FrameModifiers modifiers = FrameModifiers::from_styles(styles);
  StyleChain chain = modifiers.dest ? styles.chain(unlinked_styles()) : styles;
  Frame frame = RUNEL_TRY(inner(chain));
  apply_modifiers(frame, modifiers);
  return frame;
}

// The same for `inner(StyleChain) -> SourceResult<Fragment>`: every frame gets the modifiers.
template <class F>
SourceResult<Fragment> layout_fragment_with_modifiers(StyleChain styles, F&& inner) {
  FrameModifiers modifiers = FrameModifiers::from_styles(styles);
  StyleChain chain = modifiers.dest ? styles.chain(unlinked_styles()) : styles;
  Fragment fragment = RUNEL_TRY(inner(chain));
  std::vector<Frame> frames = std::move(fragment).into_frames();
  for (Frame& frame : frames) apply_modifiers(frame, modifiers);
  return Fragment(std::move(frames));
}

}  // namespace runel
