// The list layouts: markers measured into one column, then the items stacked, each a marker beside
// its body. Item locators come from one split locator for all contents, keyed by their spans.
#include "runel/layout/lists.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "first_height.h"
#include "layout_memo.h"
#include "runel/layout/flow.h"
#include "runel/layout/measure.h"
#include "runel/layout/stack.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_elem.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// Hashes the span's raw number into the 128-bit key that `next_inner` takes. Equal spans give
// equal keys, so a key follows the source position and not the item's index.
u128 span_key(Span span) {
  StableHasher h;
  h.write_u64(span.raw());
  return h.finish128();
}

}  // namespace

// Draws both locators of an item before moving to the next, from the caller's own `locator`. The
// results run parallel to `items`, and `layout_items` uses them both to measure and to place.
std::vector<std::pair<Locator, Locator>> list_item_locators(SplitLocator& locator,
                                                            std::span<const std::pair<Content, Content>> items) {
  std::vector<std::pair<Locator, Locator>> out;
  out.reserve(items.size());
  for (const auto& [first, second] : items) {
    Locator a = locator.next_inner(span_key(first.span()));
    Locator b = locator.next_inner(span_key(second.span()));
    out.emplace_back(a, b);
  }
  return out;
}

namespace {

using Item = std::pair<Content, Content>;

// What the items of one list share. `items_config` fills in what the styles decide, and
// `layout_items` adds the two widths once it has measured.
struct ItemsConfig {
  // Empty when the bodies take whatever the region leaves beside the marker column. Set when the
  // list shrinks to its widest body.
  std::optional<Abs> body_width;
  Span span;
  Length spacing;
  Abs indent;
  Abs body_indent;
  // Width of the marker column, not known until `layout_items` has measured the markers.
  Abs marker_width;
  bool baseline_aligned = true;
  bool right_to_left = false;
};

// A length that must be a size: NaN and negative amounts count as zero.
Abs size_of(Abs value) { return std::isnan(value.to_raw()) ? Abs::zero() : std::max(value, Abs::zero()); }

// A custom spacing wins. Otherwise tight lists sit as close as lines of a paragraph, and wide ones
// as far apart as paragraphs.
Length item_spacing(const Smart<Length>& spacing, bool tight, StyleChain styles) {
  if (spacing.is_custom()) return spacing.custom_value();
  return tight ? ParElem::get_leading(styles) : ParElem::get_spacing(styles);
}

// The indents are resolved and clamped here because they enter width sums directly. The spacing
// stays an unresolved `Length`, which `layout_items` passes on to the stack.
ItemsConfig items_config(Span span, const Smart<Length>& spacing, bool tight, Length indent, Length body_indent,
                         Alignment marker_align, StyleChain styles) {
  ItemsConfig config;
  config.span = span;
  config.spacing = item_spacing(spacing, tight, styles);
  config.indent = size_of(indent.resolve(styles));
  config.body_indent = size_of(body_indent.resolve(styles));
  // Giving the marker a vertical alignment turns baseline alignment off, as the two would place it
  // differently.
  config.baseline_aligned = !marker_align.y().has_value();
  config.right_to_left = TextElem::resolved_dir(styles) == Dir::RTL;
  return config;
}

Content aligned(Content body, Alignment alignment) {
  AlignElem align;
  align.alignment = alignment;
  align.body = std::move(body);
  return pack(std::move(align));
}

// Whether the frame draws nothing but introspection tags.
bool only_tags(const Frame& frame) {
  // Looks into groups at any depth. An empty frame, or a group holding nothing, also counts as
  // only tags.
  for (const FrameEntry& entry : frame.items()) {
    if (const GroupItem* group = entry.second.as_group()) {
      if (!only_tags(group->frame)) return false;
    } else if (entry.second.kind() != FrameItem::Kind::Tag) {
      return false;
    }
  }
  return true;
}

// The frame's baseline, else that of its first line: flow frames keep none of their own, so the
// first text found, depth first, stands for it.
std::optional<Abs> first_baseline(const Frame& frame) {
  if (frame.baseline()) return frame.baseline();
  for (const FrameEntry& entry : frame.items()) {
    // A text item's position lies on its baseline, so its y is the answer as it stands.
    if (entry.second.kind() == FrameItem::Kind::Text) return entry.first.y;
    if (const GroupItem* group = entry.second.as_group()) {
      // Under a transform the inner baseline no longer lies at a plain vertical offset, so such
      // groups are passed over. Otherwise offsets add up: text at y 8 in a group at y 10 gives 18.
      if (!group->transform.is_identity()) continue;
      if (std::optional<Abs> inner = first_baseline(group->frame)) return entry.first.y + *inner;
    }
  }
  return std::nullopt;
}

// How far the body's baseline lies below the marker's, when both have one.
std::optional<Abs> baseline_gap(const Frame& marker, const Frame& body) {
  std::optional<Abs> a = first_baseline(marker);
  std::optional<Abs> b = first_baseline(body);
  if (!a || !b) return std::nullopt;
  // Positive when the body's baseline is the lower one: marker at 8 and body at 12 give 4.
  return *b - *a;
}

// The body frame that the marker goes with: the second when the body left its first region for
// the next one and only tags stayed behind.
size_t marker_frame(const std::vector<Frame>& frames) {
  // With real content in the first frame, or no second frame to go to, the marker stays at index
  // 0.
  if (frames.size() < 2 || !only_tags(frames[0])) return 0;
  // When the later frames hold nothing but tags either, the body is empty rather than moved, and
  // the marker stays in the first region.
  bool moved = std::any_of(frames.begin() + 1, frames.end(), [](const Frame& f) { return !only_tags(f); });
  return moved ? 1 : 0;
}

// `measured` is the marker as the column measured it, used again when it fills the column.
SourceResult<Fragment> layout_item(const Item& item, const ItemsConfig& config, Engine& engine,
                                   const Locator& marker_locator, const Locator& body_locator, StyleChain styles,
                                   Regions regions, const Frame* measured) {
  TimingScope timing("layout_item", config.span.raw());
  const auto& [marker, body] = item;
  // Distance from the item's edge to its body: indent 5, marker column 10 and body indent 5 give
  // 20.
  Abs offset = config.indent + config.marker_width + config.body_indent;

  Regions pod = regions;
  // Expanding to the shared width gives the bodies one width, so that in a right-to-left list
  // their markers line up too.
  if (config.body_width) {
    pod.size.x = *config.body_width;
    pod.expand.x = true;
  } else {
    pod.size.x = size_of(regions.size.x - offset);
  }

  Frame marker_frame_;
  // The markers were measured without expansion. One that fills the column exactly has no room to
  // be aligned in, so its frame can be reused; a narrower one must be laid out again at the
  // column's width.
  if (measured && measured->width() == config.marker_width) {
    marker_frame_ = *measured;
  } else {
    // Expanding in width only lets the horizontal alignment act, while the height stays the
    // marker's own.
    SingleRegion marker_region{Size(config.marker_width, regions.full), Axes<bool>(true, false)};
    marker_frame_ = RUNEL_TRY(flow::layout_frame(engine, marker, marker_locator, styles, marker_region));
  }
  // The body goes first because its frames decide both which region the marker joins and how far
  // either must shift.
  Fitted fitted = RUNEL_TRY(flow::layout_fragment_fitted(engine, body, body_locator, styles, pod, 1, Rel<Abs>()));
  // From which first height on the body, and so the item, is laid out alike.
  Abs least = fitted.least;
  std::vector<Frame> frames = std::move(fitted.fragment).into_frames();
  size_t first = marker_frame(frames);

  Abs marker_shift = Abs::zero();
  Abs body_shift = Abs::zero();
  // A vertical alignment needs the final height to work in. The marker is laid out again in a
  // region as tall as the body frame beside it, or as the marker itself when that is taller.
  if (!config.baseline_aligned) {
    Abs height = std::max(frames[first].height(), marker_frame_.height());
    SingleRegion region{Size(config.marker_width, height), Axes<bool>(true, true)};
    marker_frame_ = RUNEL_TRY(flow::layout_frame(engine, marker, marker_locator, styles, region));
  } else if (std::optional<Abs> dy = baseline_gap(marker_frame_, frames[first])) {
    // The body's first line is lower, so the marker moves down to it and the body can stay as laid
    // out.
    if (*dy >= Abs::zero()) {
      marker_shift = *dy;
    } else {
      // The marker's baseline is lower, so the body moves down and has less room in its first
      // region. With the marker at 12 and the body at 8 the shift is 4, and a first height of 100
      // becomes 96 for the second layout.
      body_shift = -*dy;
      Regions shifted = pod;
      shifted.size.y = size_of(pod.size.y - body_shift);
      Fitted again = RUNEL_TRY(flow::layout_fragment_fitted(engine, body, body_locator, styles, shifted, 1, Rel<Abs>()));
      // The second layout's bound counts from the shortened height, so the shift is added back: 30
      // with a shift of 4 means 34 for the item. The larger bound is kept, since the first layout
      // chose the shift.
      least.set_max(again.least + body_shift);
      frames = std::move(again.fragment).into_frames();
      // The shorter first region may have pushed the body into the next one, so the marker's frame
      // is looked up again.
      first = marker_frame(frames);
    }
  }

  std::vector<Frame> out;
  out.reserve(frames.size());
  for (size_t i = 0; i < frames.size(); i++) {
    Frame& frame = frames[i];
    // Only the frame that holds the marker grows to the marker's height.
    Abs height = frame.height() + body_shift;
    if (i == first) height = std::max(height, marker_frame_.height() + marker_shift);
    Frame output = Frame::soft(Size(frame.width() + offset, height));
    // Right-to-left items are mirrored. With body width 80, indent 5, column 10 and body indent 5
    // the item is 100 wide; the marker sits at 85 and the body at 0, instead of 5 and 20.
    Abs body_x = config.right_to_left ? Abs::zero() : offset;
    Abs marker_x = config.right_to_left ? output.width() - (config.indent + config.marker_width) : config.indent;
    // The marker first: readers and tagged output meet it before the body.
    if (i == first) output.push_frame(Point(marker_x, marker_shift), marker_frame_);
    output.push_frame(Point(body_x, body_shift), std::move(frame));
    out.push_back(std::move(output));
  }
  // An item split over several frames reports no bound, because where it splits depends on the
  // first height.
  if (out.size() == 1 && least.is_finite()) LeastReport::report(least);
  return Fragment(std::move(out));
}

// Borrowed pointers to locals of `layout_items`, valid only while its call of `layout_item_stack`
// runs. `items`, `locators` and `markers` are parallel and share one index.
struct StackedItems {
  const std::vector<Item>* items;
  const std::vector<std::pair<Locator, Locator>>* locators;
  const ItemsConfig* config;
  const std::vector<Frame>* markers;
};

// Adapts `layout_item` to the stack's callback. The locator passed in is ignored: the item keeps
// the ones its marker and body were measured with, so both layouts work under the same identity.
SourceResult<Fragment> stacked_item(const void* context, size_t index, Engine& engine, Locator, StyleChain styles,
                                    Regions regions) {
  const StackedItems& stacked = *static_cast<const StackedItems*>(context);
  const auto& [marker_locator, body_locator] = (*stacked.locators)[index];
  return layout_item((*stacked.items)[index], *stacked.config, engine, marker_locator, body_locator, styles, regions,
                     &(*stacked.markers)[index]);
}

// The markers' or the bodies' frames in an unbounded region `width` wide.
SourceResult<std::vector<Frame>> measure(const std::vector<Item>& items, bool markers,
                                         const std::vector<std::pair<Locator, Locator>>& locators, Engine& engine,
                                         StyleChain styles, Abs width) {
  // Without expansion a frame shrinks to its content, which is the width wanted here. The infinite
  // height keeps the content from having to break.
  SingleRegion region{Size(width, Abs::inf()), Axes<bool>(false, false)};
  std::vector<Frame> out;
  out.reserve(items.size());
  for (size_t i = 0; i < items.size(); i++) {
    const Content& content = markers ? items[i].first : items[i].second;
    const Locator& locator = markers ? locators[i].first : locators[i].second;
    out.push_back(RUNEL_TRY(flow::layout_frame(engine, content, locator, styles, region)));
  }
  return out;
}

// No frames give a width of zero.
Abs widest(const std::vector<Frame>& frames) {
  Abs out = Abs::zero();
  for (const Frame& frame : frames) out = std::max(out, frame.width());
  return out;
}

// The order matters: the markers fix the column, the column limits the bodies, and `config` must
// be complete before the stack starts reading it. An error in measuring ends the layout before
// anything is stacked.
SourceResult<Fragment> layout_items(ItemsConfig config, const std::vector<Item>& items, Engine& engine,
                                    const Locator& locator, StyleChain styles, Regions regions) {
  TimingScope timing("layout_items", config.span.raw());
  SplitLocator split = locator.split();
  std::vector<std::pair<Locator, Locator>> locators = list_item_locators(split, items);

  // Room for a marker and its body together: a region of 100 with both indents at 5 leaves 90.
  Abs available = size_of(regions.size.x - config.indent - config.body_indent);
  std::vector<Frame> markers = RUNEL_TRY(measure(items, true, locators, engine, styles, available));
  // The widest marker sets the column for the whole list, so bodies start at one x, and the cap
  // keeps it inside the region.
  config.marker_width = std::min(widest(markers), available);
  // A list that need not fill its width shrinks to its widest body. With 90 available, a column of
  // 10 and bodies of 40 and 60, `body_width` becomes 60; a body of 95 would be held to 80. Filling
  // lists skip this extra measuring pass.
  if (!regions.size.x.is_finite() || !regions.expand.x) {
    std::vector<Frame> bodies = RUNEL_TRY(measure(items, false, locators, engine, styles, available));
    config.body_width = std::min(widest(bodies), size_of(available - config.marker_width));
  }

  StackedItems stacked{&items, &locators, &config, &markers};
  // Taken from the same split as the item locators, after them, and keyed by the list's own span.
  Locator stack_locator = split.next_inner(span_key(config.span));
  return layout_item_stack(items.size(), StackItemLayout{stacked_item, &stacked}, config.span,
                           Spacing(Rel<Length>(config.spacing)), Dir::TTB, engine, stack_locator, styles, regions);
}

// Text in wide lists always becomes paragraphs.
Content item_body(const Content& body, bool tight, Style style) {
  Content out = tight ? body : body + ParbreakElem::shared();
  // The style wraps the body alone, so nested lists see it while the marker keeps the outer
  // styles.
  return std::move(out).styled_with_property(std::move(style));
}

}  // namespace

