// Markup evaluated in a world of the built-in fonts and laid out into pages through `create`, with
// the compiler's routine table (evaluation, realization, the paged rules, the flow) unless a test
// hands it another.
#pragma once

#include <string>
#include <string_view>

#include "runel/layout/paged_document.h"
#include "runel/library/foundations/styles.h"
#include "runel/test_support/worlds.h"

namespace runel::test_support {

// The compiler's routine table.
const Routines& full_routines();

class DocumentRun : public MemoryRun {
 public:
  DocumentRun(std::string_view path, std::string markup, const Routines& table = full_routines(),
              EvalFailure on_failure = EvalFailure::FailTest);

  // Lays the content out under the root styles; the evaluation's errors when it failed.
  SourceResult<PagedDocument> create(const Styles& root = Styles());
  // The first error's message of a failed layout, "ok" after a successful one.
  std::string error(const Styles& root = Styles());
};

}  // namespace runel::test_support
