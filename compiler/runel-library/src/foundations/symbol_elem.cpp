#include "runel/library/foundations/symbol_elem.h"

#include <utility>

#include "foundations/elem_fields.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/foundations/styles.h"
#include "runel/utils/debug_str.h"

namespace runel {

namespace {

using Text = elem_fields::Required<SymbolElem, SharedString, &SymbolElem::text>;

constexpr std::string_view kSource = "foundations/symbol";

const FieldVtable kFields[] = {
    elem_fields::required_vtable<Text>("text", "The symbol's value.", kSource, "SymbolElem::text"),
};

void write_text(const Content& content, std::string& out) { out += unpack<SymbolElem>(content).text.view(); }
const PlainTextImpl kPlainText{write_text};

const void* capability(u128 type_id) {
  if (type_id == type_id_of(Capability::PlainText)) return &kPlainText;
  return nullptr;
}

SharedString repr(const Content& content) {
  SharedString out("[");
  out.push_str(unpack<SymbolElem>(content).text);
  out.push_str("]");
  return out;
}

SourceResult<Content> construct(Engine&, Args& args) {
  Str text = RUNEL_TRY(args.expect_positional<Str>("text"));
  return SymbolElem::packed(std::move(text));
}

// Nothing of the element is settable.
SourceResult<Styles> set(Engine&, Args&) { return Styles(); }

const ContentVtable kVtable{
    .name = "symbol",
    .title = "Symbol",
    .docs = "A single character.",
    .source_path = kSource,
    .type_name = "SymbolElem",
    .keywords = {},
    .fields = kFields,
    .construct = construct,
    .set = set,
    .capability = capability,
    .drop = elem_entries::drop<SymbolElem>,
    .clone = elem_entries::clone<SymbolElem>,
    .hash = elem_entries::hash<SymbolElem>,
    .debug = elem_entries::debug<SymbolElem>,
    .repr = repr,
};

}  // namespace

const ContentVtable& SymbolElem::vtable() { return kVtable; }

Content SymbolElem::packed(SharedString text) { return pack(SymbolElem{std::move(text)}); }

void SymbolElem::hash(StableHasher& h) const { text.hash(h); }

std::string SymbolElem::debug() const { return "SymbolElem { text: " + debug_str(text) + " }"; }

}  // namespace runel
