// Completions after a dot behind an expression (the members of its value) and after an unfinished
// "<" (the labels of the last laid-out document).
#pragma once

#include <optional>

namespace runel {

class CompletionContext;
class Styles;
class Value;

namespace complete {

bool complete_field_accesses(CompletionContext& ctx);
bool complete_open_labels(CompletionContext& ctx);

}  // namespace complete

// Methods, scope members, fixed fields and the members of the value's kind; `styles` are those in
// effect where the value was seen, which give an element function's settable fields.
void push_member_entries(CompletionContext& ctx, const Value& value, const Styles* styles);
// The labels of the context's document, bracketed as the text around the cursor needs.
void push_label_entries(CompletionContext& ctx);

}  // namespace runel
