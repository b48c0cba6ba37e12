// Link items into link annotations: their targets, their rectangles in page space, and handing them
// to the page once it is drawn.
#include <algorithm>
#include <cmath>
#include <utility>

#include "convert.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/model/link_resolve.h"
#include "tags/groups.h"

namespace runel::pdf_export {

// The map is keyed by zero-based page index while positions count from 1, so page 3 is looked up
// as 2. A page that is not in the map gives no destination.
std::optional<pw::Xyz> position_to_xyz(const std::unordered_map<size_t, size_t>& page_map,
                                       const PagedPosition& position) {
  auto mapped = page_map.find(position.page.get() - 1);
  if (mapped == page_map.end()) return std::nullopt;
  // The target sits 1270 raw units above the position, which is 10 after the division by 127
  // below. A raw y of 2540 gives 10; one of 635 would be negative and becomes 0, as does NaN.
  double y = position.point.y.to_raw() - 1270.0;
  if (std::isnan(y) || y < 0) y = 0;
  return pw::Xyz{static_cast<uint32_t>(mapped->second), to_pt(position.point.x), static_cast<float>(y / 127.0)};
}

// A location the introspector cannot place falls back to the origin of page 1. That still gives no
// destination in position_to_xyz when the page map lacks index 0.
PagedPosition position_or_first_page(const ExportContext& ec, Location location) {
  if (auto found = ec.document.introspector->position(location)) return std::get<PagedPosition>(*found);
  return PagedPosition{*NonZero<uint64_t>::make(1), Point()};
}

namespace {

std::optional<pw::LinkTarget> xyz_target(std::optional<pw::Xyz> at) {
  if (!at) return std::nullopt;
  return pw::LinkTarget::to_xyz(*at);
}

}  // namespace

std::optional<pw::LinkTarget> link_target(const ExportContext& ec, const Destination& dest) {
  switch (dest.kind()) {
    case Destination::Kind::Url:
      return pw::LinkTarget::to_uri(std::string(std::get<SharedString>(dest.value).view()));
    case Destination::Kind::Position:
      return xyz_target(position_to_xyz(ec.page_map, std::get<PagedPosition>(dest.value)));
    case Destination::Kind::Location: {
      Location location = std::get<Location>(dest.value);
      // A location in another document of the output is a relative URI; one in this document
      // stays a destination here.
      if (ec.late_links)
        if (std::optional<ResolvedLink> resolved = ec.late_links->resolve(location);
            resolved && !resolved->is_same_document()) {
          MessageResult<SharedString> uri = std::move(*resolved).into_relative_uri();
          // A failed URI is not reported: control falls through, and the location is looked up as
          // a destination of this document.
          if (uri.is_ok()) return pw::LinkTarget::to_uri(std::string(uri->view()));
        }
      // A named destination wins over plain coordinates, which are worked out only when the
      // location has no name.
      if (auto named = ec.destinations.find(location); named != ec.destinations.end())
        return pw::LinkTarget::to_named(named->second);
      return xyz_target(position_to_xyz(ec.page_map, position_or_first_page(ec, location)));
    }
  }
  return std::nullopt;
}

namespace {


constexpr std::string_view kArtifactLinkError = "PDF/UA-1 error: PDF artifacts may not contain links";
constexpr std::string_view kLinkKinds = "references, citations, and footnotes are also considered links in PDF";

}  // namespace

// The result is the axis-aligned box around all four transformed corners, since a rotation or a
// flip can make any of them the outermost. Mirroring a width of 50 in x puts corners at 0 and -50,
// so left is -50 and right is 0. A NaN width or height counts as zero.
std::array<float, 4> link_rect(const Transform& t, Size size) {
  auto or_zero = [](double v) { return std::isnan(v) ? 0.0 : v; };
  double w = or_zero(size.x.to_raw()), h = or_zero(size.y.to_raw());
  float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}}) {
    Point p = Point(Abs::raw(x), Abs::raw(y)).transform(t);
    float px = to_pt(p.x), py = to_pt(p.y);
    left = std::min(left, px), right = std::max(right, px);
    top = std::min(top, py), bottom = std::max(bottom, py);
  }
  return {left, top, right, bottom};
}

