#include <utility>
#include <vector>

#include "markup.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel {

// TODO: labels, set and show rules.
SourceResult<Content> eval_markup(Vm& vm, ExprIter begin, ExprIter end) {
  std::vector<Content> seq;
  for (ExprIter it = begin; it != end; ++it) {
    Value value = RUNEL_TRY(eval_expr(vm, *it));
    seq.push_back(display(std::move(value)));
    if (vm.flow) break;
  }
  return Content::sequence(std::move(seq));
}

SourceResult<Content> eval_text(Vm&, ast::Text node) { return TextElem::packed(node.get()); }

Content eval_space(ast::Space) { return SpaceElem::shared(); }

Content eval_linebreak(ast::Linebreak) { return Content::empty(); }

Content eval_parbreak(ast::Parbreak) { return Content::empty(); }

SourceResult<Content> eval_smart_quote(Vm&, ast::SmartQuote node) {
  return Err(not_evaluated_yet(node.span(), "smart quotes"));
}

SourceResult<Content> eval_strong(Vm&, ast::Strong node) { return Err(not_evaluated_yet(node.span(), "strong contents")); }

SourceResult<Content> eval_emph(Vm&, ast::Emph node) { return Err(not_evaluated_yet(node.span(), "emphasized contents")); }

SourceResult<Content> eval_raw(Vm&, ast::Raw node) { return Err(not_evaluated_yet(node.span(), "raw texts")); }

SourceResult<Content> eval_link(Vm&, ast::Link node) { return Err(not_evaluated_yet(node.span(), "links")); }

SourceResult<Value> eval_label(Vm&, ast::Label node) { return Err(not_evaluated_yet(node.span(), "labels")); }

SourceResult<Content> eval_ref(Vm&, ast::Ref node) { return Err(not_evaluated_yet(node.span(), "references")); }

SourceResult<Content> eval_heading(Vm&, ast::Heading node) { return Err(not_evaluated_yet(node.span(), "headings")); }

SourceResult<Content> eval_list_item(Vm&, ast::ListItem node) { return Err(not_evaluated_yet(node.span(), "list items")); }

SourceResult<Content> eval_enum_item(Vm&, ast::EnumItem node) { return Err(not_evaluated_yet(node.span(), "enum items")); }

SourceResult<Content> eval_term_item(Vm&, ast::TermItem node) { return Err(not_evaluated_yet(node.span(), "term items")); }

}  // namespace runel
