#include "runel/library/model/footnote.h"

#include <utility>

#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/layout/length.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/translations.h"

namespace runel {

void FootnoteBody::hash(StableHasher& h) const {
  h.write_usize(m_repr.index());
  if (const Content* content = as_content()) {
    content->hash(h);
    return;
  }
  as_reference()->hash(h);
}

std::string FootnoteBody::debug() const {
  if (const Content* content = as_content()) return "Content(" + content->debug() + ")";
  return "Reference(" + std::string(as_reference()->repr().view()) + ")";
}

HintedResult<FootnoteBody> FromValue<FootnoteBody>::from_value(Value v) {
  if (v.kind() == ValueKind::Label) return FootnoteBody::reference(std::move(v).take<Label>());
  if (Reflect<Content>::castable(v)) return FootnoteBody::content(RUNEL_TRY(FromValue<Content>::from_value(std::move(v))));
  return Err(Reflect<FootnoteBody>::input().error(v));
}

Value IntoValue<FootnoteBody>::into_value(FootnoteBody v) {
  if (const Content* content = v.as_content()) return Value(*content);
  return Value(*v.as_reference());
}

std::string_view FootnoteElem::local_name_in(StyleChain styles) {
  Locale locale = Locale::get_in(styles);
  return localized_str(locale.lang, locale.region, "footnote");
}

// A footnote that refers to another one repeats that one's number.
std::optional<CounterUpdate> FootnoteElem::count_update(const Content& elem) {
  if (unpack<FootnoteElem>(elem).body.as_content()) return CounterUpdate();
  return std::nullopt;
}

Styles FootnoteEntry::show_set(const Content&, StyleChain) {
  Styles out;
  out.push(ParElem::set_leading(Length(Em(0.5))));
  out.push(TextElem::set_size(TextSize{Length(Em(0.85))}));
  return out;
}

}  // namespace runel