SourceResult<void> handle_link(ExportContext& ec, FrameContext& fc, const Destination& dest,
                               const std::array<float, 4>& rect, LinkTrace* trace) {
  std::optional<pw::LinkTarget> target = link_target(ec, dest);
  // Reset before the first return, so a link without a target leaves a trace whose target flag is
  // false. replay_links compares that flag with what it resolves.
  if (trace) *trace = LinkTrace{};
  if (!target) return {};
  if (trace) trace->target = true;

  bool ua = ec.options.configuration.ua();

  if (ec.tagging && ec.in_tiling && ua) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(Span::detached(), kArtifactLinkError)
                               .and_hint_str("a link was used within a tiling")
                               .and_hint_str(kLinkKinds)});
  }
  tags::Tagging* tagging = ec.active_tagging();
  if (!tagging) {
    // Links without tagging share one key, so annotation_order keeps them in drawing order among
    // themselves. Having no placeholder, they go through add_link.
    fc.links.push_back(PendingLinkAnnotation{
        kUntaggedLinks, rect, {}, std::nullopt, std::move(*target), std::nullopt, Span::detached()});
    return {};
  }

  // The link's structure element: the layout puts a link marker around every link.
  std::vector<tags::Group>& groups = tagging->groups.list;
  uint32_t group = tagging->current();
  // The current group may be nested inside the link, so the walk climbs the parents to the nearest
  // link group. Running out of parents is an internal error.
  while (group != tags::kNone && group < groups.size() && groups[group].kind != tags::GroupKind::Link)
    group = groups[group].parent;
  if (group == tags::kNone || group >= groups.size())
    return Err(tags::internal("expected link ancestor in logical tree"));
  const tags::Group& link = groups[group];
  std::optional<std::string> alt;
  if (link.elem && link.elem->is<LinkMarker>())
    if (const auto& text = unpack<LinkMarker>(*link.elem).alt) alt = std::string(text->view());

  bool artifact = tagging->tag_contexts.back().artifact.has_value();
  // The alt text is copied here because the annotation below takes it by move.
  if (trace) *trace = LinkTrace{group, true, !artifact, alt, link.span};
  if (artifact) {
    if (ua) {
      return Err(Diagnostics{CompilerDiagnostic::error_at_str(link.span, kArtifactLinkError).and_hint_str(kLinkKinds)});
    }
    // An artifact link still becomes an annotation, but without a placeholder or a child in the
    // group, so the structure tree does not refer to it.
    fc.links.push_back(
        PendingLinkAnnotation{group, rect, {}, std::move(alt), std::move(*target), std::nullopt, link.span});
    return {};
  }
  // PDF/UA-1 wants one annotation per link and page, each piece a quadrilateral of it.
  if (ua) {
    // The stored index is the one the push_back below will fill, so nothing may be added to the
    // list in between. If a link's first piece lands at index 3, its next piece on the page finds
    // 3 and only adds its rectangle there, reserving no second placeholder.
    auto [joined, fresh] = fc.joined_links.try_emplace(group, fc.links.size());
    if (!fresh) {
      fc.links[joined->second].more.push_back(rect);
      return {};
    }
  }
  // The annotation's id is known only once it is written to the page, so the tree refers to a
  // placeholder that emit_link_annotations fills in.
  uint32_t placeholder = tags::reserve_placeholder(*tagging);
  Span span = link.span;
  fc.links.push_back(PendingLinkAnnotation{group, rect, {}, std::move(alt), std::move(*target), placeholder, span});
  groups[group].children.emplace_back(tags::AnnotationRef{placeholder});
  return {};
}

namespace {

// The order the page takes its annotations in: by group, the groups in the order they first
// came, each group's in the order drawn. Empty when that is the order drawn, as it nearly always
// is: groups are numbered in the order they open, and a link's pieces come one after the other.
template <class KeyOf>
std::vector<uint32_t> annotation_order(size_t count, KeyOf key_of) {
  bool rising = true;
  for (size_t i = 1; i < count && rising; ++i) rising = key_of(i - 1) <= key_of(i);
  if (rising) return {};
  // Each annotation's group and place, by group: a group's first place is its rank.
  std::vector<std::pair<uint32_t, uint32_t>> by_group(count);
  for (size_t i = 0; i < count; ++i) by_group[i] = {key_of(i), static_cast<uint32_t>(i)};
  // Sorting the pairs puts each group's earliest place first. Keys 5, 2, 5 become (2,1), (5,0),
  // (5,2), then ranked as (1,1), (0,0), (0,2), and the second sort gives the order 0, 2, 1.
  std::sort(by_group.begin(), by_group.end());
  std::vector<std::pair<uint32_t, uint32_t>> ranked(count);
  for (size_t i = 0, first = 0; i < by_group.size(); ++i) {
    if (i == 0 || by_group[i].first != by_group[i - 1].first) first = by_group[i].second;
    ranked[i] = {static_cast<uint32_t>(first), by_group[i].second};
  }
  std::sort(ranked.begin(), ranked.end());
  std::vector<uint32_t> order(count);
  bool same = true;
  for (size_t i = 0; i < ranked.size(); ++i) {
    order[i] = ranked[i].second;
    same = same && order[i] == i;
  }
  // Falling keys can still be in first-come order: keys 5, 2 give 0, 1. Callers read an empty
  // order as the order drawn.
  if (same) order.clear();
  return order;
}

}  // namespace

