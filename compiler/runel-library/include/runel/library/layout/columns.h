// The argument readers of the `columns` and `colbreak` elements.
#pragma once

#include <cstdint>
#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"

namespace runel {

class Args;

// What a `columns` set rule sets.
struct ColumnsSet {
  std::optional<NonZero<uint64_t>> count;
  std::optional<Rel<Length>> gutter;
};
// The fields of a `columns` call.
struct ColumnsFields {
  std::optional<NonZero<uint64_t>> count;
  std::optional<Rel<Length>> gutter;
  Content body;
};

// `count`, the first positional integer wherever it stands, so that `columns[body]` and
// `columns(3)[body]` both read ("number must be positive" below 1); then `gutter` (named).
SourceResult<ColumnsSet> columns_set(Args& args);
// `count` and `gutter`, then `body`: the next positional argument ("missing argument: body").
SourceResult<ColumnsFields> columns_construct(Args& args);

// What a `colbreak` set rule sets, and the fields of a call: only `weak` (named).
struct ColbreakFields {
  std::optional<bool> weak;
};

SourceResult<ColbreakFields> colbreak_set(Args& args);
SourceResult<ColbreakFields> colbreak_construct(Args& args);

}  // namespace runel
