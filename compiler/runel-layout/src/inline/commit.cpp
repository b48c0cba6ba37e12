/*
 * Turns one broken line into a finished frame. commit_line first settles the free width: hanging
 * characters and the indent adjust it, and it is then used up by shrinking, stretching, extra
 * justification space or fractional items, with the rest left for alignment. It then walks the
 * items in the line's order, gets a frame for those that show something and notes its x position,
 * and at last pushes the frames in key order onto a common baseline. Ratio, extra space and free
 * width must be final before the walk, since text is built and fractional boxes are laid out with
 * them.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "inline/box.h"
#include "inline/guards.h"
#include "runel/layout/inline_line.h"
#include "runel/layout/shaped_text.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_elem.h"
#include "runel/utils/hash.h"

namespace runel {

using inline_guards::finite_or_zero;
using inline_guards::nan_free;

namespace {

// How far a character may hang into the margin, as a share of its advance.
double overhang(char32_t c) {
  // hanging() multiplies this by the advance: a full stop 3pt wide may hang out by 2.4pt.
  // Characters not listed here do not hang.
  switch (c) {
    case U',': case U'.': return 0.8;
    case U'-': case U'\u00AD': return 0.55;
    case U':': case U';': return 0.3;
    case U'\u060C': case U'\u06D4': return 0.4;
    case U'\u2013': case U'\u2014': return 0.2;
    default: return 0.0;
  }
}

// The first or last entry that is not a tag.
const LineEntry* edge_entry(const InlineLine& line, bool first) {
  // Tags have no width, so one at the edge must not hide the text beside it. Null when the line is
  // empty or holds only tags; otherwise the pointer leads into line.items and lives as long as
  // they do.
  if (first) {
    for (const LineEntry& entry : line.items) {
      if (!entry.item().tag()) return &entry;
    }
  } else {
    for (auto it = line.items.rbegin(); it != line.items.rend(); ++it) {
      if (!it->item().tag()) return &*it;
    }
  }
  return nullptr;
}

// What the glyph at the line's edge may hang out, when that edge's text runs towards it.
Abs hanging(const InlineLine& line, bool left) {
  const LineEntry* entry = edge_entry(line, left);
  const ShapedText* text = entry ? entry->item().text() : nullptr;
  // Text of positive direction passes only for the right edge and other text only for the left, so
  // a run hangs where it ends and not where it starts.
  if (!text || text->glyphs.empty() || text->dir.is_positive() == left) return Abs::zero();
  if (!TextElem::get_overhang(text->styles)) return Abs::zero();
  // A glyph that is the whole line stays inside the margins.
  if (line.items.size() < 2 && text->glyphs.size() < 2) return Abs::zero();
  std::span<const ShapedGlyph> glyphs = text->glyphs.as_slice();
  const ShapedGlyph& glyph = left ? glyphs.front() : glyphs.back();
  return finite_or_zero(glyph.x_advance.at(glyph.size) * overhang(glyph.first_char));
}

// A piece whose x is final but for the alignment shift. Its y has to wait until the tallest piece
// is known, and key gives its place in the finished frame.
struct Child {
  Frame frame;
  Abs x;
  size_t key;
};

}  // namespace

SourceResult<Frame> commit_line(Engine& engine, const PreparedParagraph& prepared, const InlineLine& line, Abs width,
                                Abs full, SplitLocator& locator) {
  const InlineConfig& config = *prepared.config;
  // Free width, negative when the line is too long: a line of 280pt in 300pt with an indent of
  // 15pt leaves 5pt.
  Abs remaining = nan_free(nan_free(width - line.width) - config.hanging_indent);
  // In other directions the items still start at 0 and the indent only lowers the free width.
  Abs offset = config.dir == Dir::LTR ? config.hanging_indent : Abs::zero();
  Fr fr = line.fr();
  double ratio = 0.0;
  Abs extra = Abs::zero();

  Abs left_hang = hanging(line, true);
  // The start moves out past the edge, and what hangs on either side is given back as free width,
  // since it takes no room inside the line.
  offset -= left_hang;
  remaining += left_hang;
  remaining += hanging(line, false);

  // Each sum walks the line's glyphs: taken only for a line that is too long or justified.
  bool overfull = remaining < Abs::zero();
  Abs shrink = overfull ? line.shrinkability() : Abs::zero();
  if (overfull && shrink > Abs::zero()) {
    // A negative ratio shrinks, down to -1. With 10pt of shrinkability, -6pt gives -0.6 and
    // nothing remains; -15pt gives -1 and -5pt stays as overflow.
    ratio = std::max(remaining.to_raw() / shrink.to_raw(), -1.0);
    remaining = (remaining + shrink).min(Abs::zero());
  } else if (line.justify && fr.is_zero()) {
    // Fractional items rule this branch out, as they take the free width themselves. Glyphs
    // stretch first, up to a ratio of 1, and the rest is split evenly: 12pt free with 8pt of
    // stretch leaves 4pt, which is 1pt for each of 4 justifiables.
    if (Abs stretch = line.stretchability(); stretch > Abs::zero()) {
      ratio = std::min(remaining.to_raw() / stretch.to_raw(), 1.0);
      remaining = (remaining - stretch).max(Abs::zero());
    }
    size_t justifiables = line.justifiables();
    if (justifiables > 0 && remaining > Abs::zero()) {
      extra = nan_free(remaining / static_cast<double>(justifiables));
      remaining = Abs::zero();
    }
  }

  Abs top = Abs::zero();
  Abs bottom = Abs::zero();
  std::vector<Child> children;
  children.reserve(line.items.size());
  // Places a frame at the offset and moves on by its width, read before the frame is moved away. A
  // frame without a baseline stands on the line with its bottom edge: heights of 10pt with
  // baseline 8pt and 6pt without one give top 8pt and bottom 2pt.
  auto push = [&](Frame frame, size_t key) {
    Abs baseline = frame.baseline().value_or(frame.height());
    top.set_max(baseline);
    bottom.set_max(frame.height() - baseline);
    Abs frame_width = frame.width();
    children.push_back({std::move(frame), offset, key});
    offset += frame_width;
  };

  const LineEntry* cjk_end = extra > Abs::zero() ? line.cjk_end() : nullptr;
  for (const LineEntry& entry : line.items) {
    const InlineItem& item = entry.item();
    switch (item.kind()) {
      case InlineItem::Kind::Absolute: offset += item.absolute()->amount; break;
      case InlineItem::Kind::Fractional: {
        const InlineFractional& fractional = *item.fractional();
        // The free width is not lowered from item to item, so the shares are all taken from the
        // same total: 1fr of 3fr with 30pt free is 10pt.
        Abs share = fractional.amount.share(fr, remaining);
        if (!fractional.box) {
          offset += share;
          break;
        }
        const FractionalBox& box = *fractional.box;
        Frame frame =
            RUNEL_TRY(layout_box_with_modifiers(engine, *box.box, box.locator, box.styles, Size(share, full)));
        apply_baseline_shift(engine, frame, box.styles);
        push(std::move(frame), entry.key());
        break;
      }
      case InlineItem::Kind::Text: {
        if (&entry == cjk_end) {
          // Left out of the count of justifiables, so left out of the extra space too.
          ShapedText text = *item.text();
          text.glyphs.to_mut().back().justifiable = false;
          push(text.build(engine, prepared.spans, ratio, extra), entry.key());
        } else {
          push(item.text()->build(engine, prepared.spans, ratio, extra), entry.key());
        }
        break;
      }
      case InlineItem::Kind::Frame: push(*item.frame(), entry.key()); break;
      case InlineItem::Kind::Tag: {
        // Bypasses push, as a tag neither moves the offset nor makes the line taller.
        Frame frame = Frame::soft(Size(Abs::zero(), Abs::zero()));
        frame.push(Point::zero(), FrameItem{*item.tag()});
        children.push_back({std::move(frame), offset, entry.key()});
        break;
      }
      case InlineItem::Kind::Skip: break;
    }
  }
  // The fractional items have taken the free width, so alignment must not use it again.
  if (!fr.is_zero()) remaining = Abs::zero();

  Frame out = Frame::soft(Size(width, top + bottom));
  out.set_baseline(top);
  if (config.numbering_marker) {
    Content marker = *config.numbering_marker;
    // The order matters: the key comes from the marker without a location, the location from that
    // key, and the tags from the marker once it is located.
    u128 key = hash128(marker);
    Location location = locator.next_location(engine, key, marker.span());
    marker.set_location(location);
    auto [start, end] = Tag::pair(std::move(marker), key);
    out.push(Point(Abs::zero(), top), FrameItem{std::move(start)});
    out.push(Point(Abs::zero(), top), FrameItem{std::move(end)});
  }

  // Positions are already fixed, so sorting changes only the order inside the frame. Entries with
  // equal keys stay in line order.
  std::stable_sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.key < b.key; });
  // Reserved: lines stay in the document, and growing by pushes would leave room unused.
  size_t count = out.layer();
  // Goes through the same frames as the pushes below, and must do so before they are moved out.
  for (const Child& child : children) count = Frame::layer_after_push(count, child.frame);
  out.reserve(count);
  // With 10pt left, a centred line moves by 5pt and an end-aligned one by 10pt. Overflow is
  // negative here and moves such lines to the left.
  Abs align = config.align == FixedAlignment::Center ? nan_free(remaining / 2.0)
              : config.align == FixedAlignment::End  ? remaining
                                                     : Abs::zero();
  for (Child& child : children) {
    // Needs the same fallback as push, or a frame could leave the height computed there. A
    // baseline of 6pt under a top of 8pt puts the frame at y 2pt.
    Abs baseline = child.frame.baseline().value_or(child.frame.height());
    out.push_frame(Point(child.x + align, top - baseline), std::move(child.frame));
  }
  return out;
}

}  // namespace runel
