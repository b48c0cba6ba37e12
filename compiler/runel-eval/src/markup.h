// Markup: text, spaces, breaks, strong and emphasized content, raw text, links, labels,
// references, headings and list items, and the markup run that attaches labels and rules.
#pragma once

#include "code.h"

namespace runel {

// The markup's expressions as one sequence; a label attaches to the content before it, a set or
// show rule styles the rest.
SourceResult<Content> eval_markup(Vm& vm, ast::Markup markup);
// The same for the top level of a main file evaluated again: it follows the runs the evaluation
// before took, in order, where it can.
SourceResult<Content> eval_main_markup(Vm& vm, ast::Markup markup, FileId file);

Content eval_text(ast::Text node);
Content eval_space(ast::Space node);
Content eval_linebreak(ast::Linebreak node);
Content eval_parbreak(ast::Parbreak node);
SourceResult<Content> eval_smart_quote(Vm& vm, ast::SmartQuote node);
SourceResult<Content> eval_strong(Vm& vm, ast::Strong node);
SourceResult<Content> eval_emph(Vm& vm, ast::Emph node);
SourceResult<Content> eval_raw(Vm& vm, ast::Raw node);
SourceResult<Content> eval_link(Vm& vm, ast::Link node);
SourceResult<Value> eval_label(Vm& vm, ast::Label node);
SourceResult<Content> eval_ref(Vm& vm, ast::Ref node);
SourceResult<Content> eval_heading(Vm& vm, ast::Heading node);
SourceResult<Content> eval_list_item(Vm& vm, ast::ListItem node);
SourceResult<Content> eval_enum_item(Vm& vm, ast::EnumItem node);
SourceResult<Content> eval_term_item(Vm& vm, ast::TermItem node);

}  // namespace runel
