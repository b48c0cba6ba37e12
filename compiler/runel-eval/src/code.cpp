#include "code.h"
#include "code.h"

// TODO: stand-ins until this concern is built.

namespace runel {

SourceResult<Value> eval_ident(Vm&, ast::Ident node) { return Err(not_evaluated_yet(node.span(), "identifiers")); }

Value eval_numeric(ast::Numeric) { return Value(); }

SourceResult<Value> eval_code_block(Vm&, ast::CodeBlock node) { return Err(not_evaluated_yet(node.span(), "code blocks")); }

SourceResult<Content> eval_content_block(Vm&, ast::ContentBlock node) { return Err(not_evaluated_yet(node.span(), "content blocks")); }

SourceResult<Array> eval_array(Vm&, ast::Array node) { return Err(not_evaluated_yet(node.span(), "arrays")); }

SourceResult<Dict> eval_dict(Vm&, ast::Dict node) { return Err(not_evaluated_yet(node.span(), "dictionaries")); }

SourceResult<Value> eval_field_access(Vm&, ast::FieldAccess node) { return Err(not_evaluated_yet(node.span(), "field accesses")); }

}  // namespace runel
