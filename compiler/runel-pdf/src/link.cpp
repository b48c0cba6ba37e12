// Link items into link annotations: their targets, their rectangles in page space, and handing them
// to the page once it is drawn.
#include <algorithm>
#include <cmath>

#include "convert.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/model/link_resolve.h"
#include "tags/groups.h"

namespace runel::pdf_export {

std::optional<pw::Xyz> position_to_xyz(const std::unordered_map<size_t, size_t>& page_map,
                                       const PagedPosition& position) {
  auto mapped = page_map.find(position.page.get() - 1);
  if (mapped == page_map.end()) return std::nullopt;
  double y = position.point.y.to_raw() - 1270.0;
  if (std::isnan(y) || y < 0) y = 0;
  return pw::Xyz{static_cast<uint32_t>(mapped->second), to_pt(position.point.x), static_cast<float>(y / 127.0)};
}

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
          if (uri.is_ok()) return pw::LinkTarget::to_uri(std::string(uri->view()));
        }
      if (auto named = ec.destinations.find(location); named != ec.destinations.end())
        return pw::LinkTarget::to_named(named->second);
      return xyz_target(position_to_xyz(ec.page_map, position_or_first_page(ec, location)));
    }
  }
  return std::nullopt;
}

namespace {

double or_zero(double v) { return std::isnan(v) ? 0.0 : v; }

constexpr std::string_view kArtifactLinkError = "PDF/UA-1 error: PDF artifacts may not contain links";
constexpr std::string_view kLinkKinds = "references, citations, and footnotes are also considered links in PDF";

// The list under the key, appended when the key is new.
std::vector<PendingLinkAnnotation>& annotations_of(FrameContext& fc, uint32_t key) {
  auto [it, fresh] = fc.link_keys.try_emplace(key, fc.links.size());
  if (fresh) fc.links.emplace_back(key, std::vector<PendingLinkAnnotation>{});
  return fc.links[it->second].second;
}

// The box's bounding rectangle under the current transform, so a rotated link still covers it.
std::array<float, 4> link_rect(const FrameContext& fc, Size size) {
  const Transform& t = fc.states.back().transform;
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

}  // namespace

SourceResult<void> handle_link(ExportContext& ec, FrameContext& fc, const Destination& dest, Size size,
                               LinkTrace* trace) {
  std::optional<pw::LinkTarget> target = link_target(ec, dest);
  if (trace) *trace = LinkTrace{};
  if (!target) return {};
  if (trace) trace->target = true;

  std::array<float, 4> rect = link_rect(fc, size);
  bool ua = ec.options.configuration.ua();

  if (ec.tagging && ec.in_tiling && ua) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(Span::detached(), kArtifactLinkError)
                               .and_hint_str("a link was used within a tiling")
                               .and_hint_str(kLinkKinds)});
  }
  tags::Tagging* tagging = ec.active_tagging();
  if (!tagging) {
    annotations_of(fc, kUntaggedLinks)
        .push_back(PendingLinkAnnotation{{rect}, std::nullopt, std::move(*target), std::nullopt, Span::detached()});
    return {};
  }

  // The link's structure element: the layout puts a link marker around every link.
  std::vector<tags::Group>& groups = tagging->groups.list;
  uint32_t group = tagging->current();
  while (group != tags::kNone && group < groups.size() && groups[group].kind != tags::GroupKind::Link)
    group = groups[group].parent;
  if (group == tags::kNone || group >= groups.size())
    return Err(tags::internal("expected link ancestor in logical tree"));
  const tags::Group& link = groups[group];
  std::optional<std::string> alt;
  if (link.elem && link.elem->is<LinkMarker>())
    if (const auto& text = unpack<LinkMarker>(*link.elem).alt) alt = std::string(text->view());

  std::vector<PendingLinkAnnotation>& pending = annotations_of(fc, group);
  bool artifact = tagging->tag_contexts.back().artifact.has_value();
  if (trace) *trace = LinkTrace{group, true, !artifact, alt, link.span};
  if (artifact) {
    if (ua) {
      return Err(Diagnostics{CompilerDiagnostic::error_at_str(link.span, kArtifactLinkError).and_hint_str(kLinkKinds)});
    }
    pending.push_back(PendingLinkAnnotation{{rect}, std::move(alt), std::move(*target), std::nullopt, link.span});
    return {};
  }
  // PDF/UA-1 wants one annotation per link and page, each piece a quadrilateral of it.
  if (ua && !pending.empty()) {
    pending.back().rects.push_back(rect);
    return {};
  }
  uint32_t placeholder = tags::reserve_placeholder(*tagging);
  Span span = link.span;
  pending.push_back(PendingLinkAnnotation{{rect}, std::move(alt), std::move(*target), placeholder, span});
  groups[group].children.emplace_back(tags::AnnotationRef{placeholder});
  return {};
}

SourceResult<void> replay_link(ExportContext& ec, FrameContext& fc, const Destination& dest, Size size,
                               const LinkTrace& trace, const std::optional<pw::LinkTarget>* known) {
  std::optional<pw::LinkTarget> target = known ? *known : link_target(ec, dest);
  if (target.has_value() != trace.target) return Err(tags::internal("kept link changed its target"));
  if (!target) return {};
  // Placeholders are the tree's, which is not built: a tagged one is only marked so.
  std::optional<uint32_t> placeholder;
  if (trace.tagged) placeholder = 0;
  annotations_of(fc, trace.key)
      .push_back(PendingLinkAnnotation{{link_rect(fc, size)}, trace.alt, std::move(*target), placeholder, trace.span});
  return {};
}

SourceResult<void> emit_link_annotations(FrameContext& fc, pw::Document& document, size_t page,
                                         tags::Tagging* tagging) {
  auto links = std::move(fc.links);
  fc.links.clear();
  fc.link_keys.clear();
  for (auto& [key, annotations] : links) {
    for (PendingLinkAnnotation& pending : annotations) {
      pw::LinkAnnotation link;
      link.rect = pending.rects.front();
      if (pending.rects.size() > 1)
        for (const auto& [l, t, r, b] : pending.rects) link.quads.push_back({l, b, r, b, r, t, l, t});
      link.target = std::move(pending.target);
      link.alt = std::move(pending.alt);
      if (!pending.span.is_detached()) link.location = pending.span.raw();
      if (!pending.placeholder) {
        document.add_link(page, std::move(link));
        continue;
      }
      pw::AnnotationId id = document.add_tagged_link(page, std::move(link));
      if (tagging) RUNEL_TRY(tags::fill_placeholder(*tagging, *pending.placeholder, id));
    }
  }
  return {};
}

}  // namespace runel::pdf_export