// Rebuilds the annotations of a kept page from its links and their traces, without walking any
// groups. Links and traces are matched by index, so their counts must agree.
SourceResult<void> replay_links(const ExportContext& ec, FrameContext& fc, std::span<const KeptLink> links,
                                std::span<const LinkTrace> traces, std::span<std::optional<pw::LinkTarget>> targets) {
  if (traces.size() != links.size()) return Err(tags::internal("kept tag trace of another page"));
  // Targets resolved beforehand are used only when there is one slot per link, and they are moved
  // out of the caller's span. Otherwise each is resolved again.
  const bool known = targets.size() == links.size();
  std::vector<pw::LinkAnnotation> ready;
  ready.reserve(links.size());
  // The traces of the links that have a target, in the order drawn.
  std::vector<uint32_t> drawn;
  drawn.reserve(links.size());
  for (size_t k = 0; k < links.size(); ++k) {
    std::optional<pw::LinkTarget> target = known ? std::move(targets[k]) : link_target(ec, *links[k].dest);
    if (target.has_value() != traces[k].target) return Err(tags::internal("kept link changed its target"));
    if (!target) continue;
    // Placeholders are the tree's, which is not built: tagged or not, the page takes the annotation.
    pw::LinkAnnotation& link = ready.emplace_back();
    link.rect = links[k].rect;
    link.target = std::move(*target);
    link.alt = traces[k].alt;
    if (!traces[k].span.is_detached()) link.location = traces[k].span.raw();
    // Links without a target leave gaps, so this maps places in the ready list back to traces. If
    // link 1 of 0, 1, 2 has none, the list holds 0, 2 and the second annotation takes its key from
    // trace 2.
    drawn.push_back(static_cast<uint32_t>(k));
  }
  const std::vector<uint32_t> order =
      annotation_order(drawn.size(), [&](size_t i) { return traces[drawn[i]].key; });
  std::vector<pw::LinkAnnotation>& into = fc.ready_links;
  // The whole list can be handed over only when nothing is queued yet and no reordering is needed;
  // otherwise the annotations are appended one by one.
  if (order.empty() && into.empty()) {
    into = std::move(ready);
    return {};
  }
  into.reserve(into.size() + ready.size());
  for (size_t i = 0; i < ready.size(); ++i) into.push_back(std::move(ready[order.empty() ? i : order[i]]));
  return {};
}

SourceResult<void> emit_link_annotations(FrameContext& fc, pw::Document& document, size_t page,
                                         tags::Tagging* tagging) {
  // Replayed annotations go to the page ahead of the pending ones, and the exchange leaves their
  // list empty.
  if (!fc.ready_links.empty()) document.add_links(page, std::exchange(fc.ready_links, {}));
  std::vector<PendingLinkAnnotation> links = std::move(fc.links);
  fc.links.clear();
  // The map holds indices into the list just emptied, so both must be cleared together.
  fc.joined_links.clear();
  const std::vector<uint32_t> order = annotation_order(links.size(), [&](size_t i) { return links[i].key; });
  for (size_t i = 0; i < links.size(); ++i) {
    PendingLinkAnnotation& pending = links[order.empty() ? i : order[i]];
    pw::LinkAnnotation link;
    link.rect = pending.rect;
    // Quadrilaterals are written only for a link of several pieces, and then the first rectangle
    // needs one as well.
    if (!pending.more.empty()) {
      auto quad = [&](const std::array<float, 4>& r) {
        // Rectangles are left, top, right, bottom, so the corners run bottom left, bottom right,
        // top right, top left.
        link.quads.push_back({r[0], r[3], r[2], r[3], r[2], r[1], r[0], r[1]});
      };
      quad(pending.rect);
      for (const std::array<float, 4>& r : pending.more) quad(r);
    }
    link.target = std::move(pending.target);
    link.alt = std::move(pending.alt);
    if (!pending.span.is_detached()) link.location = pending.span.raw();
    if (!pending.placeholder) {
      document.add_link(page, std::move(link));
      continue;
    }
    pw::AnnotationId id = document.add_tagged_link(page, std::move(link));
    // Filling comes after adding, because the id is what add_tagged_link returns. A failure here
    // ends the loop with the remaining links unwritten.
    if (tagging) RUNEL_TRY(tags::fill_placeholder(*tagging, *pending.placeholder, id));
  }
  return {};
}

}  // namespace runel::pdf_export
