// The group table's operations.
#include "tags/groups.h"

namespace runel::pdf_export::tags {

// The default for `location` in the header is evaluated where the call stands, so the error names
// the calling line and not this helper.
Diagnostics internal(std::string_view message, Span span, SourceLocation location) {
  return diag::internal_error(message, location).into_diagnostics(span);
}

// Kinds not listed get a slot, so a new kind that must not carry a language has to be added to the
// false cases.
bool has_lang_slot(GroupKind kind) {
  switch (kind) {
    case GroupKind::Artifact:
    case GroupKind::Located:
    case GroupKind::PlacedElsewhere:
    case GroupKind::FigureWrapper:
    case GroupKind::TextAttr:
    case GroupKind::Transparent: return false;
    default: return true;
  }
}

// The root takes number 0, the number the tagging log starts from, and keeps the default kind Root
// and parent `kNone`.
Groups::Groups(std::optional<Locale> document_lang) {
  Group root;
  root.lang = std::move(document_lang);
  list.push_back(std::move(root));
}

void Groups::reserve(size_t located) {
  list.reserve(list.size() + located);
  locations.reserve(located);
}

// Only the child's own `parent` is set here; the parent's child list is left to `push_group`. A
// repeated location keeps its first group and is marked: groups 5 and 9 at one location leave the
// entry {5, true}.
uint32_t Groups::new_located(Location location, uint32_t parent, Span span, Group&& group) {
  auto id = static_cast<uint32_t>(list.size());
  group.parent = parent;
  group.span = span;
  group.continuation = false;
  list.push_back(std::move(group));
  auto [it, fresh] = locations.try_emplace(location, LocatedGroup{id, false});
  if (!fresh) it->second.several = true;
  return id;
}

// Appends the reference only: the child's `parent` field stays as it was, so both must be kept in
// step by the caller.
SourceResult<uint32_t> Groups::push_group(uint32_t parent, uint32_t child) {
  if (parent >= list.size() || child >= list.size()) return Err(internal("group number out of range"));
  list[parent].children.emplace_back(GroupRef{child});
  return child;
}

// Unlike `push_group` this does not check its numbers, so the parent must already exist.
void Groups::push_groups(uint32_t parent, const std::vector<uint32_t>& children) {
  for (uint32_t c : children) list[parent].children.emplace_back(GroupRef{c});
}

// Both orders are kept: children {7, 8} put before an own list {3} give 7, 8, 3.
void Groups::prepend_groups(uint32_t parent, const std::vector<uint32_t>& children) {
  std::vector<GroupChild>& own = list[parent].children;
  std::vector<GroupChild> front;
  front.reserve(children.size() + own.size());
  for (uint32_t c : children) front.emplace_back(GroupRef{c});
  for (GroupChild& c : own) front.push_back(std::move(c));
  own = std::move(front);
}

Breakable Groups::breakable(uint32_t group) const {
  const Group& g = list[group];
  switch (g.kind) {
    case GroupKind::Artifact: return {2, 1};
    case GroupKind::Link: return {1, 1};
    case GroupKind::Paragraph: return {1, 0};
    case GroupKind::TextAttr: return {2, 2};
    case GroupKind::StandardTag: {
      // A tag already moved out by `take_tag`, or a number still `kNone`, counts as unsplittable.
      if (g.number >= tags.size() || !tags[g.number]) return {0, 0};
      switch (tags[g.number]->kind) {
        case pw::StructKind::P: return {1, 0};
        case pw::StructKind::Span:
        case pw::StructKind::Strong:
        case pw::StructKind::Em: return {2, 1};
        case pw::StructKind::Reference:
        case pw::StructKind::Code:
        case pw::StructKind::Link: return {1, 1};
        default: return {0, 0};
      }
    }
    default: return {0, 0};
  }
}

// The copy starts without children and is not yet listed under `new_parent`. Mode 1 passes here,
// since the profiles are not known to this class; that condition rests with the caller.
SourceResult<uint32_t> Groups::break_group(uint32_t group, uint32_t new_parent) {
  if (group >= list.size()) return Err(internal("group number out of range"));
  if (breakable(group).mode == 0) return Err(internal("cannot break this group", list[group].span));
  Group copy;
  const Group& old = list[group];
  copy.kind = old.kind;
  copy.span = old.span;
  copy.sub = old.sub;
  copy.number = old.number;
  copy.bbox = old.bbox;
  copy.elem = old.elem;
  copy.lang = old.lang;
  copy.parent = new_parent;
  copy.continuation = true;
  // Each half needs a tag of its own, because `take_tag` empties the slot on the first take. The
  // push to `list` comes last, as it may move the group that `old` refers to.
  if (copy.kind == GroupKind::StandardTag) copy.number = add_tag(*tags[old.number]);
  list.push_back(std::move(copy));
  return static_cast<uint32_t>(list.size() - 1);
}

uint32_t Groups::add_tag(StandardTag tag) {
  tags.emplace_back(std::move(tag));
  return static_cast<uint32_t>(tags.size() - 1);
}

uint32_t Groups::push_tag(uint32_t parent, StandardTag tag) {
  Group g;
  g.kind = GroupKind::StandardTag;
  g.number = add_tag(std::move(tag));
  g.parent = parent;
  list.push_back(std::move(g));
  auto id = static_cast<uint32_t>(list.size() - 1);
  list[parent].children.emplace_back(GroupRef{id});
  return id;
}

// The slot is emptied but stays in the list, so the numbers of later tags do not shift.
SourceResult<StandardTag> Groups::take_tag(uint32_t number) {
  if (number >= tags.size() || !tags[number]) return Err(internal("tag"));
  StandardTag tag = std::move(*tags[number]);
  tags[number].reset();
  return tag;
}

// Raw lengths are divided by 127, so a raw 254 becomes 2.0. Without a page there is no box.
std::optional<std::pair<uint32_t, std::array<float, 4>>> BBoxCtx::to_pdf() const {
  if (!page) return std::nullopt;
  auto pt = [](Abs a) { return static_cast<float>(a.to_raw() / 127.0); };
  return std::pair{*page, std::array<float, 4>{pt(min.x), pt(min.y), pt(max.x), pt(max.y)}};
}

SourceResult<void> finish_contexts(Tagging& state) {
  // Figures first: a figure's captions may move into the table it wraps, before its rows.
  for (size_t id = 0; id < state.contexts.figures.size(); ++id) finish_figure(state, static_cast<uint32_t>(id));
  // The first table that fails ends the work, and the grids are then left unfinished.
  for (size_t id = 0; id < state.contexts.tables.size(); ++id)
    RUNEL_TRY(finish_table(state, static_cast<uint32_t>(id)));
  for (const GridCtx& grid : state.contexts.grids) {
    if (grid.group >= state.groups.list.size()) return Err(internal("grid group out of range"));
    grid.finish(state.groups);
  }
  return {};
}

uint32_t reserve_placeholder(Tagging& state) {
  state.placeholders.emplace_back();
  return static_cast<uint32_t>(state.placeholders.size() - 1);
}

// A number out of range and a second fill give the same error; the first id is kept.
SourceResult<void> fill_placeholder(Tagging& state, uint32_t placeholder, pw::AnnotationId id) {
  if (placeholder >= state.placeholders.size() || state.placeholders[placeholder])
    return Err(internal("annotation to be uninitialized"));
  state.placeholders[placeholder] = id;
  return {};
}

void push_text(Groups& groups, Group& group, const TextAttrs& attrs, pw::ContentId id) {
  if (attrs.empty()) {
    group.children.emplace_back(id);
    return;
  }
  // Only the last child can be extended, so order is preserved: equal attributes on pieces 1, 2
  // and 4 with plain text as piece 3 give a run of two, a plain id and a second run.
  if (!group.children.empty())
    if (const auto* ref = std::get_if<TextRunRef>(&group.children.back());
        ref && groups.runs[ref->index].attrs == attrs) {
      groups.runs[ref->index].ids.push_back(id);
      return;
    }
  // The index is read before the run is appended, so it names the run added on the next line.
  group.children.emplace_back(TextRunRef{static_cast<uint32_t>(groups.runs.size())});
  groups.runs.push_back(TextRun{{id}, attrs});
}

}  // namespace runel::pdf_export::tags
