#include "runel/library/model/heading.h"

#include <utility>

#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/value.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel {

namespace {

// What an element's own field holds, else the default: counting, references and outlines read
// headings without a style chain, after realization has copied the set values onto them.
uint64_t stored_level(const HeadingElem& elem) { return elem.resolve_level(StyleChain()).get(); }

}  // namespace

NonZero<uint64_t> HeadingElem::resolve_level(StyleChain styles) const {
  Smart<NonZero<uint64_t>> own = level_with(styles);
  if (own.is_custom()) return own.custom_value();
  // `depth` is at least one, so the sum is too; saturate rather than wrap.
  uint64_t offset = offset_with(styles);
  uint64_t depth = depth_with(styles).get();
  uint64_t sum = offset > UINT64_MAX - depth ? UINT64_MAX : offset + depth;
  return *NonZero<uint64_t>::make(sum);
}

Styles HeadingElem::show_set(const Content& elem, StyleChain styles) {
  uint64_t level = unpack<HeadingElem>(elem).resolve_level(styles).get();
  double scale = level == 1 ? 1.4 : level == 2 ? 1.2 : 1.0;
  double above = level == 1 ? 1.8 : 1.44;
  // Sized once: every heading that realization shows builds this list.
  SharedVec<HashedStyle> out;
  out.reserve(5);
  out.emplace(TextElem::set_size(TextSize{Length(Em(scale))}));
  out.emplace(TextElem::set_weight(FontWeight{700}));
  out.emplace(BlockElem::set_above(Smart<Spacing>::custom(Rel<Length>(Length(Em(above / scale))))));
  out.emplace(BlockElem::set_below(Smart<Spacing>::custom(Rel<Length>(Length(Em(0.75 / scale))))));
  out.emplace(BlockElem::set_sticky(true));
  return Styles::from_entries(std::move(out));
}

SourceResult<void> HeadingElem::synthesize(Content& elem, Engine& engine, StyleChain styles) {
  const HeadingElem& heading = unpack<HeadingElem>(elem);
  Content supplement =
      RUNEL_TRY(resolve_supplement_field(heading.supplement_with(styles), "heading", engine, styles, elem));

  std::optional<Str> numbers;
  std::optional<Location> location = elem.header().location;
  if (std::optional<Numbering> numbering = heading.numbering_with(styles); numbering && location) {
    // Until counters can be displayed this fails; the heading then simply carries no numbers.
    SourceResult<Content> shown = ref_counter(elem).display_at(engine, *location, styles, *numbering, elem.span());
    if (shown.is_ok()) numbers = Str(plain_text(shown.value()));
  }

  NonZero<uint64_t> level = heading.resolve_level(styles);
  // Copy on write: other handles onto the box keep the unsynthesized heading.
  HeadingElem& out = unpack_mut<HeadingElem>(elem);
  out.level = Smart<NonZero<uint64_t>>::custom(level);
  out.supplement = Smart<std::optional<Supplement>>::custom(Supplement::content(std::move(supplement)));
  if (numbers) out.numbers = std::move(*numbers);
  return {};
}

std::optional<CounterUpdate> HeadingElem::count_update(const Content& elem) {
  const HeadingElem& heading = unpack<HeadingElem>(elem);
  if (!heading.numbering_with(StyleChain())) return std::nullopt;
  return CounterUpdate::step(heading.resolve_level(StyleChain()));
}

Content HeadingElem::ref_supplement(const Content& elem) {
  return stored_supplement(unpack<HeadingElem>(elem).supplement_with(StyleChain()));
}

Counter HeadingElem::ref_counter(const Content&) {
  return Counter(CounterKey::selector(Selector::elem(HeadingElem::vtable())));
}

std::optional<Numbering> HeadingElem::ref_numbering(const Content& elem) {
  return unpack<HeadingElem>(elem).numbering_with(StyleChain());
}

bool HeadingElem::outline_outlined(const Content& elem) { return unpack<HeadingElem>(elem).outlined_with(StyleChain()); }

uint64_t HeadingElem::outline_level(const Content& elem) { return stored_level(unpack<HeadingElem>(elem)); }

Content HeadingElem::outline_prefix(const Content&, Content numbers) { return numbers; }

Content HeadingElem::outline_body(const Content& elem) { return unpack<HeadingElem>(elem).body; }

}  // namespace runel
