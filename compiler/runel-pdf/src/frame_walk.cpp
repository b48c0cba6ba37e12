// The frame walk: each item of a frame drawn into the page's surface, groups with their transform,
// clip and tagging, and the tags that the walk meets.
#include <cmath>
#include <optional>

#include "convert.h"
#include "runel/library/visualize/curve.h"
#include "runel/timing/timing.h"
#include "tags/tree/mod.h"

namespace runel::pdf_export {

namespace {

// Image items keep their span as a word, 0 when they have none.
Span image_span(const ImageItem& image) { return image.span == 0 ? Span::detached() : Span::from_raw(image.span); }

// Draws one item at the current state, which walk_frame has already moved to the item's position.
// Groups recurse through walk_frame, so the two functions together cover the whole tree.
SourceResult<void> draw_item(FrameContext& fc, const FrameItem& item, pw::Surface& surface, ExportContext& ec) {
  switch (item.kind()) {
    case FrameItem::Kind::Group: {
      const GroupItem& group = *item.as_group();
      fc.states.push_back(fc.state());
      // The group's own transform applies first, then its position and everything around it.
      fc.state().transform = fc.state().transform.pre_concat(group.transform);
      // A clip whose path comes out empty leaves the group unclipped.
      bool clipped = false;
      if (group.clip) {
        pw::Path clip = curve_path(*group.clip);
        if (!clip.is_empty()) {
          // The walk keeps its transform in the state and not on the surface, so the clip path is
          // brought into surface coordinates here.
          surface.push_clip_path(clip.transformed(to_writer(fc.state().transform)), pw::FillRule::NonZero);
          clipped = true;
        }
      }
      // A frame placed elsewhere is tagged at its element, entered and left even on failure.
      tags::Tagging* tagging = group.parent ? ec.active_tagging() : nullptr;
      if (tagging && ec.recorder) ec.recorder->tag_events.push_back(tags::TagEvent{nullptr, &*group.parent});
      // While a page is recorded, the hook becomes a step and live_step returns an empty success,
      // so the contents below are still walked.
      SourceResult<void> walked =
          tagging ? live_step(ec, surface, KeptStep{KeptStep::Kind::EnterGroup},
                              [&] { return tags::enter_group_item(*tagging, fc.page_size, surface); })
                  : SourceResult<void>{};
      if (walked.is_ok())
        walked = walk_frame(fc, group.frame, std::nullopt, Span::detached(), Sides<Abs>(), surface, ec);
      if (tagging) {
        // An event with neither tag nor parent closes the group, pairing with the one pushed
        // before the contents.
        if (ec.recorder) ec.recorder->tag_events.push_back(tags::TagEvent{});
        SourceResult<void> left = live_step(ec, surface, KeptStep{KeptStep::Kind::LeaveGroup},
                                            [&] { return tags::leave_group_item(*tagging, surface); });
        // The first failure wins; an error from leaving is reported only if the contents
        // succeeded.
        if (walked.is_ok()) walked = std::move(left);
      }
      // The clip was pushed before the group was entered, so it is popped after the group is left,
      // keeping the two nested.
      if (clipped) surface.pop();
      fc.states.pop_back();
      return walked;
    }
    case FrameItem::Kind::Text: return handle_text(fc, item, surface, ec);
    case FrameItem::Kind::Shape: {
      const Shape& shape = *item.as_shape();
      return handle_shape(fc, shape, surface, ec, shape.span, 8);
    }
    case FrameItem::Kind::Image: {
      const ImageItem& image = *item.as_image();
      if (!image.image) return {};
      return handle_image(ec, fc, *image.image, image.size, surface, image_span(image));
    }
    case FrameItem::Kind::Link: {
      const LinkItem& link = *item.as_link();
      if (!link.dest) return {};
      // The rectangle is computed during the walk because this transform is popped before a
      // recorded step runs.
      std::array<float, 4> rect = link_rect(fc.state().transform, link.size);
      if (ec.recorder) ec.recorder->links.push_back(KeptLink{&*link.dest, rect});
      return live_step(ec, surface, KeptStep{KeptStep::Kind::Link},
                       [&] { return handle_link(ec, fc, *link.dest, rect); });
    }
    case FrameItem::Kind::Tag: {
      tags::Tagging* tagging = ec.active_tagging();
      const Tag& tag = *item.as_tag();
      // Without tagging, or inside a tiling, tags draw nothing and count as success.
      if (!tagging || !tag.flags().tagging) break;
      if (ec.recorder) ec.recorder->tag_events.push_back(tags::TagEvent{&tag, nullptr});
      if (tag.kind() == Tag::Kind::Start)
        return live_step(ec, surface, KeptStep{KeptStep::Kind::TagStart},
                         [&] { return tags::tag_start(*tagging, fc.page_size, surface); });
      return live_step(ec, surface, KeptStep{KeptStep::Kind::TagEnd},
                       [&] { return tags::tag_end(*tagging, fc.page_size, surface); });
    }
  }
  return {};
}

}  // namespace

// The writer takes x' = a x + c y + e and y' = b x + d y + f, so ky comes before kx.
pw::Transform to_writer(const Transform& t) {
  return {static_cast<float>(t.sx.get()), static_cast<float>(t.ky.get()), static_cast<float>(t.kx.get()),
          static_cast<float>(t.sy.get()), to_pt(t.tx),                     to_pt(t.ty)};
}

// Adding opposite infinities gives NaN, which would otherwise spread into the background's size.
double sum_or_zero(double a, double b) {
  double sum = a + b;
  return std::isnan(sum) ? 0.0 : sum;
}

// Needs at least one state on the stack, and leaves the stack at its entry depth on success and
// failure alike.
SourceResult<void> walk_frame(FrameContext& fc, const Frame& frame, const std::optional<Paint>& fill, Span fill_span,
                              const Sides<Abs>& extra, pw::Surface& surface, ExportContext& ec) {
  TimingScope scope("handle page");
  size_t depth = fc.states.size();
  auto restore = [&] { fc.states.resize(depth); };
  fc.states.push_back(fc.state());
  // Only a hard frame becomes the container; contents of other frames keep the enclosing one. This
  // is set before the shift by `extra`, so the container's origin is the outer corner.
  if (frame.kind() == FrameKind::Hard) {
    fc.state().container_transform = fc.state().transform;
    fc.state().container_size = frame.size();
  }
  if (fill) {
    // The fill covers the frame plus its extra sides: a width of 100 with 3 left and 3 right gives
    // 106.
    Size size(Abs::raw(sum_or_zero(frame.width().to_raw(), sum_or_zero(extra.left.to_raw(), extra.right.to_raw()))),
              Abs::raw(sum_or_zero(frame.height().to_raw(), sum_or_zero(extra.top.to_raw(), extra.bottom.to_raw()))));
    Shape background{Geometry::rect(size), fill, FillRule::NonZero, std::nullopt, fill_span};
    if (auto r = handle_shape(fc, background, surface, ec, fill_span, 10); r.is_err()) {
      restore();
      return r;
    }
  }
  fc.states.push_back(fc.state());
  // Contents start inside the extra sides: with 3 on the left, an item at x = 10 lands at 13.
  // Groups pass zero sides, so nothing moves.
  fc.state().transform = fc.state().transform.pre_concat(Transform::translate(extra.left, extra.top));

  for (const auto& [pos, item] : frame.items()) {
    fc.states.push_back(fc.state());
    fc.state().transform = fc.state().transform.pre_concat(Transform::translate(pos.x, pos.y));
    SourceResult<void> result = draw_item(fc, item, surface, ec);
    if (result.is_err()) {
      // The failed item's state is still on the stack here; resizing to the saved depth drops it
      // with the frame's own two.
      restore();
      return result;
    }
    fc.states.pop_back();
  }
  restore();
  return {};
}

}  // namespace runel::pdf_export
