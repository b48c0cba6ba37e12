#include "spaces.h"

#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/text/linebreak.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/html/tag_categories.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/foundations/packed.h"

namespace runel::realization {

namespace {

// Whether the spaces around an HTML element collapse, as around a block or a line break.
bool collapses_whitespace(const Content& content) {
  return html::tag::is_whitespace_collapsing(unpack<HtmlElem>(content).tag);
}

// Spacing that destroys neighbouring spaces: fractional or weak.
bool destroys_spaces(const Content& content, StyleChain styles) {
  const HElem& h = unpack<HElem>(content);
  return h.amount.is_fr() || h.weak_with(styles);
}

}  // namespace

void prune_spaces(RealizedPairs& pairs, size_t start) {
  enum class State { Dropping, Keeping, Pending };
  State state = State::Dropping;
  size_t pending = 0;  // where the kept space stands while Pending
  size_t k = start;

  auto destroy = [&] {
    if (state == State::Pending) {
      // The kept space goes; everything after it shifts left.
      for (size_t j = pending + 1; j < k; j++) pairs[j - 1] = pairs[j];
      k--;
    }
    state = State::Dropping;
  };

  for (size_t i = start; i < pairs.size(); i++) {
    const RealizedPair pair = pairs[i];
    const Content& content = *pair.first;
    if (is_tag(content)) {
      // Tags change nothing.
    } else if (content.is<SpaceElem>()) {
      if (state != State::Keeping) continue;
      state = State::Pending;
      pending = k;
    } else if (content.is<LinebreakElem>()) {
      destroy();
    } else if (content.is<HElem>()) {
      if (destroys_spaces(content, pair.second)) destroy();
    } else if (content.is<HtmlElem>()) {
      if (collapses_whitespace(content)) {
        destroy();
      } else {
        state = State::Keeping;
      }
    } else {
      state = State::Keeping;
    }
    pairs[k++] = pair;
  }
  destroy();
  pairs.resize(k);
}

}  // namespace runel::realization
