// The tag tree's skeleton: one pass over the pages' start and end tags, before anything is drawn.
#include <algorithm>
#include <string>

#include "runel/layout/paged_document.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/foundations/context.gen.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/model/table.gen.h"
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

// The group with a fresh bounding-box context, filled while drawing under PDF/UA-1.
Group with_bbox(Tagging& state, Group g) {
  g.bbox = static_cast<uint32_t>(state.contexts.bboxes.size());
  state.contexts.bboxes.emplace_back();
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
    case V::OutlineBody: {
      Group g = of_kind(GroupKind::Outline);
      g.number = static_cast<uint32_t>(state.contexts.outlines.size());
      state.contexts.outlines.emplace_back();
      return g;
    }
  }
  return std::nullopt;
}

// Under PDF/UA-1 a heading needs a title readers can show: its body's text.
void heading_title_check(Tagging& state, const HeadingElem& heading, Span span) {
  if (!state.profiles.ua || !plain_text(heading.body).view().empty()) return;
  if (query_first_naive(heading.body, Selector::elem(ContextElem::vtable()))) {
    state.errors.push(CompilerDiagnostic::error_at_str(span, "PDF/UA-1 error: heading title could not be determined")
                          .and_hint_str("this seems to be caused by a context expression within the heading")
                          .and_hint_str("consider wrapping the entire heading in a context expression instead"));
    return;
  }
  state.errors.push(CompilerDiagnostic::error_at_str(span, "PDF/UA-1 error: heading title is empty"));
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
    heading_title_check(state, unpack<HeadingElem>(elem), elem.span());
    const HeadingElem& heading = unpack<HeadingElem>(elem);
    uint64_t level = heading.resolve_level(none).get();
    // Readers list a document's headings by their titles.
    StandardTag tag{pw::StructKind::Hn, static_cast<uint16_t>(std::min<uint64_t>(level, 65535)), {}};
    if (SharedString title = plain_text(heading.body); !title.view().empty())
      tag.attrs->title = std::string(title.view());
    Group g = of_kind(GroupKind::StandardTag);
    g.number = state.groups.add_tag(std::move(tag));
    return g;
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
  if (type == "ImageElem") {
    Group g = of_kind(GroupKind::Image);
    g.elem = elem;
    g.bbox = static_cast<uint32_t>(state.contexts.bboxes.size());
    state.contexts.bboxes.emplace_back();
    return g;
  }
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
  if (type == "OutlineEntry") {
    Group g = of_kind(GroupKind::OutlineEntry);
    g.elem = elem;
    return g;
  }
  if (type == "FigureElem") {
    Group g = with_bbox(state, of_kind(GroupKind::Figure));
    g.number = static_cast<uint32_t>(state.contexts.figures.size());
    // The figure's group is the next one made.
    state.contexts.figures.push_back(
        FigureCtx{elem, {}, static_cast<uint32_t>(state.groups.list.size()), FigureCtx::Outcome::Division});
    return g;
  }
  if (type == "FigureCaption") return with_bbox(state, of_kind(GroupKind::FigureCaption));
  if (type == "EquationElem") {
    Group g = with_bbox(state, of_kind(GroupKind::Equation));
    g.elem = elem;
    return g;
  }
  return std::nullopt;
}

// Whether the nearest group around the current one that is more than a grouping is a grid.
bool inside_grid(const Tagging& state) {
  uint32_t g = state.log.back();
  for (size_t steps = 0; g != kNone && g != 0 && steps <= state.groups.list.size(); ++steps) {
    switch (state.groups.list[g].kind) {
      case GroupKind::Located:
      case GroupKind::PlacedElsewhere:
      case GroupKind::Paragraph:
      case GroupKind::TextAttr:
      case GroupKind::Transparent: g = state.groups.list[g].parent; continue;
      default: return state.groups.list[g].kind == GroupKind::Grid;
    }
  }
  return false;
}