// The marker is resolved once, at the depth the list itself stands at, and copied for the items.
// The layout proper is shared with `layout_enum` through `layout_items`.
SourceResult<Fragment> layout_list(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                   Regions regions) {
  TimingScope timing("layout_list", content.span().raw());
  const ListElem& elem = unpack<ListElem>(content);
  bool tight = elem.tight_with(styles);
  Alignment marker_align = elem.marker_align_with(styles);
  ItemsConfig config = items_config(content.span(), elem.spacing_with(styles), tight, elem.indent_with(styles),
                                    elem.body_indent_with(styles), marker_align, styles);
  uint64_t depth = ListElem::get_depth(styles);
  Content marker = RUNEL_TRY(elem.marker_with(styles).resolve(engine, styles, depth));
  marker = aligned(std::move(marker), marker_align);

  std::vector<Item> items;
  items.reserve(elem.children.size());
  for (const Packed<ListItem>& child : elem.children) {
    Content body = item_body(child.get().body, tight, ListElem::set_depth(Depth{1}));
    // Each copy of the marker takes its item's span: identical markers would share one memo key,
    // and telling their layouts apart by locator alone costs time in the number of items.
    Content label = Content(marker).spanned(child.content().span());
    items.emplace_back(PdfMarkerTag::ListItemLabel(std::move(label)), PdfMarkerTag::ListItemBody(std::move(body)));
  }
  return layout_items(std::move(config), items, engine, locator, styles, regions);
}

