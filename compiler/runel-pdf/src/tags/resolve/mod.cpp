// The group tree into the writer's structure tree: elements, Block spans for stray content,
// text runs with their attributes, and languages pushed up the tree. One pass with an explicit
// stack, so trees of any depth resolve.
#include <atomic>

#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/parallel/parallel.h"
#include "runel/utils/populate.h"
#include "tags/resolve/structure.h"
#include "tags/tree/mod.h"

namespace runel::pdf_export::tags {

namespace {

enum class Placement : uint8_t { Grouping, Block, Inline };

Placement placement(pw::StructKind kind) {
  using K = pw::StructKind;
  switch (kind) {
    case K::Part: case K::Art: case K::Sect: case K::Div: case K::BlockQuote: case K::Caption: case K::TOC:
    case K::TOCI: case K::Index: case K::NonStruct: case K::Terms: return Placement::Grouping;
    case K::Span: case K::Quote: case K::Note: case K::Reference: case K::BibEntry: case K::Code: case K::Link:
    case K::Annot: case K::Figure: case K::Formula: case K::Form: case K::Datetime: case K::Strong:
    case K::Em: return Placement::Inline;
    default: return Placement::Block;
  }
}

struct Accumulator {
  std::vector<uint32_t> nodes;
  std::vector<uint32_t> pending;
  bool accepts = false;
};

struct Resolver {
  pw::TagTree tree;
  std::vector<Accumulator> accs;
  // Language slots: 0 is the document's.
  std::vector<std::optional<Locale>> slots;

  uint32_t add(pw::TagNode node) {
    tree.nodes.push_back(std::move(node));
    return static_cast<uint32_t>(tree.nodes.size() - 1);
  }
  // Made in place: nodes are large, and there is one per marked sequence.
  uint32_t leaf(pw::ContentId id) {
    pw::TagNode& n = tree.nodes.emplace_back();
    n.leaf = true;
    n.content = id;
    return static_cast<uint32_t>(tree.nodes.size() - 1);
  }
  uint32_t element(pw::StructKind kind, std::vector<uint32_t> children = {}) {
    pw::TagNode& n = tree.nodes.emplace_back();
    n.kind = kind;
    n.children = std::move(children);
    return static_cast<uint32_t>(tree.nodes.size() - 1);
  }
  void flush(size_t acc) {
    Accumulator& a = accs[acc];
    if (a.pending.empty()) return;
    uint32_t span = element(pw::StructKind::Span, std::move(a.pending));
    tree.nodes[span].attrs->placement_block = true;
    accs[acc].pending.clear();
    accs[acc].nodes.push_back(span);
  }
  void push(size_t acc, uint32_t node) {
    if (accs[acc].accepts) {
      accs[acc].nodes.push_back(node);
      return;
    }
    if (tree.nodes[node].leaf) {
      accs[acc].pending.push_back(node);
      return;
    }
    flush(acc);
    if (placement(tree.nodes[node].kind) == Placement::Inline) tree.nodes[node].attrs->placement_block = true;
    accs[acc].nodes.push_back(node);
  }
  std::vector<uint32_t> finish(size_t acc) {
    flush(acc);
    return std::move(accs[acc].nodes);
  }