// Tables, grids and their cells open groups with their contexts; copies of repeated header and
// footer cells are pagination artifacts.
SourceResult<std::optional<Group>> grid_group(Tagging& state, const Content& elem) {
  std::string_view type = elem.vtable().type_name;
  if (type == "TableElem") {
    Group g = with_bbox(state, of_kind(GroupKind::Table));
    auto number = static_cast<uint32_t>(state.contexts.tables.size());
    g.number = number;
    // The table's group is the next one made.
    TableCtx table = RUNEL_TRY(TableCtx::make(static_cast<uint32_t>(state.groups.list.size()), number, elem));
    state.contexts.tables.push_back(std::move(table));
    return std::optional(std::move(g));
  }
  if (type == "GridElem") {
    Group g = of_kind(GroupKind::Grid);
    g.number = static_cast<uint32_t>(state.contexts.grids.size());
    GridCtx grid = RUNEL_TRY(GridCtx::make(static_cast<uint32_t>(state.groups.list.size()), elem));
    state.contexts.grids.push_back(std::move(grid));
    return std::optional(std::move(g));
  }
  if (type == "TableCell") {
    if (unpack<TableCell>(elem).is_repeated.value_or(false)) return std::optional(artifact_of(7));
    Group g = of_kind(GroupKind::TableCell);
    g.elem = elem;
    state.groups.tags.emplace_back();
    g.number = static_cast<uint32_t>(state.groups.tags.size() - 1);
    return std::optional(std::move(g));
  }
  if (type == "GridCell") {
    if (!inside_grid(state)) return std::optional(of_kind(GroupKind::Transparent));
    if (unpack<GridCell>(elem).is_repeated.value_or(false)) return std::optional(artifact_of(7));
    Group g = of_kind(GroupKind::GridCell);
    g.elem = elem;
    return std::optional(std::move(g));
  }
  return std::optional<Group>();
}

bool may_split(const Tagging& state, uint32_t group) {
  Breakable b = state.groups.breakable(group);
  return b.mode == 2 || (b.mode == 1 && !state.profiles.ua);
}

SourceResult<void> split_failure(const Tagging& state, size_t index) {
  Span span = state.groups.list[state.stack[index].group].span;
  bool paragraphs = state.profiles.ua && state.groups.breakable(state.stack[index].group).mode == 1;
  bool found = false;
  for (size_t i = index + 1; i < state.stack.size(); ++i) {
    uint32_t g = state.stack[i].group;
    paragraphs = paragraphs || (state.profiles.ua && state.groups.breakable(g).mode == 1);
    if (!found && !may_split(state, g)) {
      span = state.groups.list[g].span;
      found = true;
    }
  }
  std::string_view text = "invalid document structure, this element's PDF tag would be split up";
  if (paragraphs)
    return Err(
        Diagnostics{CompilerDiagnostic::error_at_str(span, state.profiles.list() + " error: " + std::string(text))
                        .and_hint_str("this is probably caused by paragraph grouping")
                        .and_hint_str("maybe you've used a `parbreak`, `colbreak`, or `pagebreak`")});
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, text).and_hint_str("please report this as a bug")});
}

// The elements open inside the closed one leave it and go on in continuations below its parent.
SourceResult<void> split_inner(Tagging& state, size_t index) {
  auto n = static_cast<uint16_t>(state.stack.size() - index);
  auto at = static_cast<uint32_t>(state.log.size());
  state.breaks.push_back(BreakRecord{at, n, static_cast<uint16_t>(n - 1)});
  uint32_t parent = state.groups.list[state.stack[index].group].parent;
  state.stack.erase(state.stack.begin() + static_cast<std::ptrdiff_t>(index));
  for (size_t i = index; i < state.stack.size(); ++i) {
    parent = RUNEL_TRY(state.groups.break_group(state.stack[i].group, parent));
    state.stack[i].group = parent;
    state.stack[i].log_length = at;
  }
  return {};
}

// The closed element leaves the elements open inside it and goes on in a continuation inside
// each of them, up to its end tag. Only what was made after its start is looked at.
SourceResult<void> split_closed(Tagging& state, size_t index) {
  Groups& groups = state.groups;
  uint32_t closed = state.stack[index].group;
  uint32_t closed_at = state.stack[index].log_length;
  state.stack.erase(state.stack.begin() + static_cast<std::ptrdiff_t>(index));
  groups.list[state.stack[index].group].parent = groups.list[closed].parent;
  uint32_t last = kNone;
  for (size_t i = index; i < state.stack.size(); ++i) {
    const StackEntry& e = state.stack[i];
    uint32_t c = RUNEL_TRY(groups.break_group(closed, e.group));
    uint32_t next = i + 1 < state.stack.size() ? state.stack[i + 1].group : kNone;
    for (uint32_t g = closed + 1; g < c; ++g)
      if (groups.list[g].parent == e.group && g != next) groups.list[g].parent = c;
    bool replaced = false;
    for (size_t p = e.log_length; p < state.log.size(); ++p) {
      if (state.log[p] != e.group) continue;
      replaced = replaced || p == e.log_length;
      state.log[p] = c;
    }
    // Entries pushed at one place (a split's continuations, the elements a frame reopens) share
    // one break: the closed element leaves there once, and its continuation is reopened only
    // where it became current.
    auto it = std::lower_bound(state.breaks.begin(), state.breaks.end(), e.log_length,
                               [](const BreakRecord& r, uint32_t at) { return r.position < at; });
    bool shared = it != state.breaks.end() && it->position == e.log_length;
    if (!shared) {
      state.breaks.insert(it, BreakRecord{e.log_length, 1, static_cast<uint16_t>(replaced ? 2 : 1)});
    } else if (closed_at == e.log_length) {
      // The closed element was itself reopened at that break: nothing more leaves there, it no
      // longer lies on the reopened path, and its continuation does when it became current.
      if (i == index && !replaced && it->reopen > 0) --it->reopen;
      if (i != index && replaced) ++it->reopen;
    } else {
      if (e.log_length != last) ++it->close;
      if (replaced) ++it->reopen;
    }
    last = e.log_length;
  }
  return {};
}

