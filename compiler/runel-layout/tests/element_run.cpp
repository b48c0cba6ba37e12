/*
 * Evaluates a markup once, keeps one element of it, and passes that to a layout function with the
 * regions and styles a test chose.
 */
#include "element_run.h"

#include <utility>

#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/introspection/locator.h"

namespace runel::layout_test {

Size pt(double w, double h) { return Size(Abs::pt(w), Abs::pt(h)); }
// The exact test comes first because the difference of two equal infinities is not a number.
bool near(Abs a, Abs b) { return a == b || a.approx_eq(b); }
bool near(Size a, Size b) { return near(a.x, b.x) && near(a.y, b.y); }
bool near(Point a, Point b) { return near(a.x, b.x) && near(a.y, b.y); }

ElementRun::ElementRun(std::string markup) : m_run("/elements/element.rnl", std::move(markup)) {
  m_element = m_run.content();
  // Of a sequence only the first child is kept, and `at` throws if there is none.
  if (m_element.is<SequenceElem>()) m_element = unpack<SequenceElem>(m_element).children.at(0);
}

SourceResult<Fragment> ElementRun::lay_out(MultiLayout layout, Size size, std::initializer_list<double> backlog,
                                           Axes<bool> expand) {
  // Heights of an earlier call must not carry over. A 50pt high size with backlog {30, 20} offers
  // heights of 50, 30 and 20.
  m_backlog.clear();
  for (double height : backlog) m_backlog.push_back(Abs::pt(height));
  Regions regions{size, size.y, expand, m_backlog, std::nullopt};
  return layout(m_element, m_run.engine(), Locator::root(), StyleChain(m_styles), regions);
}

SourceResult<Frame> ElementRun::lay_out(SingleLayout layout, Size size, Axes<bool> expand) {
  return layout(m_element, m_run.engine(), Locator::root(), StyleChain(m_styles), LayoutRegion{size, expand});
}

}  // namespace runel::layout_test
