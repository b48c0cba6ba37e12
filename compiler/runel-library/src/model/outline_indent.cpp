/*
 * Converts an outline's indentation between dynamic values and its two forms, a relative length or
 * a function, and gives each form a debug text and a hash.
 */
#include "runel/library/model/outline_indent.h"

#include <utility>

#include "runel/library/foundations/block.h"

namespace runel {

std::string OutlineIndent::debug() const {
  if (const Rel<Length>* rel = as_rel()) return "Rel(" + rel->debug() + ")";
  return "Func(" + block_debug(std::get<Func>(m_repr)) + ")";
}

void OutlineIndent::hash(StableHasher& h) const {
  // The index goes in first, so the two forms stay apart even if their contents were to hash
  // alike.
  h.write_usize(m_repr.index());
  if (const Rel<Length>* rel = as_rel()) {
    stable_hash(h, *rel);
  } else {
    stable_hash(h, std::get<Func>(m_repr));
  }
}

HintedResult<OutlineIndent> FromValue<OutlineIndent>::from_value(Value v) {
  if (Reflect<Rel<Length>>::castable(v)) {
    Rel<Length> rel = RUNEL_TRY(runel::from_value<Rel<Length>>(std::move(v)));
    return OutlineIndent::rel(rel);
  }
  if (Reflect<Func>::castable(v)) {
    Func func = RUNEL_TRY(runel::from_value<Func>(std::move(v)));
    return OutlineIndent::func(std::move(func));
  }
  // `v` is still intact here, because each branch that moves from it returns.
  return Err(Reflect<OutlineIndent>::input().error(v));
}

Value IntoValue<OutlineIndent>::into_value(OutlineIndent v) {
  if (const Rel<Length>* rel = v.as_rel()) return runel::into_value(*rel);
  return Value(*v.as_func());
}

}  // namespace runel