// A frame laid out away from its element: its group, then what the previous frame of the same
// element left open.
void enter_placed(Tagging& state, GroupParent parent) {
  Group g = of_kind(GroupKind::PlacedElsewhere);
  g.sub = parent.mode == 1 ? 1 : 0;
  // Where it is drawn, until its element's group takes it.
  g.parent = state.log.back();
  auto id = static_cast<uint32_t>(state.groups.list.size());
  state.groups.list.push_back(std::move(g));
  state.placed[parent.location].push_back(id);
  state.stack.push_back(StackEntry{false, parent.location, id, static_cast<uint32_t>(state.log.size())});
  // Reopened elements start over here: a split of an element begun after the previous frame must
  // not reach back into it.
  if (auto saved = state.saved.find(parent.location); saved != state.saved.end()) {
    for (StackEntry& e : saved->second) {
      e.log_length = static_cast<uint32_t>(state.log.size());
      state.stack.push_back(e);
    }
    state.saved.erase(saved);
  }
  state.log.push_back(state.stack.back().group);
}

SourceResult<void> leave_placed(Tagging& state) {
  size_t own = state.stack.size();
  while (own-- > 0)
    if (!state.stack[own].located) break;
  if (own >= state.stack.size()) return Err(internal("stack entry"));
  StackEntry frame = state.stack[own];
  if (own + 1 < state.stack.size()) {
    state.saved[frame.location].assign(state.stack.begin() + static_cast<std::ptrdiff_t>(own + 1), state.stack.end());
    state.stack.erase(state.stack.begin() + static_cast<std::ptrdiff_t>(own + 1), state.stack.end());
    state.logical_children.emplace_back(static_cast<uint32_t>(state.log.size()), frame.group);
  }
  state.stack.pop_back();
  // What was current before the frame, unless an end tag inside the frame closed it.
  state.log.push_back(state.stack.empty() ? 0 : state.stack.back().group);
  return {};
}

// The groups of frames placed elsewhere belong to their element's group.
SourceResult<void> resolve_logical_parents(Tagging& state) {
  for (const auto& [location, groups] : state.placed) {
    auto found = state.groups.locations.find(location);
    if (found == state.groups.locations.end()) {
      return Err(internal("parent group"));
    }
    uint32_t located = found->second.first;
    if (found->second.several && state.profiles.ua)
      return Err(
          Diagnostics{CompilerDiagnostic::error_at_str(state.groups.list[located].span,
                                                       state.profiles.list() + " error: ambiguous logical parent")
                          .and_hint_str("please report this as a bug")});
    if (state.groups.list[located].kind == GroupKind::Located) state.placed_children[located] = groups;
    for (uint32_t id : groups) {
      Group& g = state.groups.list[id];
      if (g.kind != GroupKind::PlacedElsewhere) return Err(internal("placed group of another kind"));
      g.number = located;
      if (g.sub == 0) g.parent = located;
    }
  }
  // An element drawn inside a frame of its own, or of an element inside it, would hold itself.
  // Only logical parents can close such a loop.
  for (const auto& [location, groups] : state.placed) {
    for (uint32_t id : groups) {
      size_t steps = 0;
      for (uint32_t a = state.groups.list[id].parent; a != kNone && a != 0; a = state.groups.list[a].parent)
        if (a == id || ++steps > state.groups.list.size()) return Err(internal("logical parents form a cycle"));
    }
  }
  return {};
}

// An end tag whose element still holds open elements: one side is split into continuations.
SourceResult<void> overlapping_end(Tagging& state, size_t index) {
  uint32_t closed = state.stack[index].group;
  bool inner_all = true;
  uint8_t lowest = UINT8_MAX;
  for (size_t i = index + 1; i < state.stack.size(); ++i) {
    uint32_t g = state.stack[i].group;
    inner_all = inner_all && may_split(state, g);
    lowest = std::min(lowest, state.groups.breakable(g).priority);
  }
  if (may_split(state, closed)) {
    if (!inner_all || lowest < state.groups.breakable(closed).priority) return split_closed(state, index);
    return split_inner(state, index);
  }
  if (inner_all) return split_inner(state, index);
  return split_failure(state, index);
}

}  // namespace

