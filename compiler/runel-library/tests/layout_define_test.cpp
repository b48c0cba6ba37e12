/*
 * Runs the layout definitions into an empty scope and then reads that scope back, first as a whole
 * and then through single lookups. The walk over the scope yields the names in binding order, and
 * the lookups check that a type, a plain function and an element function each arrive as the right
 * kind of value.
 */
#include "runel/library/layout/define.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/func.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/ty.h"

namespace runel {
namespace layout_define_test {

TEST(LayoutDefine, BindsInListingOrderUnderTheLayoutCategory) {
  Scope scope;
  layout::define(scope);
  std::vector<std::string> names;
  for (const auto& [name, binding] : scope) {
    names.push_back(name.str());
    EXPECT_EQ(binding.category(), DefinitionCategory::Layout) << name.str();
  }
  // Comparing whole vectors makes a missing, extra, repeated or moved name fail.
  EXPECT_EQ(names, (std::vector<std::string>{"length",   "angle",   "ratio",    "relative", "fraction", "direction",
                                             "alignment", "page",   "pagebreak", "v",       "h",        "box",
                                             "block",    "stack",   "grid",     "columns",  "colbreak", "place",
                                             "align",    "pad",     "repeat",   "move",     "scale",    "rotate",
                                             "skew",     "hide",    "measure",  "layout"}));
  // The category stays on the bindings and must not remain set on the scope.
  EXPECT_FALSE(scope.category().has_value());

  const Binding* alignment = scope.get("alignment");
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(alignment->value().as<Type>(), types::alignment);
  EXPECT_EQ(scope.get("measure")->value().kind(), ValueKind::Func);
  const Func& block = scope.get("block")->value().as<Func>();
  ASSERT_TRUE(block.element().has_value());
  EXPECT_EQ(block.element()->name(), "block");
}

}  // namespace layout_define_test
}  // namespace runel
