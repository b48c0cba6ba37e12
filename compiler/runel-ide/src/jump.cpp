/*
 * Maps in both directions between points on laid-out pages and positions in the source. A click
 * enters at `jump_at_point` and descends through `frame_at` and `item_at`, with each group's
 * transform undone on the way, until a link, glyph, shape or image answers. In the other direction
 * a cursor becomes the span of a text leaf, and `locate_span_in_frame` searches the pages for
 * glyphs with that span, applying group transforms on the way out. Apart from links, both
 * directions rest on spans, so content with a detached span cannot be mapped.
 */
#include "runel/ide/jump.h"

#include <algorithm>
#include <memory>

#include "runel/layout/paged_document.h"
#include "runel/library/engine/world.h"
#include "runel/library/file_error.h"
#include "runel/library/layout/destination.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/transform.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/source.h"

namespace runel {

namespace {

// Strokes this thin cover no area anyone could click.
constexpr double kMinStrokeThickness = 0.0001;

// What the search of one frame ended with: a target, a hit without one (which ends that frame's
// search but lets the frame around it go on), or nothing hit at all.
struct FrameHit {
  bool hit = false;
  std::optional<Jump> jump;

  static FrameHit miss() { return {}; }
  static FrameHit found(std::optional<Jump> jump) { return {true, std::move(jump)}; }
};

bool is_text_leaf(SyntaxKind kind) { return kind == SyntaxKind::Text || kind == SyntaxKind::MathText; }

// The inverse that takes a click into a group's frame. A group squashed flat along an axis shows
// nothing there to click, although its transform still inverts to the bare move.
std::optional<Transform> click_inverse(const Transform& transform) {
  // Only an unskewed transform gets this test, since with skew a zero scale can still be a proper
  // map: a quarter turn has `sx` and `sy` at 0 and `kx` and `ky` at 1 and -1.
  if (transform.kx.is_zero() && transform.ky.is_zero() && (transform.sx.is_zero() || transform.sy.is_zero())) {
    return std::nullopt;
  }
  return transform.invert();
}

std::optional<Jump> link_target(const PagedDocument& document, const Destination& dest) {
  switch (dest.kind()) {
    case Destination::Kind::Url:
      return Jump{Jump::Url{std::get<SharedString>(dest.value)}};
    case Destination::Kind::Position:
      return Jump{Jump::Document{std::get<PagedPosition>(dest.value)}};
    case Destination::Kind::Location: {
      // A location can be resolved only through the introspector; without one the link has no
      // target.
      if (!document.introspector) return std::nullopt;
      std::optional<PagedPosition> position = document.introspector->paged_position(std::get<Location>(dest.value));
      if (!position) return std::nullopt;
      return Jump{Jump::Document{*position}};
    }
  }
  return std::nullopt;
}

// `pos` is the left end of the baseline, and each glyph's box reaches up from it by the text size.
// Glyphs are tried in order with inclusive edges, so a click on a shared edge goes to the earlier
// glyph.
FrameHit text_at(const World& world, const TextItem& text, Point pos, Point click) {
  // Every glyph's box spans the same height, so a click above or below the run misses all of them.
  Abs top = pos.y - text.size;
  if (!(top <= click.y && click.y <= top + text.size)) return FrameHit::miss();
  Abs pen = pos.x;
  TextItem::Advances advance = text.advances();
  for (size_t i = 0; i < text.glyphs.size(); ++i) {
    const TextGlyph& glyph = text.glyphs[i];
    const Span span = text.span_of(i);
    Abs width = advance[i].at(text.size);
    if (!is_in_rect(Point(pen, pos.y - text.size), Size(width, text.size), click)) {
      pen += width;
      continue;
    }
    std::optional<FileId> file = span.id();
    // A glyph without a file cannot be jumped to, yet its width still has to move the pen, or the
    // glyphs after it would be tested in the wrong place.
    if (!file) {
      pen += width;
      continue;
    }
    auto source = world.source(*file);
    // The click did land on this glyph, so an unreadable source, like a node that is not found
    // below, ends this frame's search instead of letting items underneath answer.
    if (source.is_err()) return FrameHit::found(std::nullopt);
    std::optional<LinkedNode> node = source.value().find(span);
    if (!node) return FrameHit::found(std::nullopt);
    size_t offset = node->offset();
    // Only text leaves map glyphs to bytes; for other nodes the jump goes to the node's start.
    if (is_text_leaf(node->kind())) {
      offset += text.span_offset_of(i);
      // A click in the right half puts the cursor after the glyph: at width 10, a click 6 in adds
      // the glyph's byte length, a click 5 in does not. With the node at 40, a span offset of 2
      // and a one-byte glyph, the first gives 43 and the second 42.
      if (click.x - pen > width / 2.0) {
        offset += glyph.range.end > glyph.range.start ? glyph.range.end - glyph.range.start : 0;
      }
      // Keeps the offset from running past the node into unrelated source.
      offset = std::min(offset, node->range().second);
    }
    return FrameHit::found(Jump{Jump::Source{source.value().id(), offset}});
  }
  return FrameHit::miss();
}

// The shape's geometry as a path, for the stroke test.
Curve outline_of(const Geometry& geometry) {
  switch (geometry.kind()) {
    case Geometry::Kind::Line: {
      // The stored point is the line's end relative to the shape's origin, which is why the click
      // must be made relative to `pos` before the stroke test.
      Curve line;
      line.move_(Point::zero());
      line.line(std::get<Point>(geometry.value));
      return line;
    }
    case Geometry::Kind::Rect:
      return Curve::rect(std::get<Size>(geometry.value));
    case Geometry::Kind::Curve:
      return *std::get<std::shared_ptr<const Curve>>(geometry.value);
  }
  return Curve();
}

// Fill and stroke are tested separately: a shape without fill is hit only on its outline, so a
// click inside a hollow rectangle can reach what lies beneath. A line encloses no area and answers
// to its stroke alone.
bool shape_contains(const Shape& shape, Point pos, Point click) {
  Point local(click.x - pos.x, click.y - pos.y);
  if (shape.fill) {
    switch (shape.geometry.kind()) {
      case Geometry::Kind::Rect:
        // This test takes `pos` and the unshifted click, whereas the curve tests work on `local`;
        // mixing them would apply the shift twice or not at all.
        if (is_in_rect(pos, std::get<Size>(shape.geometry.value), click)) return true;
        break;
      case Geometry::Kind::Curve:
        if (std::get<std::shared_ptr<const Curve>>(shape.geometry.value)->contains(shape.fill_rule, local)) return true;
        break;
      case Geometry::Kind::Line:
        break;
    }
  }
  if (shape.stroke && shape.stroke->thickness.to_raw() > kMinStrokeThickness) {
    return outline_of(shape.geometry).stroke_contains(*shape.stroke, local);
  }
  return false;
}

// Declared ahead because `item_at` and `frame_at` call each other, one round for each level of
// nested groups.
FrameHit frame_at(const World& world, const PagedDocument& document, const Frame& frame, Point click);

FrameHit item_at(const World& world, const PagedDocument& document, Point pos, const FrameItem& item, Point click) {
  switch (item.kind()) {
    case FrameItem::Kind::Group: {
      const GroupItem& group = *item.as_group();
      Point local(click.x - pos.x, click.y - pos.y);
      // The clip is tested before the inverse is applied, so its coordinates are those outside the
      // group's transform.
      if (group.clip && !group.clip->contains(FillRule::NonZero, local)) return FrameHit::miss();
      std::optional<Transform> inverse = click_inverse(group.transform);
      if (!inverse) return FrameHit::miss();
      FrameHit inner = frame_at(world, document, group.frame, local.transform(*inverse));
      // A hit without a target ends only the group's own search.
      return inner.jump ? inner : FrameHit::miss();
    }
    case FrameItem::Kind::Text:
      return text_at(world, *item.as_text(), pos, click);
    case FrameItem::Kind::Shape: {
      const Shape& shape = *item.as_shape();
      if (!shape_contains(shape, pos, click)) return FrameHit::miss();
      // A span that cannot be resolved still counts as a hit: the shape covers what is below it,
      // and only the jump stays empty.
      return FrameHit::found(Jump::from_span(world, shape.span));
    }
    case FrameItem::Kind::Image: {
      const ImageItem& image = *item.as_image();
      if (!is_in_rect(pos, image.size, click)) return FrameHit::miss();
      // The default item holds no span word; it counts as detached.
      Span span = image.span == 0 ? Span::detached() : Span::from_raw(image.span);
      return FrameHit::found(Jump::from_span(world, span));
    }
    // Links need no second look here: `frame_at` has tried them all before it visits any item.
    case FrameItem::Kind::Link:
    case FrameItem::Kind::Tag:
      return FrameHit::miss();
  }
  return FrameHit::miss();
}

// Two passes. Links come first, in stored order, so that text inside a link does not send the
// click to the source instead of the link's target. The items then go from last to first, because
// later ones lie on top and the topmost should answer.
FrameHit frame_at(const World& world, const PagedDocument& document, const Frame& frame, Point click) {
  std::span<const FrameEntry> items = frame.items();
  for (const auto& [pos, item] : items) {
    if (item.kind() != FrameItem::Kind::Link) continue;
    const LinkItem& link = *item.as_link();
    if (!link.dest || !is_in_rect(pos, link.size, click)) continue;
    // A location the document cannot place lets the links after it answer.
    if (std::optional<Jump> jump = link_target(document, *link.dest)) return FrameHit::found(std::move(jump));
  }
  for (auto entry = items.rbegin(); entry != items.rend(); ++entry) {
    FrameHit hit = item_at(world, document, entry->first, entry->second, click);
    if (hit.hit) return hit;
  }
  return FrameHit::miss();
}

// The span of the text leaf a cursor takes: the one before it, else the one after it.
std::optional<Span> text_span_at(const runel::Source& source, size_t cursor) {
  LinkedNode root(source.root());
  std::optional<LinkedNode> leaf = root.leaf_at(cursor, LinkedNode::Side::Before);
  // Between two leaves the cursor touches both, and a leaf before it that is not text must not
  // hide a text leaf after it.
  if (!leaf || !is_text_leaf(leaf->kind())) leaf = root.leaf_at(cursor, LinkedNode::Side::After);
  if (!leaf || !is_text_leaf(leaf->kind())) return std::nullopt;
  return leaf->span();
}

}  // namespace

// Jumps to the first byte of the span. A detached span already fails at its id, a span in an
// unreadable source at the range lookup.
std::optional<Jump> Jump::from_span(const World& world, Span span) {
  std::optional<FileId> file = span.id();
  if (!file) return std::nullopt;
  std::optional<IndexRange> range = span_byte_range(world, span);
  if (!range) return std::nullopt;
  return Jump{Jump::Source{*file, range->first}};
}

std::optional<Jump> jump_at_point(const World& world, const PagedDocument& document, const Frame& frame, Point click) {
  // Nothing lies at infinity, yet a transform would map it to 0 (its products stay finite).
  if (!click.x.is_finite() || !click.y.is_finite()) return std::nullopt;
  // A hit without a target becomes no jump here; the difference matters only during the descent.
  return frame_at(world, document, frame, click).jump;
}

// Yields at most one position for each page, since the search of a frame stops at its first match.
std::vector<PagedPosition> cursor_positions(const PagedDocument& document, const runel::Source& source, size_t cursor) {
  std::optional<Span> span = text_span_at(source, cursor);
  if (!span) return {};
  return find_span(document, *span);
}

// Same search as `cursor_positions`, but it stops at the first page with a match instead of going
// through the whole document.
std::optional<PagedPosition> first_cursor_position(const PagedDocument& document, const runel::Source& source,
                                                   size_t cursor) {
  std::optional<Span> span = text_span_at(source, cursor);
  if (!span) return std::nullopt;
  for (size_t i = 0; i < document.pages.size(); ++i) {
    if (std::optional<Point> point = locate_span_in_frame(document.pages[i].frame, *span)) {
      return PagedPosition{*NonZero<uint64_t>::make(i + 1), *point};
    }
  }
  return std::nullopt;
}

std::vector<PagedPosition> find_span(const PagedDocument& document, Span span) {
  std::vector<PagedPosition> out;
  out.reserve(4);
  for (size_t i = 0; i < document.pages.size(); ++i) {
    std::optional<Point> point = locate_span_in_frame(document.pages[i].frame, span);
    if (!point) continue;
    // Page numbers count from 1, so this is never 0.
    out.push_back(PagedPosition{*NonZero<uint64_t>::make(i + 1), *point});
  }
  return out;
}

// Searches depth first in stored order. A point found inside a group is in that group's
// coordinates and is carried out one level per return: first the transform, then the shift by
// `pos`, the reverse of what `item_at` does to a click.
std::optional<Point> locate_span_in_frame(const Frame& frame, Span span) {
  for (const auto& [pos, item] : frame.items()) {
    switch (item.kind()) {
      case FrameItem::Kind::Group: {
        const GroupItem& group = *item.as_group();
        if (std::optional<Point> found = locate_span_in_frame(group.frame, span)) {
          Point mapped = found->transform(group.transform);
          return Point(mapped.x + pos.x, mapped.y + pos.y);
        }
        break;
      }
      case FrameItem::Kind::Text: {
        const TextItem& text = *item.as_text();
        // Most runs hold no glyph of the span: find its stretch first, measure only the glyphs before it.
        auto stretch =
            std::find_if(text.spans.begin(), text.spans.end(), [&](const GlyphSpan& at) { return at.span == span; });
        // A stretch that starts past the last glyph covers none, and the check also bounds the
        // advance loop below. The `break` leaves only the switch, so the search goes on with the
        // next item.
        if (stretch == text.spans.end() || stretch->start >= text.glyphs.size()) break;
        Abs pen = pos.x;
        TextItem::Advances advance = text.advances();
        // With a stretch starting at glyph 3 after widths 5, 5 and 6, the point is `pos.x + 16` on
        // the baseline.
        for (size_t i = 0; i < stretch->start; ++i) pen += advance[i].at(text.size);
        return Point(pen, pos.y);
      }
      default:
        break;
    }
  }
  return std::nullopt;
}

// All four edges count as inside; a negative width or height can never be hit.
bool is_in_rect(Point pos, Size size, Point click) {
  return pos.x <= click.x && click.x <= pos.x + size.x && pos.y <= click.y && click.y <= pos.y + size.y;
}

// A range span carries its own byte offsets and is answered without reading a file. A node span
// holds only a number, so its source must load before the bytes can be looked up.
std::optional<IndexRange> span_byte_range(const World& world, Span span) {
  DiagSpanTarget target = DiagSpan::from(span).get();
  switch (target.kind) {
    case DiagSpanTarget::Kind::Detached:
      return std::nullopt;
    case DiagSpanTarget::Kind::Range:
      return IndexRange(target.start, target.end);
    case DiagSpanTarget::Kind::Node: {
      auto source = world.source(*target.id());
      if (source.is_err()) return std::nullopt;
      return source.value().range(target.number, target.sub_range);
    }
  }
  return std::nullopt;
}

}  // namespace runel
