// The text size through the chain: ems resolve against the next size out, and math scripts
// shrink what ems resolve against.
#include <gtest/gtest.h>

#include <vector>

#include "runel/library/foundations/styles.h"
#include "runel/library/math/equation.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace text_size_test {

Style size(Length length) { return TextElem::set_size(TextSize{length}); }

// The chain of these lists, outermost first, and what it reads.
struct Chain {
  // Declared before the links, which are chained from these member lists and not from the
  // constructor's moved-from argument.
  std::vector<Styles> lists;
  std::vector<StyleChain> links;

  explicit Chain(std::vector<Styles> outer_first) : lists(std::move(outer_first)) {
    // Room for the root and one link per list, so no push_back moves the earlier links while later
    // ones are chained from them.
    links.reserve(lists.size() + 1);
    // The empty root link; with no lists at all, get() returns it and the defaults are read.
    links.emplace_back();
    for (const Styles& list : lists) links.push_back(links.back().chain(list));
  }
  StyleChain get() const { return links.back(); }
};

TEST(TextSize, EmsResolveAgainstTheNextSizeOut) {
  struct Case {
    std::vector<Length> outer_first;
    double raw;
  };
  // Raw units run 127 to the point, so the unset size of 1397 is 11 pt. In the last row 2 pt + 1
  // em over 10 pt gives 12 pt, or 1524.
  const Case cases[] = {
      {{}, 1397},
      {{Length(Abs::pt(10)), Length(Em(2.0))}, 2540},
      {{Length(Em(1.5))}, 2095.5},
      {{Length(Em(2.0)), Length(Em(1.5))}, 4191},
      {{Length(Abs::pt(10)), Length(Abs::pt(2), Em(1.0))}, 1524},
  };
  for (const Case& c : cases) {
    std::vector<Styles> lists;
    // One list per length makes each a link of its own, so an em finds the size set just outside
    // it.
    for (Length length : c.outer_first) lists.push_back(Styles::from(size(length)));
    Chain chain(std::move(lists));
    TextSize got = TextElem::get_size(chain.get());
    EXPECT_DOUBLE_EQ(got.length.abs.to_raw(), c.raw);
    // The em part is folded into the absolute length, leaving none to resolve again.
    EXPECT_EQ(got.length.em.get(), 0.0);
  }
}

TEST(TextSize, ScriptsShrinkTheResolvedSize) {
  struct Case {
    std::vector<Style> outer_first;
    double raw;
  };
  // With no script scale set, Script takes 0.7 of 1397 and ScriptScript 0.5; a set scale of {80,
  // 60} gives 0.8 and 0.6.
  const Case cases[] = {
      {{}, 1397},
      {{EquationElem::set_size(MathSize::Script)}, 977.9},
      {{EquationElem::set_size(MathSize::ScriptScript)}, 698.5},
      {{EquationElem::set_script_scale({80, 60}), EquationElem::set_size(MathSize::Display)}, 1397},
      {{EquationElem::set_script_scale({80, 60}), EquationElem::set_size(MathSize::Script)}, 1397 * 0.8},
      {{EquationElem::set_script_scale({80, 60}), EquationElem::set_size(MathSize::ScriptScript)}, 1397 * 0.6},
      // The innermost math size decides.
      {{EquationElem::set_size(MathSize::Script), EquationElem::set_size(MathSize::Text)}, 1397},
  };
  for (const Case& c : cases) {
    std::vector<Styles> lists;
    for (const Style& style : c.outer_first) lists.push_back(Styles::from(style));
    Chain chain(std::move(lists));
    EXPECT_NEAR(TextElem::resolved_size(chain.get()).to_raw(), c.raw, 1e-9);
  }
}

}  // namespace text_size_test
}  // namespace runel