GroupKind current_group_kind(const Tagging& state) {
  if (state.stack.empty()) return GroupKind::Root;
  return state.groups.list[state.stack.back().group].kind;
}

SourceResult<uint32_t> push_located(Tagging& state, const Content& elem, Span span, Group&& group) {
  std::optional<Location> location = elem.header().location;
  if (!location) return Err(internal("elem to have a location", span));
  uint32_t parent = state.log.back();
  // A cell broken over frames starts in its first frame, which names the cell as its parent:
  // the cell goes where that frame stands, outside every frame around it that names the cell too.
  for (size_t i = state.stack.size(); i-- > 0;) {
    const StackEntry& e = state.stack[i];
    if (e.located || e.location != *location || e.group != parent) break;
    parent = state.log[e.log_length - 1];
  }
  uint32_t id = state.groups.new_located(*location, parent, span, std::move(group));
  state.stack.push_back(StackEntry{true, *location, id, static_cast<uint32_t>(state.log.size())});
  return id;
}

SourceResult<void> handle_start_tag(Tagging& state, const Content& elem) {
  std::optional<Group> group = RUNEL_TRY(grid_group(state, elem));
  if (!group) group = start_group(state, elem);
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
    if (state.stack[i].located && state.stack[i].location == location) {
      RUNEL_TRY(overlapping_end(state, i));
      state.log.push_back(current());
      return {};
    }
  }
  state.log.push_back(current());
  return {};
}

namespace {

SourceResult<void> handle_tag(Tagging& state, const Tag& tag) {
  if (const Tag::Start* start = tag.as_start()) return handle_start_tag(state, start->elem);
  return handle_end_tag(state, tag.as_end()->location());
}

}  // namespace

std::unique_ptr<Tagging> start_tag_tree(const PagedDocument& document, ProfileSet profiles, uint8_t version) {
  std::optional<Locale> lang;
  if (!document.info.locale.is_auto()) lang = document.info.locale.custom_value();
  auto state = std::make_unique<Tagging>(std::move(lang));
  state->profiles = profiles;
  state->version = version;
  // Each located element opens about one group, and each of its start and end tags logs one entry.
  if (document.introspector) {
    size_t elements = document.introspector->element_count();
    state->groups.reserve(elements);
    state->log.reserve(2 * elements + 1);
  }
  return state;
}

SourceResult<void> build_page_tags(Tagging& state, const Frame& page) {
  // Frames nest through group items: an explicit stack of (frame, next item, placed elsewhere).
  struct Walk {
    const Frame* frame;
    size_t next;
    bool placed;
  };
  std::vector<Walk> frames{Walk{&page, 0, false}};
  while (!frames.empty()) {
    Walk& walk = frames.back();
    auto items = walk.frame->items();
    if (walk.next == items.size()) {
      bool placed = walk.placed;
      frames.pop_back();
      if (placed) RUNEL_TRY(leave_placed(state));
      continue;
    }
    const FrameItem& item = items[walk.next++].second;
    if (const GroupItem* group = item.as_group()) {
      if (group->parent) enter_placed(state, *group->parent);
      frames.push_back(Walk{&group->frame, 0, group->parent.has_value()});
      continue;
    }
    const Tag* tag = item.as_tag();
    if (tag != nullptr && tag->flags().tagging) RUNEL_TRY(handle_tag(state, *tag));
  }
  return {};
}

SourceResult<void> build_recorded_tags(Tagging& state, std::span<const TagEvent> events) {
  for (const TagEvent& event : events) {
    if (event.tag) {
      RUNEL_TRY(handle_tag(state, *event.tag));
    } else if (event.placed) {
      enter_placed(state, *event.placed);
    } else {
      RUNEL_TRY(leave_placed(state));
    }
  }
  return {};
}

SourceResult<void> finish_tag_tree(Tagging& state) {
  if (!state.stack.empty())
    return Err(internal("tags weren't properly closed", state.groups.list[state.stack.back().group].span));
  if (!state.saved.empty()) return Err(internal("tags weren't properly closed"));
  if (state.log.back() != 0) return Err(internal("tags weren't properly closed"));
  return resolve_logical_parents(state);
}

SourceResult<std::unique_ptr<Tagging>> build_tag_tree(const PagedDocument& document, ProfileSet profiles,
                                                        uint8_t version) {
  std::unique_ptr<Tagging> state = start_tag_tree(document, profiles, version);
  for (const Page& page : document.pages) RUNEL_TRY(build_page_tags(*state, page.frame));
  RUNEL_TRY(finish_tag_tree(*state));
  return state;
}

}  // namespace runel::pdf_export::tags
