#include "markup.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "markup_reuse.h"
#include "rules.h"
#include "runel/eval/url.h"
#include "runel/library/foundations/capability.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/reference.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/gen/text/smartquote.gen.h"
#include "runel/library/model/link.h"
#include "runel/library/model/supplement.h"
#include "runel/library/text/linebreak.h"
#include "runel/library/text/space.h"
#include "runel/library/text/text_elem.h"

namespace runel {

namespace {

// A set or show rule of the run, waiting for the content after it. `start` is where that content
// begins among the run's items; a recipe without a selector has to be applied, everything else
// is a style list.
struct Pending {
  size_t start;
  std::optional<Styles> styles;
  std::optional<Recipe> recipe;
};

// The items from `start` on, taken out of `items`, as one content.
Content take_sequence(std::vector<Content>& items, size_t start) {
  // Every run without rules takes all of its items: hand the list over instead of copying it.
  if (start == 0) {
    Content content = Content::sequence(std::move(items));
    items.clear();
    return content;
  }
  auto first = items.begin() + static_cast<std::ptrdiff_t>(start);
  std::vector<Content> tail(std::make_move_iterator(first), std::make_move_iterator(items.end()));
  items.erase(first, items.end());
  return Content::sequence(std::move(tail));
}

// Style lists of directly nested rules, innermost first, as one list with the outermost in front.
// Joining them once keeps a run of many rules linear; merging them one by one into the styled
// content would copy its list every time.
Styles join_styles(std::vector<Styles>& group) {
  if (group.size() == 1) return std::move(group.front());
  // Two rules in a row, the usual case: the outer list's entries move in front of the inner's
  // instead of both being copied.
  if (group.size() == 2) {
    Styles joined = std::move(group[0]);
    joined.apply(std::move(group[1]));
    return joined;
  }
  size_t total = 0;
  for (const Styles& styles : group) total += styles.size();
  SharedVec<HashedStyle> entries;
  entries.reserve(total);
  for (auto it = group.rbegin(); it != group.rend(); ++it) {
    for (const HashedStyle& entry : it->entries()) entries.push(entry);
  }
  return Styles::from_entries(std::move(entries));
}

void flush_styles(Content& content, std::vector<Styles>& group) {
  if (group.empty()) return;
  content = std::move(content).styled_with_map(join_styles(group));
  group.clear();
}

// Wraps the content after each rule in that rule, from the innermost rule outwards, and joins
// the run into one content. Built as a loop so that a run of many rules needs no deep stack.
SourceResult<Content> wrap_rules(Vm& vm, std::vector<Content> items, std::vector<Pending> pending) {
  Content content = take_sequence(items, pending.empty() ? 0 : pending.back().start);
  std::vector<Styles> group;
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    if (it->styles) {
      group.push_back(std::move(*it->styles));
    } else {
      flush_styles(content, group);
      Context context = vm.context;
      content = RUNEL_TRY(std::move(content).styled_with_recipe(vm.engine, context, std::move(*it->recipe)));
    }
    size_t outer_start = std::next(it) == pending.rend() ? 0 : std::next(it)->start;
    if (outer_start == it->start) continue;  // nothing else in the outer rule's content
    flush_styles(content, group);
    items.push_back(std::move(content));
    content = take_sequence(items, outer_start);
  }
  flush_styles(content, group);
  return content;
}

// Labels the last item of the run from `start` on that labels do not pass over. Returns that item's
// place among the items, or none when the label warned.
std::optional<size_t> attach_label(Vm& vm, std::vector<Content>& items, size_t start, Label label, Span span) {
  for (size_t i = items.size(); i > start; --i) {
    Content& item = items[i - 1];
    if (item.elem().can(capabilities::kLabelTransparent)) continue;
    const bool again = item.header().label.has_value();
    if (again) {
      vm.engine.sink.warn(CompilerDiagnostic::warning_at(item.span(), SharedString("content labelled multiple times"))
                              .and_hint(SharedString("only the last label is used, the rest are ignored")));
    }
    item = vm.inspected ? std::move(item).labelled(label) : markup_reuse::labelled(std::move(item), label);
    return again ? std::nullopt : std::optional<size_t>(i - 1);
  }
  std::string message = "label `" + std::string(label.repr().view()) + "` is not attached to anything";
  vm.engine.sink.warn(CompilerDiagnostic::warning_at(span, SharedString(message)));
  return std::nullopt;
}

// Everything an evaluation reported so far, counted: a kept run replays none of it.
size_t reports(const Sink& sink) {
  return sink.warnings().size() + sink.delayed().size() + sink.introspections().size() + sink.values().size();
}

SourceResult<Content> eval_body(Vm& vm, ast::Markup body) { return eval_markup(vm, body); }

// The markup's items; with a trail, its runs are looked for there first.
SourceResult<Content> eval_markup_along(Vm& vm, ast::Markup markup, markup_reuse::Trail* trail) {
  std::optional<FlowEvent> held = std::exchange(vm.flow, std::nullopt);
  const bool runs = !vm.inspected && markup_reuse::keeping();
  // Most bodies of strong or emphasised text, headings and items are one text: its content is the
  // markup's, with no list or sequence to build.
  if (!runs && markup.to_untyped().children().size() == 1) {
    if (vm.engine.route.cancelled()) return Err(Route::cancelled_at(markup.span()));
    if (const std::optional<ast::Expr> item = ast::Markup::item_of(markup.to_untyped().children(), 0)) {
      std::optional<Content> alone;
      if (std::optional<SourceResult<void>> made = markup_item_alone(vm, *item, alone)) {
        RUNEL_TRY(std::move(*made));
        if (held) vm.flow = std::move(held);
        return std::move(*alone);
      }
    }
  }
  std::vector<Content> items;
  // Every item is one child: the children bound the items without a walk that casts each of them.
  items.reserve(markup.to_untyped().children().size());
  std::vector<Pending> pending;
  // Where the current run starts: a rule begins a new one, and labels look no further back.
  size_t run_start = 0;
  // Children covered by a kept run up to `kept_end`; the run being evaluated, to keep once its
  // last child is in, from `made_from` among the items.
  const std::span<const SyntaxNode> children = markup.to_untyped().children();
  size_t kept_end = 0;
  size_t made_begin = 0, made_end = 0, made_from = 0;
  // Whether the run being evaluated labelled only its own items, and what was reported before it:
  // kept, its contents must be all it gave.
  bool made_alone = false;
  size_t made_reports = 0;
  auto keep_made = [&](size_t at) {
    if (at + 1 != made_end || !made_alone || reports(vm.engine.sink) != made_reports) return;
    const std::span<const SyntaxNode> run = children.subspan(made_begin, made_end - made_begin);
    const std::span<const Content> contents = std::span<const Content>(items).subspan(made_from);
    if (trail != nullptr) {
      trail->keep(run, contents, &vm);
    } else {
      markup_reuse::keep_run(run, contents, &vm);
    }
  };
  // A trail asks for what its next runs hold itself.
  markup_reuse::LookAhead ahead(children);
  if (runs && trail == nullptr) ahead.reach(0);
  // By index, so that a kept run is skipped without casting each of its children.
  for (size_t at = 0; at < children.size(); at = std::max(at + 1, kept_end)) {
    if (vm.engine.route.cancelled()) return Err(Route::cancelled_at(markup.span()));
    const std::optional<ast::Expr> item = ast::Markup::item_of(children, at);
    if (!item) continue;
    const ast::Expr expr = *item;
    if (runs && at >= made_end) {
      const std::optional<size_t> kept =
          trail != nullptr ? trail->find(at, items, &vm) : markup_reuse::find_run(children, at, items, &vm);
      if (kept) {
        if (trail == nullptr) ahead.reach(*kept);
        kept_end = *kept;
        continue;
      }
      const size_t end = markup_reuse::run_end(children, at);
      if (end > at) {
        if (trail == nullptr) ahead.reach(end);
        made_begin = at;
        made_end = end;
        made_from = items.size();
        made_alone = true;
        made_reports = reports(vm.engine.sink);
      }
    }
    if (std::optional<ast::SetRule> rule = expr.cast<ast::SetRule>()) {
      Styles styles = RUNEL_TRY(eval_set_rule(vm, *rule));
      if (vm.flow) break;
      run_start = items.size();
      pending.push_back(Pending{run_start, std::move(styles), std::nullopt});
      continue;
    }
    if (std::optional<ast::ShowRule> rule = expr.cast<ast::ShowRule>()) {
      Recipe recipe = RUNEL_TRY(eval_show_rule(vm, *rule));
      if (vm.flow) break;
      run_start = items.size();
      // A recipe with a selector only becomes a style of the content after it.
      if (recipe.selector()) {
        pending.push_back(Pending{run_start, Styles::from(Style(std::move(recipe))), std::nullopt});
      } else {
        pending.push_back(Pending{run_start, std::nullopt, std::move(recipe)});
      }
      continue;
    }
    if (std::optional<SourceResult<void>> pushed = push_markup_item(vm, expr, items, runs)) {
      RUNEL_TRY(std::move(*pushed));
      if (vm.flow) break;
      if (runs) keep_made(at);
      continue;
    }
    Value value = RUNEL_TRY(eval_expr(vm, expr));
    if (value.kind() == ValueKind::Label) {
      std::optional<size_t> target = attach_label(vm, items, run_start, value.as<Label>(), expr.span());
      if (!target || *target < made_from) made_alone = false;
    } else {
      items.push_back(display(std::move(value)).spanned(expr.span()));
    }
    if (vm.flow) break;
    if (runs) keep_made(at);
  }
  Content content = RUNEL_TRY(wrap_rules(vm, std::move(items), std::move(pending)));
  if (held) vm.flow = std::move(held);
  return content;
}

}  // namespace

