#include "runel/library/layout/define.h"

#include <string_view>

#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/layout/measure.h"

namespace runel::layout {

namespace {

// One row of the module: a type under its language name, or a native function under its own.
struct Definition {
  std::string_view name;
  const NativeTypeData* type = nullptr;
  const NativeFuncData* func = nullptr;
};

constexpr Definition type_row(std::string_view name, const NativeTypeData& type) { return {name, &type, nullptr}; }
constexpr Definition func_row(const NativeFuncData& func) { return {{}, nullptr, &func}; }

// TODO: the element rows (page, pagebreak, v, h, box, block, stack, grid, columns, colbreak, place,
// align, pad, repeat, move, scale, rotate, skew, hide) follow the types, and `layout` follows
// `measure`, once elements have descriptors to bind.
const Definition kDefinitions[] = {
    type_row("length", types::length),
    type_row("angle", types::angle),
    type_row("ratio", types::ratio),
    type_row("relative", types::relative),
    type_row("fraction", types::fraction),
    type_row("direction", types::direction),
    type_row("alignment", types::alignment),
    func_row(kMeasure),
};

}  // namespace

void define(Scope& scope) {
  scope.set_category(DefinitionCategory::Layout);
  for (const Definition& row : kDefinitions) {
    if (row.type) {
      scope.define_type(row.name, *row.type);
    } else {
      scope.define_func_with_data(*row.func);
    }
  }
  scope.clear_category();
}

}  // namespace runel::layout
