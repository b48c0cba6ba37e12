#include "rules/not_laid_out.h"

#include <algorithm>
#include <array>
#include <string>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/element.h"

namespace runel::rules {

namespace {

// The rows of the paged rule table that `register_` does not enter yet. Without a rule these
// elements reach the collectors as they are, which drop them.
constexpr std::array<ElementOf, 0> kNotLaidOut{};

}  // namespace

std::span<const ElementOf> not_laid_out() { return kNotLaidOut; }

bool is_not_laid_out(const ContentVtable& element) {
  return std::any_of(kNotLaidOut.begin(), kNotLaidOut.end(),
                     [&](ElementOf row) { return &row() == &element; });
}

void warn_dropped(Engine& engine, const Content& content, std::string_view ignored) {
  std::string message(content.elem().name());
  message += is_not_laid_out(content.elem().vtable()) ? std::string_view(" is not laid out yet") : ignored;
  engine.sink.warn(CompilerDiagnostic::warning_at(content.span(), SharedString(message)));
}

}  // namespace runel::rules