SourceResult<Content> eval_markup(Vm& vm, ast::Markup markup) { return eval_markup_along(vm, markup, nullptr); }

SourceResult<Content> eval_main_markup(Vm& vm, ast::Markup markup, FileId file) {
  if (vm.inspected || !markup_reuse::keeping()) return eval_markup(vm, markup);
  markup_reuse::Trail trail(file, markup.to_untyped().children());
  const TopNames names(vm);
  SourceResult<Content> content = eval_markup_along(vm, markup, &trail);
  if (content.is_ok() && !vm.flow) trail.save();
  return content;
}

Content eval_text(ast::Text node) { return TextElem::packed(node.get()); }

Content eval_space(ast::Space) { return SpaceElem::shared(); }

Content eval_linebreak(ast::Linebreak) { return LinebreakElem::shared(); }

// Paragraph breaks are as frequent as spaces, so they share one element as well.
Content eval_parbreak(ast::Parbreak) { return ParbreakElem::shared(); }

SourceResult<Content> eval_smart_quote(Vm&, ast::SmartQuote node) {
  SmartQuoteElem quote;
  quote.double_ = node.double_();
  return pack(std::move(quote));
}

SourceResult<Content> eval_strong(Vm& vm, ast::Strong node) {
  Content body = RUNEL_TRY(eval_body(vm, node.body()));
  return pack(StrongElem{std::nullopt, std::move(body)});
}

