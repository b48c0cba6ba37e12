#include "runel/library/text/space.h"

#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"

namespace runel {

namespace {

void write_space(const Content&, std::string& out) { out += ' '; }
const PlainTextImpl kPlainText{write_space};
// Labels in markup pass over spaces; the marker has no operations.
const struct LabelSkippedImpl {
} kLabelSkipped;

const void* capability(u128 type_id) {
  if (type_id == type_id_of(Capability::LabelSkipped)) return &kLabelSkipped;
  if (type_id == type_id_of(Capability::PlainText)) return &kPlainText;
  return nullptr;
}

SharedString repr(const Content&) { return "[ ]"; }

const ContentVtable kVtable{
    .name = "space",
    .title = "Space",
    .docs = "A text space.",
    .source_path = "text/space",
    .type_name = "SpaceElem",
    .keywords = {},
    .fields = {},
    .capability = capability,
    .drop = elem_entries::drop<SpaceElem>,
    .clone = elem_entries::clone<SpaceElem>,
    .hash = elem_entries::hash<SpaceElem>,
    .debug = elem_entries::debug<SpaceElem>,
    .repr = repr,
};

}  // namespace

const ContentVtable& SpaceElem::vtable() { return kVtable; }

Content SpaceElem::shared() {
  // Never released: handles onto it may outlive every static destructor.
  static const Content* const kSpace = new Content(pack(SpaceElem{}));
  return *kSpace;
}

}  // namespace runel
