#include "runel/library/model/supplement.h"

#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/context.h"

namespace runel {

SourceResult<Content> Supplement::resolve(Engine& engine, StyleChain styles, std::span<const Value> args) const {
  if (const Content* content = as_content()) return *content;
  const Func& func = *as_func();
  Args call(func.span());
  for (size_t i = 0; i < args.size(); ++i) call.insert(i, func.span(), args[i]);
  Context context(std::nullopt, styles);
  return display(RUNEL_TRY(func.call_impl(engine, context, std::move(call))));
}

void Supplement::hash(StableHasher& h) const {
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
  return Err(Reflect<Supplement>::input().error(v));
}

Value IntoValue<Supplement>::into_value(Supplement v) {
  if (const Content* content = v.as_content()) return Value(*content);
  return IntoValue<Func>::into_value(*v.as_func());
}

}  // namespace runel
