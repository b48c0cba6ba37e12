// Replaying the built tree while pages are drawn: the cursor through the progress log, artifact
// sequences, and the spans that carry text into the structure tree.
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

// List items' labels and bodies go to their list's context, a term's label to its item's body,
// which hands it on with itself. True when the group was placed so.
SourceResult<bool> hand_to_context(Tagging& state, uint32_t group) {
  Groups& groups = state.groups;
  GroupKind kind = groups.list[group].kind;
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

}  // namespace

SourceResult<void> tag_start(Tagging& state, std::optional<std::array<float, 2>> page_size, pw::Surface& surface) {
  auto [before, group] = RUNEL_TRY(advance_cursor(state));
  if (before == group) return {};
  const Group& g = state.groups.list[group];
  TagContext& c = innermost_context(state);
  if (!c.artifact && g.kind == GroupKind::Artifact) {
    ArtifactState artifact{group, g.sub, std::nullopt};
    // A background under PDF 1.7 needs its box: the page's.
    if (artifact.type == 10 && state.version < 4) {
      if (page_size)
        artifact.box = std::array<float, 4>{0, 0, (*page_size)[0], (*page_size)[1]};
      else
        artifact.type = 11;
    }
    c.artifact = artifact;
    start_artifact(surface, artifact);
  }
  if (g.kind == GroupKind::TextAttr) {
    c.sources.push_back(AttrSourceEntry{group, static_cast<AttrSource>(g.sub), g.elem ? &*g.elem : nullptr});
    c.cache.reset();
  }
  return {};
}

SourceResult<void> tag_end(Tagging& state, pw::Surface& surface) {
  auto [before, group] = RUNEL_TRY(advance_cursor(state));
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
  c.cache.reset();
  if (!c.sources.empty() && c.sources.back().group == group) c.sources.pop_back();
  uint32_t parent = g.parent;
  if (RUNEL_TRY(hand_to_context(state, group))) return parent;
  // Located elements would take the groups of frames placed elsewhere here; those frames are
  // tagged where they are drawn for now.
  RUNEL_TRY(state.groups.push_group(parent, group));
  return parent;
}

void page_start(Tagging& state, pw::Surface& surface) {
  if (const auto& artifact = innermost_context(state).artifact) start_artifact(surface, *artifact);
}

void page_end(Tagging& state, pw::Surface& surface) {
  if (innermost_context(state).artifact) surface.end_tagged();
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
  push_text(group, attrs, id);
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