// Differs from `layout_list` in making a label per item from a running `number`, so the items must
// be visited in order.
SourceResult<Fragment> layout_enum(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                   Regions regions) {
  TimingScope timing("layout_enum", content.span().raw());
  const EnumElem& elem = unpack<EnumElem>(content);
  Span span = content.span();
  bool tight = elem.tight_with(styles);
  bool reversed = elem.reversed_with(styles);
  bool full = elem.full_with(styles);
  Numbering numbering = elem.numbering_with(styles);
  Alignment number_align = elem.number_align_with(styles);
  ItemsConfig config = items_config(span, elem.spacing_with(styles), tight, elem.indent_with(styles),
                                    elem.body_indent_with(styles), number_align, styles);
  Smart<uint64_t> start = elem.start_with(styles);
  // Without a custom start, three items count 1, 2, 3, or 3, 2, 1 when reversed.
  uint64_t number = start.is_custom() ? start.custom_value() : reversed ? elem.children.size() : 1;
  EnumParents parents = EnumElem::get_parents(styles);
  Context context(content.header().location, styles);

  std::vector<Item> items;
  items.reserve(elem.children.size());
  for (const Packed<EnumItem>& child : elem.children) {
    const EnumItem& item = child.get();
    // An explicit number also resets the count for what follows: an item set to 5 after item 1
    // makes the next one 6.
    if (item.number && item.number->is_custom()) number = item.number->custom_value();
    Content label;
    if (full) {
      // Works on a copy, so that one item's number does not pile up in the next item's label.
      // Parents holding 2 and an item numbered 3 give the label both.
      EnumParents all = parents;
      all.push(number);
      label = display(RUNEL_TRY(numbering.apply(engine, context, span, all.numbers())));
    } else if (const NumberingPattern* pattern = numbering.as_pattern()) {
      // Only the item's own number is shown, but the pattern is told how many parents there are,
      // so that it can pick the part for this level.
      label = TextElem::packed(pattern->apply_kth(engine, span, parents.size(), number));
    } else {
      // A numbering that is not a pattern gets the item's number alone, and its failure ends the
      // layout.
      uint64_t single[] = {number};
      label = display(RUNEL_TRY(numbering.apply(engine, context, span, single)));
    }
    label = aligned(std::move(label), number_align)
                .styled_with_property(TextElem::set_overhang(false))
                .spanned(child.content().span());
    uint64_t own[] = {number};
    // Nested enums read this number back through `get_parents`.
    Content body = item_body(item.body, tight, EnumElem::set_parents(EnumParents(own)));
    items.emplace_back(PdfMarkerTag::ListItemLabel(std::move(label)), PdfMarkerTag::ListItemBody(std::move(body)));
    if (reversed) {
      // The count stops at zero, and below at the largest value, instead of wrapping round.
      number = number == 0 ? 0 : number - 1;
    } else if (number < std::numeric_limits<uint64_t>::max()) {
      number = number + 1;
    }
  }
  return layout_items(std::move(config), items, engine, locator, styles, regions);
}

}  // namespace runel
