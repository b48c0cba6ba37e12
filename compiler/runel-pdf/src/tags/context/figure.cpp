/*
 * Settles how a figure shows up in the tag tree once its content has been grouped. `finish_figure`
 * fixes the outcome and hands each collected caption a new parent; `build_tag` then turns the
 * outcome into an element or none. `finish_figure` must therefore run first, since until then the
 * outcome is still the default, Division.
 */
#include "tags/context/figure.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/figure.gen.h"
#include "tags/groups.h"

namespace runel::pdf_export::tags {

namespace {

std::optional<Str> alt_of(const FigureCtx& ctx) { return unpack<FigureElem>(ctx.figure).alt_with(StyleChain()); }

// Groups that only pass their content on, which the look for the figure's one child sees through.
bool passes_through(GroupKind kind) {
  return kind == GroupKind::Located || kind == GroupKind::PlacedElsewhere || kind == GroupKind::Paragraph ||
         kind == GroupKind::TextAttr || kind == GroupKind::Transparent;
}

// Null unless the group holds exactly one child and that child is a group; a lone leaf or two
// siblings end the walk down.
const GroupRef* only_group_child(const Group& g) {
  if (g.children.size() != 1) return nullptr;
  return std::get_if<GroupRef>(&g.children.front());
}

}  // namespace

std::optional<pdf_writer::TagNode> FigureCtx::build_tag() const {
  if (outcome == Outcome::None) return std::nullopt;
  pdf_writer::TagNode node;
  node.kind = outcome == Outcome::Figure ? pdf_writer::StructKind::Figure : pdf_writer::StructKind::Div;
  if (std::optional<Str> alt = alt_of(*this)) node.attrs->alt = std::string(alt->view());
  node.attrs->placement_block = true;
  return node;
}

void finish_figure(Tagging& state, uint32_t id) {
  Groups& groups = state.groups;
  FigureCtx& ctx = state.contexts.figures[id];
  uint32_t wrapper = groups.list[ctx.group].parent;
  bool decided = false;
  if (alt_of(ctx)) {
    ctx.outcome = FigureCtx::Outcome::Figure;
    decided = true;
  }
  // Bounded by the number of groups: parents and children never form a cycle, but a broken table
  // must not hang the export.
  uint32_t current = ctx.group;
  // Example: figure > Paragraph > Table skips the paragraph, stops at the table and yields None. A
  // figure > Paragraph > text chain runs out undecided and stays a Division, as the figure has a
  // group child.
  for (size_t steps = 0; !decided && steps < groups.list.size(); ++steps) {
    const GroupRef* child = only_group_child(groups.list[current]);
    if (!child || child->id >= groups.list.size()) break;
    current = child->id;
    GroupKind kind = groups.list[current].kind;
    if (passes_through(kind)) continue;
    if (kind == GroupKind::Table) {
      std::vector<uint32_t> captions = std::move(ctx.captions);
      // A moved-from vector has no guaranteed content; emptying it keeps the captions from being
      // placed a second time in the wrapper below.
      ctx.captions.clear();
      for (uint32_t caption : captions) groups.list[caption].parent = current;
      groups.prepend_groups(current, captions);
    }
    ctx.outcome = FigureCtx::Outcome::None;
    decided = true;
  }
  if (!decided) {
    bool any_group = false;
    for (const GroupChild& child : groups.list[ctx.group].children)
      any_group = any_group || std::holds_alternative<GroupRef>(child);
    if (!any_group) ctx.outcome = FigureCtx::Outcome::Figure;
  }
  if (ctx.captions.empty() || wrapper >= groups.list.size()) return;
  for (uint32_t caption : ctx.captions) groups.list[caption].parent = wrapper;
  groups.prepend_groups(wrapper, ctx.captions);
}

}  // namespace runel::pdf_export::tags
