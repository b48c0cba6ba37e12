// The one element that a markup evaluates to, handed straight to a layout of its own, so that a
// test controls the regions instead of the page.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/regions.h"
#include "runel/test_support/document_run.h"

namespace runel::layout_test {

using MultiLayout = SourceResult<Fragment> (*)(const Content&, Engine&, Locator, StyleChain, Regions);
using SingleLayout = SourceResult<Frame> (*)(const Content&, Engine&, Locator, StyleChain, LayoutRegion);

Size pt(double w, double h);
// Equal up to the rounding of layout arithmetic; infinite lengths only equal themselves.
bool near(Abs a, Abs b);
bool near(Size a, Size b);
bool near(Point a, Point b);

class ElementRun {
 public:
  explicit ElementRun(std::string markup);

  const Content& element() const { return m_element; }
  // A style that the layouts see as set around the element.
  void style(Style style) { m_styles.push(std::move(style)); }

  // Regions of the given first size, then the backlog heights in points; none expands unless asked.
  SourceResult<Fragment> lay_out(MultiLayout layout, Size size, std::initializer_list<double> backlog = {},
                                 Axes<bool> expand = Axes<bool>(false, false));
  SourceResult<Frame> lay_out(SingleLayout layout, Size size, Axes<bool> expand = Axes<bool>(false, false));

 private:
  test_support::DocumentRun m_run;
  Content m_element;
  std::vector<Abs> m_backlog;
  Styles m_styles;
};

// The first error's message, or "ok".
template <class T>
std::string message(const SourceResult<T>& result) {
  return result.is_err() ? result.error()[0].message.str() : "ok";
}

}  // namespace runel::layout_test
