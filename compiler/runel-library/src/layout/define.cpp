/*
 * Registers the layout types, elements and functions in a scope, driven by one constant table.
 * Each row sets one of three pointers and leaves the others null, and define walks the rows from
 * top to bottom, picking the registration call by the pointer it finds. The category is set before
 * the walk and cleared after it, so it is in force while each row is registered.
 */
#include "runel/library/layout/define.h"

#include <string_view>

#include "runel/library/foundations/element.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/columns.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/layout/hide.gen.h"
#include "runel/library/gen/layout/layout.gen.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/layout/repeat.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/layout/stack.gen.h"
#include "runel/library/gen/layout/transform.gen.h"
#include "runel/library/layout/measure.h"

namespace runel::layout {

namespace {

// One row of the module: a type under its language name, or a native function or an element under
// its own. Element descriptors are reached through their accessors, so rows hold those.
struct Definition {
  // Filled for type rows only; define passes no name for elements and functions.
  std::string_view name;
  const NativeTypeData* type = nullptr;
  const NativeFuncData* func = nullptr;
  const ContentVtable& (*element)() = nullptr;
};

// These helpers fill Definition by position, so reordering its fields means changing all three.
constexpr Definition type_row(std::string_view name, const NativeTypeData& type) { return {name, &type}; }
constexpr Definition func_row(const NativeFuncData& func) { return {{}, nullptr, &func}; }
constexpr Definition element_row(const ContentVtable& (*element)()) { return {{}, nullptr, nullptr, element}; }

// A further layout definition needs a row here to be registered by define.
const Definition kDefinitions[] = {
    type_row("length", types::length),
    type_row("angle", types::angle),
    type_row("ratio", types::ratio),
    type_row("relative", types::relative),
    type_row("fraction", types::fraction),
    type_row("direction", types::direction),
    type_row("alignment", types::alignment),
    element_row(PageElem::vtable),
    element_row(PagebreakElem::vtable),
    element_row(VElem::vtable),
    element_row(HElem::vtable),
    element_row(BoxElem::vtable),
    element_row(BlockElem::vtable),
    element_row(StackElem::vtable),
    element_row(GridElem::vtable),
    element_row(ColumnsElem::vtable),
    element_row(ColbreakElem::vtable),
    element_row(PlaceElem::vtable),
    element_row(AlignElem::vtable),
    element_row(PadElem::vtable),
    element_row(RepeatElem::vtable),
    element_row(MoveElem::vtable),
    element_row(ScaleElem::vtable),
    element_row(RotateElem::vtable),
    element_row(SkewElem::vtable),
    element_row(HideElem::vtable),
    func_row(kMeasure),
    element_row(LayoutElem::vtable),
};

}  // namespace

void define(Scope& scope) {
  scope.set_category(DefinitionCategory::Layout);
  for (const Definition& row : kDefinitions) {
    if (row.type) {
      scope.define_type(row.name, *row.type);
    } else if (row.element) {
      // The accessor is called here, during registration, not while the table is being built.
      define_element(scope, row.element());
    } else {
      // This branch tests nothing: a row with neither type nor element must carry a function, or a
      // null pointer is dereferenced.
      scope.define_func_with_data(*row.func);
    }
  }
  scope.clear_category();
}

}  // namespace runel::layout
