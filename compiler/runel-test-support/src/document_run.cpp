/*
 * Joins the two stages of a run: the base class evaluates the markup on construction, and `create`
 * lays the resulting content out on demand.
 */
#include "runel/test_support/document_run.h"

#include <utility>

#include "runel/layout/pages.h"

namespace runel::test_support {

DocumentRun::DocumentRun(std::string_view path, std::string markup, const Routines& table, EvalFailure on_failure,
                         const ExtraFiles& files, const TestFonts& fonts)
    : MemoryRun(path, std::move(markup), table, on_failure, files, fonts) {}

SourceResult<PagedDocument> DocumentRun::create(const Styles& root) {
  // Content of a failed evaluation never reaches layout; its errors are returned as if layout had
  // failed.
  if (!eval_errors().empty()) return Err(eval_errors());
  return runel::create(engine(), m_content, StyleChain(root));
}

std::string DocumentRun::error(const Styles& root) {
  SourceResult<PagedDocument> result = create(root);
  return result.is_ok() ? "ok" : result.error()[0].message.str();
}

}  // namespace runel::test_support
