// Replaying the built tree while pages are drawn: the cursor through the progress log, artifact
// sequences, and the spans that carry text into the structure tree.
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/text/text_item.h"
#include "tags/tree/mod.h"

namespace runel::pdf_export::tags {

namespace {

TagContext& innermost_context(Tagging& state) { return state.tag_contexts.back(); }

// The previous and the new current group.
SourceResult<std::pair<uint32_t, uint32_t>> advance_cursor(Tagging& state) {
  if (state.cursor + 1 >= state.log.size()) return Err(internal("tag replay ran past the tree"));
  uint32_t before = state.log[state.cursor];
  ++state.cursor;
  return std::pair{before, state.log[state.cursor]};
}

void start_artifact(pw::Surface& surface, const ArtifactState& artifact) {
  surface.start_artifact(artifact.type, artifact.box);
}

// The nearest ancestor that is more than a grouping of content: what a closed group belongs to.
uint32_t owning_ancestor(const Groups& groups, uint32_t group) {
  uint32_t a = groups.list[group].parent;
  while (a != kNone && a != 0) {
    switch (groups.list[a].kind) {
      case GroupKind::Located:
      case GroupKind::PlacedElsewhere:
      case GroupKind::Paragraph:
      case GroupKind::TextAttr:
      case GroupKind::Transparent: a = groups.list[a].parent; continue;
      default: return a;
    }
  }
  return a;
}

// An outline entry goes to its outline's context, which nests it by level; a caption to its
// figure's, which places it once the figure is finished. True when the group was placed so.
SourceResult<bool> hand_to_element(Tagging& state, uint32_t group) {
  Groups& groups = state.groups;
  uint32_t a = owning_ancestor(groups, group);
  if (a == kNone || a == 0) return false;
  GroupKind owner = groups.list[a].kind;
  uint32_t number = groups.list[a].number;
  if (groups.list[group].kind == GroupKind::OutlineEntry) {
    if (owner != GroupKind::Outline) return false;
    if (number >= state.contexts.outlines.size()) return Err(internal("outline context out of range"));
    const std::optional<Content>& elem = groups.list[group].elem;
    uint64_t level = elem && elem->is<OutlineEntry>() ? unpack<OutlineEntry>(*elem).level.get() : 1;
    state.contexts.outlines[number].insert(groups, a, level, group);
    return true;
  }
  if (owner != GroupKind::Figure) return false;
  if (number >= state.contexts.figures.size()) return Err(internal("figure context out of range"));
  groups.list[group].parent = a;
  state.contexts.figures[number].captions.push_back(group);
  return true;
}

// List items' labels and bodies go to their list's context, a term's label to its item's body,
// which hands it on with itself. True when the group was placed so.
// A cell goes to its table's or grid's context, which places it once every page is drawn.
SourceResult<bool> hand_to_grid(Tagging& state, uint32_t group) {
  Groups& groups = state.groups;
  Group& cell = groups.list[group];
  uint32_t a = owning_ancestor(groups, group);
  if (a == kNone || a == 0 || !cell.elem) return false;
  const Group& owner = groups.list[a];
  if (cell.kind == GroupKind::TableCell) {
    if (owner.kind != GroupKind::Table) return false;
    if (owner.number >= state.contexts.tables.size()) return Err(internal("table context out of range"));
    RUNEL_TRY(state.contexts.tables[owner.number].insert(*cell.elem, cell.number, group));
  } else {
    if (owner.kind != GroupKind::Grid) return false;
    if (owner.number >= state.contexts.grids.size()) return Err(internal("grid context out of range"));
    RUNEL_TRY(state.contexts.grids[owner.number].insert(*cell.elem, group));
  }
  groups.list[group].parent = a;
  return true;
}

SourceResult<bool> hand_to_context(Tagging& state, uint32_t group) {
  Groups& groups = state.groups;
  GroupKind kind = groups.list[group].kind;
  if (kind == GroupKind::OutlineEntry || kind == GroupKind::FigureCaption) return hand_to_element(state, group);
  if (kind == GroupKind::TableCell || kind == GroupKind::GridCell) return hand_to_grid(state, group);
  bool list_part = kind == GroupKind::ListItemLabel || kind == GroupKind::ListItemBody ||
                   kind == GroupKind::TermsItemBody || kind == GroupKind::BibEntry;
  if (!list_part && kind != GroupKind::TermsItemLabel) return false;
  uint32_t a = owning_ancestor(groups, group);
  if (a == kNone) return false;
  Group& owner = groups.list[a];
  if (kind == GroupKind::TermsItemLabel) {
    if (owner.kind != GroupKind::TermsItemBody) return false;
    owner.number = group;
    return true;
  }
  if (owner.kind != GroupKind::List) return false;
  if (owner.number >= state.contexts.lists.size()) return Err(internal("list context out of range"));
  ListCtx& list = state.contexts.lists[owner.number];
  switch (kind) {
    case GroupKind::ListItemLabel: list.push_label(groups, a, group); break;
    case GroupKind::ListItemBody: list.push_body(groups, a, group); break;
    case GroupKind::TermsItemBody: {
      uint32_t label = groups.list[group].number;
      if (label != kNone) list.push_label(groups, a, label);
      list.push_body(groups, a, group);
      break;
    }
    default: list.push_bib_entry(groups, a, group); break;
  }
  return true;
}

// A frame placed elsewhere goes below its element's group when that closes; one of an element
// inside an artifact stays where it is drawn, unless that is inside an artifact too, and so does
// an inheriting one whose element takes no such frames.
bool attached_where_drawn(Tagging& state, uint32_t group) {
  const Group& g = state.groups.list[group];
  if (g.sub == 0) return g.parent != kNone && state.groups.list[g.parent].kind != GroupKind::Located;
  if (g.number >= state.groups.list.size()) return false;
  if (state.groups.list[g.number].kind != GroupKind::Located) return !innermost_context(state).artifact;
  size_t steps = 0;
  for (uint32_t a = g.number; a != kNone && a != 0 && steps <= state.groups.list.size();
       a = state.groups.list[a].parent, ++steps)
    if (state.groups.list[a].kind == GroupKind::Artifact) return !innermost_context(state).artifact;
  return false;
}

ArtifactState artifact_state(const Tagging& state, uint32_t group, std::optional<std::array<float, 2>> page_size) {
  ArtifactState artifact{group, state.groups.list[group].sub, std::nullopt};
  // A background under PDF 1.7 needs its box: the page's.
  if (artifact.type == 10 && state.version < 4) {
    if (page_size)
      artifact.box = std::array<float, 4>{0, 0, (*page_size)[0], (*page_size)[1]};
    else
      artifact.type = 11;
  }
  return artifact;
}

// What an open group does to the content drawn inside it: an artifact sequence, attributes.
void enter_effects(Tagging& state, uint32_t group, std::optional<std::array<float, 2>> page_size,
                   pw::Surface& surface) {
  const Group& g = state.groups.list[group];
  TagContext& c = innermost_context(state);
  if (!c.artifact && g.kind == GroupKind::Artifact) {
    c.artifact = artifact_state(state, group, page_size);
    start_artifact(surface, *c.artifact);
  }
  if (g.bbox != kNone) c.bboxes.push_back(g.bbox);
  if (g.kind == GroupKind::TextAttr) {
    c.sources.push_back(AttrSourceEntry{group, static_cast<AttrSource>(g.sub), g.elem ? &*g.elem : nullptr});
    c.cache.reset();
  }
}

// A split made while building: the groups that leave are closed, their continuations reopened
// with their effects, outermost first.
SourceResult<bool> break_transition(Tagging& state, uint32_t before, std::optional<std::array<float, 2>> page_size,
                                    pw::Surface& surface) {
  if (state.break_cursor >= state.breaks.size() || state.breaks[state.break_cursor].position != state.cursor)
    return false;
  BreakRecord record = state.breaks[state.break_cursor++];
  uint32_t group = before;
  for (uint16_t i = 0; i < record.close; ++i) group = RUNEL_TRY(close_group(state, group, surface));
  std::vector<uint32_t> reopened;
  reopened.reserve(record.reopen);
  for (uint32_t g = state.current(); reopened.size() < record.reopen; g = state.groups.list[g].parent) {
    if (g == kNone || g == 0) return Err(internal("break reopens past the root"));
    reopened.push_back(g);
  }
  for (size_t i = reopened.size(); i-- > 0;) enter_effects(state, reopened[i], page_size, surface);
  innermost_context(state).cache.reset();
  return true;
}

}  // namespace

SourceResult<void> tag_start(Tagging& state, std::optional<std::array<float, 2>> page_size, pw::Surface& surface) {
  auto [before, group] = RUNEL_TRY(advance_cursor(state));
  if (RUNEL_TRY(break_transition(state, before, page_size, surface))) return {};
  if (before == group) return {};
  enter_effects(state, group, page_size, surface);
  return {};
}

SourceResult<void> enter_group_item(Tagging& state, std::optional<std::array<float, 2>> page_size,
                                    pw::Surface& surface) {
  auto [before, group] = RUNEL_TRY(advance_cursor(state));
  // An element open around the frame and ended inside it leaves here; the continuations it goes
  // on in lie on the frame's path below.
  if (state.break_cursor < state.breaks.size() && state.breaks[state.break_cursor].position == state.cursor) {
    BreakRecord record = state.breaks[state.break_cursor++];
    uint32_t closing = before;
    for (uint16_t i = 0; i < record.close; ++i) closing = RUNEL_TRY(close_group(state, closing, surface));
  }
  if (before == group) return {};
  if (innermost_context(state).artifact) surface.end_tagged();
  // The frame is drawn in the situation of its own group: walk up to the root, bounded.
  std::vector<uint32_t> path;
  for (uint32_t g = group; g != kNone && g != 0; g = state.groups.list[g].parent) {
    if (path.size() >= state.groups.list.size()) return Err(internal("group parents form a cycle"));
    path.push_back(g);
  }
  state.tag_contexts.emplace_back();
  // Outermost first: the outermost artifact decides, sources stack as they opened.
  TagContext& c = innermost_context(state);
  for (size_t i = path.size(); i-- > 0;) {
    uint32_t id = path[i];
    const Group& g = state.groups.list[id];
    if (g.kind == GroupKind::Artifact && !c.artifact) c.artifact = artifact_state(state, id, page_size);
    if (g.bbox != kNone) c.bboxes.push_back(g.bbox);
    if (g.kind == GroupKind::TextAttr)
      c.sources.push_back(AttrSourceEntry{id, static_cast<AttrSource>(g.sub), g.elem ? &*g.elem : nullptr});
  }
  if (c.artifact) start_artifact(surface, *c.artifact);
  return {};
}

SourceResult<void> leave_group_item(Tagging& state, pw::Surface& surface) {
  auto [before, group] = RUNEL_TRY(advance_cursor(state));
  if (before == group) return {};
  uint32_t closed = before;
  if (state.logical_cursor < state.logical_children.size() &&
      state.logical_children[state.logical_cursor].first == state.cursor)
    closed = state.logical_children[state.logical_cursor++].second;
  RUNEL_TRY(close_group(state, closed, surface));
  if (state.tag_contexts.size() < 2) return Err(internal("tag context"));
  if (innermost_context(state).artifact) surface.end_tagged();
  state.tag_contexts.pop_back();
  if (const auto& artifact = innermost_context(state).artifact) start_artifact(surface, *artifact);
  return {};
}

SourceResult<void> tag_end(Tagging& state, std::optional<std::array<float, 2>> page_size, pw::Surface& surface) {
  auto [before, group] = RUNEL_TRY(advance_cursor(state));
  if (RUNEL_TRY(break_transition(state, before, page_size, surface))) return {};
  if (before == group) return {};
  RUNEL_TRY(close_group(state, before, surface));
  return {};
}

SourceResult<uint32_t> close_group(Tagging& state, uint32_t group, pw::Surface& surface) {
  if (group >= state.groups.list.size()) return Err(internal("group number out of range"));
  const Group& g = state.groups.list[group];
  if (g.kind == GroupKind::Root) return Err(internal("cannot close the root group"));
  if (g.kind == GroupKind::FigureWrapper) return Err(internal("only generated below"));
  TagContext& c = innermost_context(state);
  if (c.artifact && c.artifact->group == group) {
    surface.end_tagged();
    c.artifact.reset();
  }
  if (g.bbox != kNone && !c.bboxes.empty() && c.bboxes.back() == g.bbox) c.bboxes.pop_back();
  c.cache.reset();
  if (!c.sources.empty() && c.sources.back().group == group) c.sources.pop_back();
  uint32_t parent = g.parent;
  if (RUNEL_TRY(hand_to_context(state, group))) return parent;
  if (g.kind == GroupKind::Located) {
    if (auto placed = state.placed_children.find(group); placed != state.placed_children.end()) {
      state.groups.push_groups(group, placed->second);
      state.placed_children.erase(placed);
    }
  } else if (g.kind == GroupKind::PlacedElsewhere) {
    if (!attached_where_drawn(state, group)) return parent;
  }
  if (parent == kNone) return Err(internal("group without a parent", g.span));
  if (parent >= state.groups.list.size()) return Err(internal("group number out of range"));
  // A figure goes into a wrapper of its own, which takes its captions beside it.
  if (g.kind == GroupKind::Figure) {
    Group wrapper;
    wrapper.kind = GroupKind::FigureWrapper;
    wrapper.span = g.span;
    wrapper.number = g.number;
    wrapper.parent = parent;
    wrapper.children.emplace_back(GroupRef{group});
    state.groups.list.push_back(std::move(wrapper));
    auto id = static_cast<uint32_t>(state.groups.list.size() - 1);
    state.groups.list[group].parent = id;
    RUNEL_TRY(state.groups.push_group(parent, id));
    return parent;
  }
  // An outline line's link is a reference to the element it lists.
  if (g.kind == GroupKind::Link && state.groups.list[parent].kind == GroupKind::OutlineEntry) {
    uint32_t reference = state.groups.push_tag(parent, StandardTag{pw::StructKind::Reference, 1, {}});
    state.groups.list[group].parent = reference;
    RUNEL_TRY(state.groups.push_group(reference, group));
    return parent;
  }
  // A term's item body that no list takes keeps the term's label just before it.
  if (g.kind == GroupKind::TermsItemBody && g.number != kNone) {
    uint32_t label = g.number;
    state.groups.list[label].parent = parent;
    RUNEL_TRY(state.groups.push_group(parent, label));
  }
  RUNEL_TRY(state.groups.push_group(parent, group));
  return parent;
}

void page_start(Tagging& state, pw::Surface& surface) {
  if (const auto& artifact = innermost_context(state).artifact) start_artifact(surface, *artifact);
}

void page_end(Tagging& state, pw::Surface& surface) {
  if (innermost_context(state).artifact) surface.end_tagged();
}

void update_bbox(Tagging& state, std::optional<size_t> page, const Transform& transform, Point min, Point max) {
  TagContext& c = innermost_context(state);
  if (!state.profiles.ua || !page || c.bboxes.empty() || c.bboxes.back() >= state.contexts.bboxes.size()) return;
  BBoxCtx& box = state.contexts.bboxes[c.bboxes.back()];
  if (box.invalid) return;
  auto on = static_cast<uint32_t>(*page);
  if (!box.page) {
    box.page = on;
    box.min = Point(Abs::raw(INFINITY), Abs::raw(INFINITY));
    box.max = Point(Abs::raw(-INFINITY), Abs::raw(-INFINITY));
  } else if (*box.page != on) {
    box.invalid = true;
    box.page.reset();
    return;
  }
  for (Point corner : {min, Point(max.x, min.y), Point(min.x, max.y), max}) {
    Point p = corner.transform(transform);
    box.min = Point(std::min(box.min.x, p.x), std::min(box.min.y, p.y));
    box.max = Point(std::max(box.max.x, p.x), std::max(box.max.y, p.y));
  }
}

bool text_hook(Tagging& state, const TextItem& text, pw::Surface& surface) {
  if (innermost_context(state).artifact) return false;
  TextAttrs attrs = text_attrs(state, text);
  Group& group = state.groups.list[state.current()];
  Locale lang{text.lang, text.region};
  std::optional<std::string> span_lang;
  if (!has_lang_slot(group.kind))
    span_lang = std::string(lang.rfc_3066().view());
  else if (!group.lang)
    group.lang = lang;
  else if (*group.lang != lang)
    span_lang = std::string(lang.rfc_3066().view());
  pw::ContentId id = surface.start_span(span_lang);
  push_text(state.groups, group, attrs, id);
  return true;
}

bool image_hook(Tagging& state, const std::optional<std::string>& alt, pw::Surface& surface) {
  if (innermost_context(state).artifact) return false;
  pw::ContentId id = surface.start_span(std::nullopt, alt);
  state.groups.list[state.current()].children.emplace_back(id);
  return true;
}

bool shape_hook(Tagging& state, uint8_t artifact, pw::Surface& surface) {
  if (innermost_context(state).artifact) return false;
  // Without a box, PDF 1.7 has no background artifacts.
  if (artifact == 10 && state.version < 4) artifact = 11;
  surface.start_artifact(artifact, std::nullopt);
  return true;
}

}  // namespace runel::pdf_export::tags
