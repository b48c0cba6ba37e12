#include "runel/library/text/linebreak.h"
#include "runel/library/foundations/packed.h"

namespace runel {

Content LinebreakElem::shared() {
  // Never released: handles onto it may outlive every static destructor.
  static const Content* const kLinebreak = new Content(pack(LinebreakElem{}));
  return *kLinebreak;
}

}  // namespace runel