  void push_run(size_t acc, const TextRun& run) {
    const TextAttrs& a = run.attrs;
    std::vector<uint32_t> leaves;
    leaves.reserve(run.ids.size());
    for (pw::ContentId id : run.ids) leaves.push_back(leaf(id));
    std::optional<uint32_t> made;
    if (a.decoration || a.script || a.background) {
      uint32_t span = element(pw::StructKind::Span, std::move(leaves));
      pw::StructAttrs& attrs = *tree.nodes[span].attrs;
      if (a.script) {
        attrs.line_height = a.script->line_height;
        attrs.baseline_shift = a.script->baseline_shift;
      }
      attrs.background_color = a.background;
      if (a.decoration) {
        attrs.decoration_type = a.decoration->type;
        attrs.decoration_color = a.decoration->color;
        attrs.decoration_thickness = a.decoration->thickness;
      }
      made = span;
    }
    auto wrap = [&](pw::StructKind kind) {
      made = element(kind, made ? std::vector<uint32_t>{*made} : std::move(leaves));
    };
    if (a.strong) wrap(pw::StructKind::Strong);
    if (a.emph) wrap(pw::StructKind::Em);
    if (made) {
      push(acc, *made);
      return;
    }
    for (uint32_t l : leaves) push(acc, l);
  }
};

// One group being resolved.
struct ResolveStep {
  uint32_t group;
  size_t child = 0;
  // Where the children go, and where the element goes afterwards.
  size_t acc;
  size_t parent_acc;
  size_t slot;
  size_t parent_slot;
  std::optional<uint32_t> node;
  bool own_slot = false;
  // Set below an element with alternative text: what it holds is described by that text, so
  // only links keep their elements.
  bool suppressed = false;
  // The box the children extend: the group's own when it collects one, else its parent's.
  std::optional<uint32_t> box;
  bool own_box = false;
};

// A child's box joins its parent's: one page, or invalid for good once two meet.
void merge_box(BBoxCtx& parent, const BBoxCtx& own) {
  parent.invalid = parent.invalid || own.invalid;
  if (parent.invalid || !own.page) return;
  if (parent.page && *parent.page != *own.page) {
    parent.invalid = true;
    parent.page.reset();
    return;
  }
  if (!parent.page) {
    parent.page = own.page;
    parent.min = own.min;
    parent.max = own.max;
    return;
  }
  parent.min = Point(std::min(parent.min.x, own.min.x), std::min(parent.min.y, own.min.y));
  parent.max = Point(std::max(parent.max.x, own.max.x), std::max(parent.max.y, own.max.y));
}

// An artifact leaves the structure, but the boxes drawn inside it still count for the element
// around it.
SourceResult<void> collect_artifact_boxes(const Tagging& state, std::vector<BBoxCtx>& boxes, uint32_t artifact,
                                          uint32_t slot) {
  struct Walk {
    uint32_t group;
    size_t child;
    uint32_t slot;
    bool own;
  };
  std::vector<Walk> walk{{artifact, 0, slot, false}};
  size_t visited = 0;
  while (!walk.empty()) {
    Walk& w = walk.back();
    const std::vector<GroupChild>& children = state.groups.list[w.group].children;
    if (w.child == children.size()) {
      Walk done = w;
      walk.pop_back();
      if (done.own) merge_box(boxes[walk.back().slot], boxes[done.slot]);
      continue;
    }
    const auto* ref = std::get_if<GroupRef>(&children[w.child++]);
    if (!ref) continue;
    if (ref->id == 0 || ref->id >= state.groups.list.size() || ++visited > state.groups.list.size())
      return Err(internal("group attached twice"));
    const Group& g = state.groups.list[ref->id];
    if (g.bbox < state.contexts.bboxes.size()) {
      boxes.push_back(state.contexts.bboxes[g.bbox]);
      walk.push_back(Walk{ref->id, 0, static_cast<uint32_t>(boxes.size() - 1), true});
    } else {
      walk.push_back(Walk{ref->id, 0, w.slot, false});
    }
  }
  return {};
}

// Whether the group makes an element, written into the fresh node `n`.
SourceResult<bool> group_element(Tagging& state, const Group& g, pw::TagNode& n) {
  using K = pw::StructKind;
  switch (g.kind) {
    case GroupKind::Root: return Err(internal("the root below the root"));
    case GroupKind::Artifact:
    case GroupKind::Located:
    case GroupKind::PlacedElsewhere:
    case GroupKind::TextAttr:
    case GroupKind::Transparent: return false;
    // A Div holding the figure and its captions beside it; nothing when none remain with it.
    case GroupKind::FigureWrapper: {
      if (g.number >= state.contexts.figures.size() || state.contexts.figures[g.number].captions.empty())
        return false;
      n.kind = K::Div;
      break;
    }
    case GroupKind::Outline: n.kind = K::TOC; break;
    case GroupKind::OutlineEntry: n.kind = K::TOCI; break;
    case GroupKind::Grid:
    case GroupKind::GridCell: n.kind = K::Div; break;
    case GroupKind::List:
      n.kind = K::L;
      n.attrs->list_numbering = g.sub;
      break;
    case GroupKind::ListItemLabel:
    case GroupKind::TermsItemLabel: n.kind = K::Lbl; break;
    case GroupKind::ListItemBody:
    case GroupKind::TermsItemBody: n.kind = K::LBody; break;
    case GroupKind::BibEntry: n.kind = K::BibEntry; break;
    case GroupKind::FigureCaption: n.kind = K::Caption; break;
    case GroupKind::Image:
      n.kind = K::Figure;
      n.attrs->placement_block = true;
      if (g.elem)
        if (const auto& alt = unpack<ImageElem>(*g.elem).alt; alt && *alt) n.attrs->alt = (*alt)->str();
      break;
    case GroupKind::Figure: {
      // A figure group made without a context (by hand, as tests and the fuzzer make them) is a
      // plain Figure.
      if (g.number >= state.contexts.figures.size()) {
        n.kind = K::Figure;
        n.attrs->placement_block = true;
        break;
      }
      std::optional<pw::TagNode> built = state.contexts.figures[g.number].build_tag();
      if (!built) return false;
      n = std::move(*built);
      break;
    }
    case GroupKind::Equation:
      n.kind = K::Formula;
      if (g.elem) {
        const auto& equation = unpack<EquationElem>(*g.elem);
        if (const auto& alt = equation.alt; alt && *alt) n.attrs->alt = (*alt)->str();
        n.attrs->placement_block = equation.block_with(StyleChain{});
      }
      break;
    case GroupKind::Link: n.kind = K::Link; break;
    case GroupKind::CodeBlock: n.kind = K::Code; break;
    case GroupKind::CodeBlockLine:
    case GroupKind::Paragraph: n.kind = K::P; break;
    case GroupKind::Table: {
      if (g.number >= state.contexts.tables.size()) return Err(internal("table context out of range"));
      pw::TagNode table = state.contexts.tables[g.number].build_tag();
      n.kind = table.kind;
      n.attrs = std::move(table.attrs);
      break;
    }
    // A cell of a table whose grid stayed incomplete keeps its empty tag: its content goes on
    // in the table.
    case GroupKind::TableCell:
      if (g.number < state.groups.tags.size() && !state.groups.tags[g.number])
        return false;
      [[fallthrough]];
    case GroupKind::StandardTag: {
      if (g.number == kNone) return false;
      StandardTag tag = RUNEL_TRY(state.groups.take_tag(g.number));
      n.kind = tag.kind;
      n.level = tag.level;
      n.attrs = std::move(tag.attrs);
      break;
    }
  }
  n.location = g.span.raw();
  return true;
}

// Under PDF/UA-1 heading levels may only go one deeper at a time, starting at 1.
void heading_check(const Tagging& state, uint16_t& last, uint16_t level, Span span, Diagnostics& errors) {
  uint16_t before = last;
  last = level;
  if (!state.profiles.ua || level < before + 2) return;
  if (before == 0) {
    errors.push(CompilerDiagnostic::error_at_str(span, "PDF/UA-1 error: the first heading must be of level 1"));
    return;
  }
  errors.push(CompilerDiagnostic::error_at_str(span, "PDF/UA-1 error: skipped from heading level " +
                                                              std::to_string(before) + " to " + std::to_string(level))
                       .and_hint_str("heading levels must be consecutive"));
}

SourceResult<ResolvedTree> resolve_groups(Tagging& state, Resolver& r);

}  // namespace

SourceResult<ResolvedTree> resolve_tag_tree(Tagging& state) {
  if (state.cursor + 1 != state.log.size() || state.break_cursor != state.breaks.size() ||
      state.logical_cursor != state.logical_children.size())
    return Err(internal("tree traversal didn't complete properly"));
  RUNEL_TRY(finish_contexts(state));
  Resolver r;
  // Nodes are large: growing the list by doubling moved them all several times. A group is one
  // node, a child group is counted as that node, and a run is its leaves and the span around them:
  // counting each child as one more node left a quarter of the list unused, and mapped in.
  size_t estimate = state.groups.list.size();
  for (const Group& g : state.groups.list)
    for (const GroupChild& child : g.children) {
      if (std::holds_alternative<GroupRef>(child)) continue;
      const TextRunRef* run = std::get_if<TextRunRef>(&child);
      estimate += run ? state.groups.runs[run->index].ids.size() + 1 : 1;
    }
  r.tree.nodes.reserve(estimate);
  // The node list is megabytes of fresh memory, whose first writes fault page by page: the pool
  // maps its pages in ahead of the walk that fills them (a third of the walk was the faults).
  std::atomic<bool> walked{false};
  std::optional<SourceResult<ResolvedTree>> resolved;
  const size_t slots = parallel_slots();
  for_each_index(slots > 1 ? 2 : 1, [&](size_t k) {
    if (k == 1) {
      populate_pages(r.tree.nodes.data(), r.tree.nodes.capacity() * sizeof(pw::TagNode), &walked);
      return;
    }
    resolved.emplace(resolve_groups(state, r));
    walked.store(true, std::memory_order_relaxed);
  });
  return std::move(*resolved);
}

namespace {

SourceResult<ResolvedTree> resolve_groups(Tagging& state, Resolver& r) {
  r.accs.reserve(state.groups.list.size() + 1);
  r.slots.reserve(state.groups.list.size() + 1);
  r.slots.push_back(state.groups.list[0].lang);
  r.accs.push_back(Accumulator{});
  Diagnostics errors = std::move(state.errors);
  state.errors = {};

  // A group reached twice would be written twice, or forever when it holds itself.
  std::vector<bool> seen(state.groups.list.size(), false);
  uint16_t last_heading = 0;
  std::vector<BBoxCtx> boxes;
  std::vector<ResolveStep> stack;
  std::vector<std::pair<uint32_t, uint32_t>> located;
  stack.push_back(ResolveStep{0, 0, 0, 0, 0, 0, std::nullopt, false, false, std::nullopt, false});
  while (!stack.empty()) {
    ResolveStep& f = stack.back();
    std::vector<GroupChild>& children = state.groups.list[f.group].children;
    if (f.child < children.size()) {
      GroupChild& child = children[f.child++];
      size_t acc = f.acc, slot = f.slot;
      if (const auto* id = std::get_if<pw::ContentId>(&child)) {
        r.push(acc, r.leaf(*id));
      } else if (const auto* run = std::get_if<TextRunRef>(&child)) {
        r.push_run(acc, state.groups.runs[run->index]);
      } else if (const auto* annot = std::get_if<AnnotationRef>(&child)) {
        // Each placeholder is named once and was filled when its page was finished.
        if (annot->placeholder >= state.placeholders.size() || !state.placeholders[annot->placeholder])
          return Err(internal("annotation placeholder to be filled"));
        pw::TagNode n;
        n.leaf = true;
        n.annotation = *state.placeholders[annot->placeholder];
        state.placeholders[annot->placeholder].reset();
        r.push(acc, r.add(std::move(n)));
      } else {
        uint32_t id = std::get<GroupRef>(child).id;
        if (id == 0 || id >= state.groups.list.size()) return Err(internal("group number out of range"));
        if (seen[id]) return Err(internal("group attached twice"));
        seen[id] = true;
        const Group& g = state.groups.list[id];
        // An artifact's subtree is not part of the structure.
        if (g.kind == GroupKind::Artifact) {
          if (f.box) RUNEL_TRY(collect_artifact_boxes(state, boxes, id, *f.box));
          continue;
        }
        pw::TagNode node;
        bool elem = RUNEL_TRY(group_element(state, g, node));
        bool suppressed = f.suppressed;
        if (suppressed && g.kind != GroupKind::Link) elem = false;
        if (elem && node.kind == pw::StructKind::Hn) heading_check(state, last_heading, node.level, g.span, errors);
        bool described = elem && std::as_const(node.attrs)->alt.has_value();
        ResolveStep next{id, 0, acc, acc, slot, slot, std::nullopt, false, suppressed || described, f.box, false};
        if (g.bbox < state.contexts.bboxes.size()) {
          boxes.push_back(state.contexts.bboxes[g.bbox]);
          next.box = static_cast<uint32_t>(boxes.size() - 1);
          next.own_box = true;
        }
        if (elem) {
          r.flush(acc);
          Placement p = placement(node.kind);
          next.node = r.add(std::move(node));
          located.emplace_back(*next.node, id);
          next.acc = r.accs.size();
          Accumulator& own = r.accs.emplace_back(Accumulator{{}, {}, p != Placement::Grouping});
          // Taking each child as it comes, the element holds about one node per child.
          if (own.accepts) own.nodes.reserve(g.children.size());
          if (has_lang_slot(g.kind)) {
            next.slot = r.slots.size();
            next.own_slot = true;
            r.slots.push_back(g.lang);
          }
        }
        stack.push_back(next);
      }
      continue;
    }
    ResolveStep done = f;
    stack.pop_back();
    if (done.own_box && !stack.empty() && stack.back().box) merge_box(boxes[*stack.back().box], boxes[*done.box]);
    if (!done.node) continue;
    std::optional<std::string> lang;
    if (done.own_slot && r.slots[done.slot]) {
      std::optional<Locale>& parent = r.slots[done.parent_slot];
      const Locale& own = *r.slots[done.slot];
      if (!parent || *parent == own)
        parent = own;
      else
        lang = std::string(own.rfc_3066().view());
    }
    std::vector<uint32_t> nodes = r.finish(done.acc);
    // A continuation that kept nothing leaves no element.
    if (state.groups.list[done.group].continuation && nodes.empty()) continue;
    pw::TagNode& node = r.tree.nodes[*done.node];
    node.children = std::move(nodes);
    node.lang = std::move(lang);
    // Only the page decides: a box made invalid by a child keeps its own.
    using K = pw::StructKind;
    if (done.own_box && (node.kind == K::Table || node.kind == K::Figure || node.kind == K::Formula))
      node.attrs->bbox = boxes[*done.box].to_pdf();
    if (state.profiles.ua) check_structure(state.profiles, r.tree, *done.node, errors);
    r.push(done.parent_acc, *done.node);
  }
  if (!errors.empty()) return Err(std::move(errors));
  r.tree.roots = r.finish(0);
  return ResolvedTree{std::move(r.tree), r.slots[0], std::move(located)};
}

}  // namespace

}  // namespace runel::pdf_export::tags
