#include "test_elements.h"

#include "runel/library/foundations/packed.h"

namespace runel::testing {

int g_num_drops = 0;

namespace {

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

}  // namespace

const ContentVtable& NumElem::vtable() { return kNum; }

Content num(int64_t n) { return pack(NumElem{n}); }

}  // namespace runel::testing
