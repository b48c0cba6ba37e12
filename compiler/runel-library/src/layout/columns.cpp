/*
 * Parses the arguments of columns and column breaks. Each constructor reuses its set parser, so
 * both accept the same settings, and a setting that is not given stays empty.
 */
#include "runel/library/layout/columns.h"

#include <utility>

#include "runel/library/foundations/args.h"

namespace runel {

SourceResult<ColumnsSet> columns_set(Args& args) {
  ColumnsSet set;
  set.count = RUNEL_TRY(args.find_positional<NonZero<uint64_t>>());
  set.gutter = RUNEL_TRY(args.take_named<Rel<Length>>("gutter"));
  return set;
}

SourceResult<ColumnsFields> columns_construct(Args& args) {
  // The optional settings leave the argument list first; the body is required and fails when
  // missing.
  ColumnsSet set = RUNEL_TRY(columns_set(args));
  Content body = RUNEL_TRY(args.expect_positional<Content>("body"));
  return ColumnsFields{set.count, set.gutter, std::move(body)};
}

SourceResult<ColbreakFields> colbreak_set(Args& args) {
  ColbreakFields set;
  set.weak = RUNEL_TRY(args.take_named<bool>("weak"));
  return set;
}

SourceResult<ColbreakFields> colbreak_construct(Args& args) { return colbreak_set(args); }

}  // namespace runel
