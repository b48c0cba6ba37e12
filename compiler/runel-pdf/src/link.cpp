// Link items into link annotations: their targets, their rectangles in page space, and handing them
// to the page once it is drawn.
#include <algorithm>
#include <cmath>

#include "convert.h"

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

std::optional<pw::LinkTarget> link_target(const ExportContext& ec, const Destination& dest) {
  switch (dest.kind()) {
    case Destination::Kind::Url:
      return pw::LinkTarget::to_uri(std::string(std::get<SharedString>(dest.value).view()));
    case Destination::Kind::Position:
      return xyz_target(position_to_xyz(ec.page_map, std::get<PagedPosition>(dest.value)));
    case Destination::Kind::Location: {
      Location location = std::get<Location>(dest.value);
      if (auto named = ec.destinations.find(location); named != ec.destinations.end())
        return pw::LinkTarget::to_named(named->second);
      return xyz_target(position_to_xyz(ec.page_map, position_or_first_page(ec, location)));
    }
  }
  return std::nullopt;
}

double or_zero(double v) { return std::isnan(v) ? 0.0 : v; }

}  // namespace

SourceResult<void> handle_link(ExportContext& ec, FrameContext& fc, const Destination& dest, Size size) {
  std::optional<pw::LinkTarget> target = link_target(ec, dest);
  if (!target) return {};

  // The box's bounding rectangle under the current transform, so a rotated link still covers it.
  const Transform& t = fc.state().transform;
  double w = or_zero(size.x.to_raw()), h = or_zero(size.y.to_raw());
  float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}}) {
    Point p = Point(Abs::raw(x), Abs::raw(y)).transform(t);
    float px = to_pt(p.x), py = to_pt(p.y);
    left = std::min(left, px), right = std::max(right, px);
    top = std::min(top, py), bottom = std::max(bottom, py);
  }

  // Tagged links join the structure tree with the tagged output; until then every link is untagged.
  auto it = std::find_if(fc.links.begin(), fc.links.end(), [](const auto& e) { return e.first == kUntaggedLinks; });
  if (it == fc.links.end()) it = fc.links.insert(fc.links.end(), {kUntaggedLinks, {}});
  it->second.push_back(PendingLinkAnnotation{
      {{left, top, right, bottom}}, std::nullopt, std::move(*target), std::nullopt, Span::detached()});
  return {};
}

void emit_link_annotations(FrameContext& fc, pw::Document& document, size_t page) {
  for (auto& [key, annotations] : fc.links) {
    for (PendingLinkAnnotation& pending : annotations) {
      // Several rectangles (quadrilaterals) come with tagged links; an untagged one has one.
      pw::LinkAnnotation link;
      link.rect = pending.rects.front();
      link.target = std::move(pending.target);
      link.alt = std::move(pending.alt);
      if (!pending.span.is_detached()) link.location = pending.span.raw();
      document.add_link(page, std::move(link));
    }
  }
  fc.links.clear();
}

}  // namespace runel::pdf_export
