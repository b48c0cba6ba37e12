// The tag tree's skeleton: one pass over the pages' start and end tags, before anything is drawn.
#include <string>

#include "runel/layout/paged_document.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/model/heading.h"
#include "tags/tree/mod.h"

namespace runel::pdf_export::tags {

namespace {

uint8_t artifact_type(ArtifactKind kind) {
  switch (kind) {
    case ArtifactKind::Header: return 0;
    case ArtifactKind::Footer: return 1;
    case ArtifactKind::Watermark: return 2;
    case ArtifactKind::PageNumber: return 3;
    case ArtifactKind::LineNumber: return 4;
    case ArtifactKind::Redaction: return 5;
    case ArtifactKind::Bates: return 6;
    case ArtifactKind::PaginationOther: return 7;
    case ArtifactKind::Layout: return 8;
    case ArtifactKind::Page: return 9;
    case ArtifactKind::Background: return 10;
    case ArtifactKind::Other: return 11;
  }
  return 11;
}

std::optional<AttrSource> attr_source(std::string_view type) {
  static constexpr std::pair<std::string_view, AttrSource> table[] = {
      {"StrongElem", AttrSource::Strong},       {"EmphElem", AttrSource::Emph},
      {"SuperElem", AttrSource::Super},         {"SubElem", AttrSource::Sub},
      {"HighlightElem", AttrSource::Highlight}, {"UnderlineElem", AttrSource::Underline},
      {"OverlineElem", AttrSource::Overline},   {"StrikeElem", AttrSource::Strike},
  };
  for (const auto& [name, source] : table)
    if (name == type) return source;
  return std::nullopt;
}

Group of_kind(GroupKind kind) {
  Group g;
  g.kind = kind;
  return g;
}

Group artifact_of(uint8_t type) {
  Group g = of_kind(GroupKind::Artifact);
  g.sub = type;
  return g;
}

Group standard_of(Groups& groups, pw::StructKind kind, uint16_t level = 1) {
  Group g = of_kind(GroupKind::StandardTag);
  g.number = groups.add_tag(StandardTag{kind, level, {}});
  return g;
}

// A list group with a fresh list context; `numbering` 0 none, 1 circle, 2 decimal.
Group list_of(Tagging& state, uint8_t numbering) {
  Group g = of_kind(GroupKind::List);
  g.sub = numbering;
  g.number = static_cast<uint32_t>(state.contexts.lists.size());
  state.contexts.lists.emplace_back();
  return g;
}

std::optional<Group> marker_group(Tagging& state, PdfMarkerTagKind kind) {
  using V = PdfMarkerTagKind::Variant;
  switch (kind.variant()) {
    case V::Bibliography: return list_of(state, kind.flag() ? 2 : 0);
    case V::BibEntry: return of_kind(GroupKind::BibEntry);
    case V::ListItemLabel: return of_kind(GroupKind::ListItemLabel);
    case V::ListItemBody: return of_kind(GroupKind::ListItemBody);
    case V::TermsItemLabel: return of_kind(GroupKind::TermsItemLabel);
    // It records its term's label group here, once that closes.
    case V::TermsItemBody: return of_kind(GroupKind::TermsItemBody);
    case V::Label: return standard_of(state.groups, pw::StructKind::Lbl);
    // Outline bodies come with outlines.
    case V::OutlineBody: return std::nullopt;
  }
  return std::nullopt;
}

// The group the element opens, or none.
std::optional<Group> start_group(Tagging& state, const Content& elem) {
  std::string_view type = elem.vtable().type_name;
  StyleChain none;
  if (type == "HideElem") return artifact_of(11);
  if (type == "ArtifactElem") return artifact_of(artifact_type(unpack<ArtifactElem>(elem).kind_with(none)));
  if (type == "RepeatElem") return artifact_of(8);
  if (type == "LinkMarker") {
    Group g = of_kind(GroupKind::Link);
    g.elem = elem;
    return g;
  }
  if (type == "TitleElem") return standard_of(state.groups, pw::StructKind::Title);
  if (type == "HeadingElem") {
    uint64_t level = unpack<HeadingElem>(elem).resolve_level(none).get();
    return standard_of(state.groups, pw::StructKind::Hn, static_cast<uint16_t>(std::min<uint64_t>(level, 65535)));
  }
  if (type == "FootnoteElem") return of_kind(GroupKind::Located);
  if (type == "FootnoteEntry") return standard_of(state.groups, pw::StructKind::Note);
  if (type == "QuoteElem")
    return standard_of(state.groups,
                    unpack<QuoteElem>(elem).block_with(none) ? pw::StructKind::BlockQuote : pw::StructKind::Quote);
  if (type == "RawElem") {
    if (unpack<RawElem>(elem).block_with(none)) return of_kind(GroupKind::CodeBlock);
    return standard_of(state.groups, pw::StructKind::Code);
  }
  if (type == "RawLine") {
    if (current_group_kind(state) != GroupKind::CodeBlock) return std::nullopt;
    return of_kind(GroupKind::CodeBlockLine);
  }
  if (type == "PlaceElem") {
    if (!unpack<PlaceElem>(elem).float_with(none)) return std::nullopt;
    return of_kind(GroupKind::Located);
  }
  if (type == "ParElem") return of_kind(GroupKind::Paragraph);
  if (std::optional<AttrSource> source = attr_source(type)) {
    Group g = of_kind(GroupKind::TextAttr);
    g.sub = static_cast<uint8_t>(*source);
    if (*source != AttrSource::Strong && *source != AttrSource::Emph) g.elem = elem;
    return g;
  }
  if (type == "ListElem") return list_of(state, 1);
  if (type == "EnumElem") return list_of(state, 2);
  if (type == "TermsElem") return list_of(state, 0);
  if (type == "PdfMarkerTag") return marker_group(state, unpack<PdfMarkerTag>(elem).kind);
  // Outline entries, figures, images, equations, tables and grids open their groups with their
  // contexts.
  return std::nullopt;
}

// Fails when the element's tags overlap elements still open inside it: splitting is not done.
SourceResult<void> overlapping_end(Tagging& state, size_t index) {
  Span span = state.groups.list[state.stack[index].group].span;
  for (size_t i = index + 1; i < state.stack.size(); ++i) {
    if (state.groups.breakable(state.stack[i].group).mode == 0) {
      span = state.groups.list[state.stack[i].group].span;
      break;
    }
  }
  CompilerDiagnostic error =
      CompilerDiagnostic::error_at_str(span, "invalid document structure, this element's PDF tag would be split up")
          .and_hint_str("please report this as a bug");
  return Err(Diagnostics{std::move(error)});
}

}  // namespace

GroupKind current_group_kind(const Tagging& state) {
  if (state.stack.empty()) return GroupKind::Root;
  return state.groups.list[state.stack.back().group].kind;
}

SourceResult<uint32_t> push_located(Tagging& state, const Content& elem, Span span, Group group) {
  std::optional<Location> location = elem.header().location;
  if (!location) return Err(internal("elem to have a location", span));
  uint32_t id = state.groups.new_located(*location, state.log.back(), span, std::move(group));
  state.stack.push_back(StackEntry{true, *location, id, static_cast<uint32_t>(state.log.size())});
  return id;
}

SourceResult<void> handle_start_tag(Tagging& state, const Content& elem) {
  std::optional<Group> group = start_group(state, elem);
  if (!group) {
    state.log.push_back(state.log.back());
    return {};
  }
  uint32_t id = RUNEL_TRY(push_located(state, elem, elem.span(), std::move(*group)));
  state.log.push_back(id);
  return {};
}

SourceResult<void> handle_end_tag(Tagging& state, Location location) {
  auto current = [&] { return state.stack.empty() ? 0u : state.stack.back().group; };
  if (!state.stack.empty() && state.stack.back().located && state.stack.back().location == location) {
    state.stack.pop_back();
    state.log.push_back(current());
    return {};
  }
  for (size_t i = state.stack.size(); i-- > 0;) {
    if (state.stack[i].located && state.stack[i].location == location) return overlapping_end(state, i);
  }
  state.log.push_back(current());
  return {};
}

SourceResult<std::unique_ptr<Tagging>> build_tag_tree(const PagedDocument& document, bool ua, uint8_t version) {
  std::optional<Locale> lang;
  if (!document.info.locale.is_auto()) lang = document.info.locale.custom_value();
  auto state = std::make_unique<Tagging>(std::move(lang));
  state->ua = ua;
  state->version = version;
  // Frames nest through group items: an explicit stack of (frame, next item).
  std::vector<std::pair<const Frame*, size_t>> frames;
  for (const Page& page : document.pages) {
    frames.emplace_back(&page.frame, 0);
    while (!frames.empty()) {
      auto& [frame, next] = frames.back();
      auto items = frame->items();
      if (next == items.size()) {
        frames.pop_back();
        continue;
      }
      const FrameItem& item = items[next++].second;
      if (const GroupItem* group = item.as_group()) {
        frames.emplace_back(&group->frame, 0);
        continue;
      }
      const Tag* tag = std::get_if<Tag>(&item.value);
      if (tag == nullptr || !tag->flags().tagging) continue;
      if (const Tag::Start* start = tag->as_start())
        RUNEL_TRY(handle_start_tag(*state, start->elem));
      else
        RUNEL_TRY(handle_end_tag(*state, tag->as_end()->location));
    }
  }
  if (!state->stack.empty())
    return Err(internal("tags weren't properly closed", state->groups.list[state->stack.back().group].span));
  if (state->log.back() != 0) return Err(internal("tags weren't properly closed"));
  return state;
}

}  // namespace runel::pdf_export::tags
