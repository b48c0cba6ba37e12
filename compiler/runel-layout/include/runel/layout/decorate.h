// Text decorations drawn into the frame of a shaped run: lines under, through and over the text,
// which may leave gaps where they would cross a glyph, and highlights behind it.
//
// Pure functions of their arguments that change only the frame they are given; any thread may
// call them.
#pragma once

#include <vector>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/point.h"

namespace runel {

struct Decoration;
struct TextItem;

// The shapes that go beneath everything in a frame, gathered while a run is drawn so that the
// frame takes them in one step: each insertion at the front costs no more than an append.
class FrontItems {
 public:
  // The entries, in their order, before every entry inserted so far.
  void insert(std::vector<FrameEntry> entries);
  void insert(FrameEntry entry);
  // Puts the gathered entries in front of the frame's items and empties the list.
  void flush_into(Frame& frame);

 private:
  // Reversed: the entry that goes first comes last.
  std::vector<FrameEntry> m_reversed;
};

// Draws `deco` for the text item laid at `pos` (its start, on its baseline) with width `width` in
// a run whose baseline is shifted by `shift`: lines go on top of the frame, or beneath everything
// when they are background lines; highlights beneath everything.
void decorate_run(Frame& frame, const Decoration& deco, const TextItem& text, Abs width, Abs shift, Point pos);
// The same with the shapes for the front gathered in `front`, which the caller flushes.
void decorate_run(Frame& frame, FrontItems& front, const Decoration& deco, const TextItem& text, Abs width, Abs shift,
                  Point pos);

}  // namespace runel
