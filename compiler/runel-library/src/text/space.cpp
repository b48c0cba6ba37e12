#include "runel/library/text/space.h"

#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"

namespace runel {

namespace {

void write_space(const Content&, std::string& out) { out += ' '; }
const PlainTextImpl kSpacePlainText{write_space};

}  // namespace

const void* SpaceElem::capability_table(Capability) { return &kSpacePlainText; }

SharedString SpaceElem::repr(const Content&) { return "[ ]"; }

Content SpaceElem::shared() {
  // Never released: handles onto it may outlive every static destructor.
  static const Content* const kSpace = new Content(pack(SpaceElem{}));
  return *kSpace;
}

}  // namespace runel
