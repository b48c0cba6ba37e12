#include "runel/library/library.h"

#include "runel/library/engine/routines.h"
#include "runel/library/foundations/native_rule.h"

namespace runel {

void Features::hash(StableHasher& h) const {
  h.write_u64(m_bits.low());
  m_bits.high().hash(h);
}

Library::Library(Module global, Module math, const Routines& routines, Styles default_styles, Features features)
    : m_global(std::move(global)),
      m_math(std::move(math)),
      m_std(Value(m_global), Span::detached()),
      m_routines(&routines),
      m_styles(std::move(default_styles)),
      m_features(std::move(features)) {
  check_complete(routines);
}

u128 Library::hash128() const {
  return m_hash.get_or_insert_with([&] {
    StableHasher h;
    m_global.hash(h);
    // The math module is mostly the one the global scope binds as `math`, hashed just above.
    const Binding* bound = m_global.scope().get("math");
    const Module* inside = bound != nullptr ? bound->value().try_as<Module>() : nullptr;
    bool hashed = inside != nullptr && *inside == m_math;
    h.write_u8(hashed ? 1 : 0);
    if (!hashed) m_math.hash(h);
    m_styles.hash(h);
    m_routines->rules->hash(h);
    // `m_std` is the global module again under a detached span: hashing it would walk the whole
    // scope a second time and tell nothing new.
    m_features.hash(h);
    return h.finish128();
  });
}

}  // namespace runel
