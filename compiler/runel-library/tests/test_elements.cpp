/*
 * Supplies the descriptors for two small test elements, from plain functions and constants that
 * stay private to the anonymous namespace. Each vtable() returns the same constant on every call,
 * and packed content reaches its drop, clone, hash and field accessors through it. Number elements
 * share the counter g_num_drops, which is not reset here, so a test has to compare it with a known
 * starting count.
 */
#include "test_elements.h"

#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/value.h"

namespace runel::testing {

int g_num_drops = 0;

namespace {

// Counts first, then hands the box to the usual drop; the box must not be used afterwards.
void counting_drop(ContentHeader* box) {
  g_num_drops++;
  elem_entries::drop<NumElem>(box);
}
bool n_eq(const Content& a, const Content& b) { return unpack<NumElem>(a).n == unpack<NumElem>(b).n; }

const FieldVtable kNumFields[] = {{.name = "n", .positional = true, .required = true, .eq = n_eq}};
const ContentVtable kNum{
    .name = "num",
    .fields = kNumFields,
    .drop = counting_drop,
    .clone = elem_entries::clone<NumElem>,
    .hash = elem_entries::hash<NumElem>,
    .debug = elem_entries::debug<NumElem>,
};

const LevelElem& level_of(const Content& c) { return unpack<LevelElem>(c); }
bool level_set(const Content& c) { return level_of(c).level.has_value(); }
std::optional<Value> level_get(const Content& c) {
  if (!level_of(c).level) return std::nullopt;
  return Value(*level_of(c).level);
}
// Unlike level_get, which returns nothing for an unset level, this always yields a value: 1 when
// unset.
std::optional<Value> level_get_with_styles(const Content& c, StyleChain) {
  return Value(level_of(c).level.value_or(1));
}
// A level already set is kept. Otherwise the content is moved into a typed view, changed, and
// moved back; until that last step `c` is in a moved-from state.
void level_materialize(Content& c, StyleChain) {
  if (level_of(c).level) return;
  Packed<LevelElem> view = *Packed<LevelElem>::from(std::move(c));
  view.get_mut().level = 1;
  c = std::move(view).into_content();
}
bool always(const Content&) { return true; }
std::optional<Value> body_get(const Content& c) { return Value(level_of(c).body); }
void nothing(Content&, StyleChain) {}

const char kLocatableImpl = 0;
// Only the address matters: a non-null pointer means the capability is present, and other ids get
// null.
const void* locatable_only(u128 id) { return id == type_id_of(Capability::Locatable) ? &kLocatableImpl : nullptr; }

const FieldVtable kLevelFields[] = {
    {.name = "level",
     .settable = true,
     .is_set = level_set,
     .get = level_get,
     .get_with_styles = level_get_with_styles,
     .materialize = level_materialize},
    {.name = "body", .positional = true, .required = true, .is_set = always, .get = body_get, .materialize = nothing},
};
const ContentVtable kLevel{
    .name = "note",
    .fields = kLevelFields,
    .capability = locatable_only,
    .drop = elem_entries::drop<LevelElem>,
    .clone = elem_entries::clone<LevelElem>,
    .hash = elem_entries::hash<LevelElem>,
};

}  // namespace

const ContentVtable& NumElem::vtable() { return kNum; }
const ContentVtable& LevelElem::vtable() { return kLevel; }

Content num(int64_t n) { return pack(NumElem{n}); }

}  // namespace runel::testing
