#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/par.gen.h"

namespace runel {

Content ParbreakElem::shared() {
  // Never released: handles onto it may outlive every static destructor.
  static const Content* const kParbreak = new Content(pack(ParbreakElem{}));
  return *kParbreak;
}

}  // namespace runel