SourceResult<Content> eval_emph(Vm& vm, ast::Emph node) {
  Content body = RUNEL_TRY(eval_body(vm, node.body()));
  return pack(EmphElem{std::move(body)});
}

// Each line keeps its own span, so highlighting and diagnostics can point into the block.
SourceResult<Content> eval_raw(Vm&, ast::Raw node) {
  SharedVec<RawTextLine> lines;
  for (ast::Text line : node.lines()) lines.push(RawTextLine{line.get(), line.span()});
  RawElem raw;
  raw.text = RawContent::lines(std::move(lines));
  raw.block = node.block();
  if (std::optional<ast::RawLang> lang = node.lang()) raw.lang = std::optional<Str>(lang->get());
  return pack(std::move(raw));
}

SourceResult<Content> eval_link(Vm&, ast::Link node) {
  auto url = Url::new_(node.get());
  if (url.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(node.span(), url.error())});
  const SharedString& dest = url.value().as_str();
  Content body = TextElem::packed(SharedString(link::display_text(dest.view())));
  return pack(LinkElem{LinkTarget{Destination::url(dest)}, std::move(body)});
}

SourceResult<Value> eval_label(Vm&, ast::Label node) {
  std::string_view name = node.get();
  if (name.empty()) return Err(diag::internal_error("unexpected empty label").into_diagnostics(node.span()));
  return Value(Label::from_name(name));
}

SourceResult<Content> eval_ref(Vm& vm, ast::Ref node) {
  std::string_view target = node.target();
  if (target.empty()) return Err(diag::internal_error("unexpected empty reference").into_diagnostics(node.span()));
  RefElem ref{Label::from_name(target), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  if (std::optional<ast::ContentBlock> block = node.supplement()) {
    Content supplement = RUNEL_TRY(eval_content_block(vm, *block));
    ref.supplement = Smart<std::optional<Supplement>>::custom(Supplement::content(std::move(supplement)));
  }
  return pack(std::move(ref));
}

SourceResult<Content> eval_heading(Vm& vm, ast::Heading node) {
  Content body = RUNEL_TRY(eval_body(vm, node.body()));
  HeadingElem heading;
  heading.depth = NonZero<uint64_t>::make(std::max<uint64_t>(node.depth(), 1));
  heading.body = std::move(body);
  return pack(std::move(heading));
}

SourceResult<Content> eval_list_item(Vm& vm, ast::ListItem node) {
  Content body = RUNEL_TRY(eval_body(vm, node.body()));
  return pack(ListItem{std::move(body)});
}

SourceResult<Content> eval_enum_item(Vm& vm, ast::EnumItem node) {
  Content body = RUNEL_TRY(eval_body(vm, node.body()));
  EnumItem item;
  if (std::optional<uint64_t> number = node.number()) item.number = Smart<uint64_t>::custom(*number);
  item.body = std::move(body);
  return pack(std::move(item));
}

SourceResult<Content> eval_term_item(Vm& vm, ast::TermItem node) {
  Content term = RUNEL_TRY(eval_body(vm, node.term()));
  Content description = RUNEL_TRY(eval_body(vm, node.description()));
  return pack(TermItem{std::move(term), std::move(description)});
}

}  // namespace runel
