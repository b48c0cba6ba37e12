// Reading content's fields by name: `at`, `has` and `fields` of the language, the messages of a
// failed read, and materialising the fields that the style chain decides.
//
// Reads never change the content; `materialize` changes the caller's handle only (copy on write).
#pragma once

#include <optional>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/errors.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/value.h"

namespace runel {

class StyleChain;

// The field's value; "label" reads the header's label.
Result<Value, FieldAccessError> get_field_by_name(const Content& content, std::string_view field);
// The same with the failure's message.
MessageResult<Value> field_by_name(const Content& content, std::string_view field);
// The same, or the default when one was given.
MessageResult<Value> content_at(const Content& content, std::string_view field, std::optional<Value> default_);
// Whether the content sets the field (or carries a label, for "label").
bool content_has(const Content& content, std::string_view field);
// Every set field in table order, then the label.
Dict content_fields(const Content& content);
// Writes what the chain decides into every stored settable field the content leaves unset.
void materialize(Content& content, StyleChain styles);

}  // namespace runel
