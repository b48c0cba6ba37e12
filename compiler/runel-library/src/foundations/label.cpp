/*
 * Creates labels from non-empty names and prints them back, in angle brackets when the lexer
 * accepts the name as a label literal and otherwise as a label call with the name quoted.
 */
#include "runel/library/foundations/label.h"

#include <fmt/format.h>

#include "runel/library/foundations/repr.h"
#include "runel/library/gen/foundations/label.gen.h"
#include "runel/syntax/lexer.h"

namespace runel {

MessageResult<Label> Label::construct(const Str& name) {
  if (name.view().empty()) return Err(SharedString("label name must not be empty"));
  // from_name is reached only with a non-empty name.
  return from_name(name.view());
}

SharedString Label::repr() const {
  ResolvedPicoStr resolved = resolve();  // may hold the text inline: keep it alive
  std::string_view name = resolved.as_str();
  if (lexer::is_valid_label_literal_id(name)) return SharedString(fmt::format("<{}>", name));
  return SharedString(fmt::format("label({})", repr::repr_str(name).view()));
}

namespace label {

MessageResult<Label> construct(Str name) { return Label::construct(name); }

}  // namespace label

}  // namespace runel
