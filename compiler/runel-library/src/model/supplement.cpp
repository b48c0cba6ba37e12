/*
 * Resolves supplements, which hold either ready content or a function that makes it, and casts
 * them from and to values. resolve_supplement_field handles the three states of a field, auto,
 * none and given, and hands the last to resolve; stored_supplement reads a field without an engine
 * and so never calls a function. The code relies on as_func being valid whenever as_content is
 * null.
 */
#include "runel/library/model/supplement.h"

#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/context.h"
#include "runel/library/text/lang.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/translations.h"

namespace runel {

SourceResult<Content> Supplement::resolve(Engine& engine, StyleChain styles, std::span<const Value> args) const {
  if (const Content* content = as_content()) return *content;
  const Func& func = *as_func();
  Args call(func.span());
  // Inserting at index i keeps the given order: args[0] becomes the first positional argument.
  for (size_t i = 0; i < args.size(); ++i) call.insert(i, func.span(), args[i]);
  Context context(std::nullopt, styles);
  return display(RUNEL_TRY(func.call_impl(engine, context, std::move(call))));
}

SourceResult<Content> resolve_supplement_field(const Smart<std::optional<Supplement>>& field, std::string_view term,
                                               Engine& engine, StyleChain styles, const Content& elem) {
  // Auto yields the term in the language and region of the styles and none yields empty content;
  // otherwise a function receives elem as its only argument.
  if (field.is_auto()) {
    Locale locale = Locale::get_in(styles);
    return TextElem::packed(SharedString(localized_str(locale.lang, locale.region, term)));
  }
  const std::optional<Supplement>& given = field.custom_value();
  if (!given) return Content::empty();
  Value self(elem);
  return given->resolve(engine, styles, std::span<const Value>(&self, 1));
}

Content stored_supplement(const Smart<std::optional<Supplement>>& field) {
  // A function cannot be run here, so it gives empty content just as auto and none do.
  if (field.is_custom() && field.custom_value()) {
    if (const Content* content = field.custom_value()->as_content()) return *content;
  }
  return Content::empty();
}

void Supplement::hash(StableHasher& h) const {
  // The index of the held alternative goes first, so that content and a function feed the hasher
  // differently from the start.
  h.write_usize(m_repr.index());
  if (const Content* content = as_content()) {
    content->hash(h);
    return;
  }
  as_func()->hash(h);
}

std::string Supplement::debug() const {
  if (const Content* content = as_content()) return "Content(" + content->debug() + ")";
  return "Func(" + block_debug(*as_func()) + ")";
}

CastInfo Reflect<Supplement>::input() { return Reflect<Content>::input() + Reflect<Func>::input(); }

HintedResult<Supplement> FromValue<Supplement>::from_value(Value v) {
  // Content first: a symbol is castable as both, and as a supplement it means its text.
  if (Reflect<Content>::castable(v)) return Supplement::content(RUNEL_TRY(FromValue<Content>::from_value(std::move(v))));
  if (Reflect<Func>::castable(v)) return Supplement::func(RUNEL_TRY(FromValue<Func>::from_value(std::move(v))));
  // The value is still intact here, as it is moved from only in the branches that return.
  return Err(Reflect<Supplement>::input().error(v));
}

Value IntoValue<Supplement>::into_value(Supplement v) {
  if (const Content* content = v.as_content()) return Value(*content);
  return IntoValue<Func>::into_value(*v.as_func());
}

}  // namespace runel
