#include "runel/library/text/space.h"

#include "runel/library/foundations/packed.h"

namespace runel {

void SpaceElem::plain_text(const Content&, std::string& out) { out += ' '; }

SharedString SpaceElem::repr(const Content&) { return "[ ]"; }

Content SpaceElem::shared() {
  // Never released: handles onto it may outlive every static destructor.
  static const Content* const kSpace = new Content(pack(SpaceElem{}));
  return *kSpace;
}

}  // namespace runel
