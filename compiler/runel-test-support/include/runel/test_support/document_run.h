// Markup evaluated in a world of the built-in fonts and laid out into pages through `create`, with
// the full routine table (evaluation, realization, the paged rules, the flow) unless a test hands it
// another.
#pragma once

#include <string>
#include <string_view>

#include "runel/layout/paged_document.h"
#include "runel/library/foundations/styles.h"
#include "runel/test_support/full_worlds.h"

namespace runel::test_support {

class DocumentRun : public MemoryRun {
 public:
  DocumentRun(std::string_view path, std::string markup, const Routines& table = full_routines(),
              EvalFailure on_failure = EvalFailure::FailTest, const ExtraFiles& files = {},
              const TestFonts& fonts = {});

  // Lays the content out under the root styles; the evaluation's errors when it failed.
  SourceResult<PagedDocument> create(const Styles& root = Styles());
  // The first error's message of a failed layout, "ok" after a successful one.
  std::string error(const Styles& root = Styles());
};

}  // namespace runel::test_support
