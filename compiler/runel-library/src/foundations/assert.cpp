/*
 * Turns the outcome of a check into a result value: success comes back as a NoneValue, failure as
 * an Err carrying the finished message text. The three assertions return early when the check
 * holds, so operands are printed and strings joined just on failure, while panic fails on every
 * call. A message given by the caller takes the place of the printed operands instead of being
 * added to them.
 */
#include "runel/library/gen/foundations/assert.gen.h"

#include <string>

#include "runel/library/foundations/compare.h"

namespace runel::foundations {

MessageResult<NoneValue> panic(std::vector<Value> values) {
  std::string message = "panicked";
  for (size_t i = 0; i < values.size(); ++i) {
    // Without values the message stays a bare "panicked"; the strings a and b give "panicked with:
    // a, b".
    message += i == 0 ? " with: " : ", ";
    // Strings read as their text: a panic message is written for people, not for the parser.
    if (const SharedString* text = values[i].try_as<SharedString>()) {
      message += text->view();
    } else {
      message += values[i].repr().view();
    }
  }
  return Err(SharedString(message));
}

MessageResult<NoneValue> assert_that(bool condition, std::optional<Str> message) {
  if (condition) return NoneValue{};
  if (message) return Err(SharedString("assertion failed: " + message->str()));
  return Err(SharedString("assertion failed"));
}

MessageResult<NoneValue> assert_eq(Value left, Value right, std::optional<Str> message) {
  if (ops::equal(left, right)) return NoneValue{};
  if (message) return Err(SharedString("equality assertion failed: " + message->str()));
  return Err(SharedString("equality assertion failed: value " + left.repr().str() + " was not equal to " +
                          right.repr().str()));
}

MessageResult<NoneValue> assert_ne(Value left, Value right, std::optional<Str> message) {
  if (!ops::equal(left, right)) return NoneValue{};
  if (message) return Err(SharedString("inequality assertion failed: " + message->str()));
  return Err(SharedString("inequality assertion failed: value " + left.repr().str() + " was equal to " +
                          right.repr().str()));
}

}  // namespace runel::foundations
