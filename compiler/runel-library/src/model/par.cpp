#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/counter.h"

namespace runel {

Content ParbreakElem::shared() {
  // Never released: handles onto it may outlive every static destructor.
  static const Content* const kParbreak = new Content(pack(ParbreakElem{}));
  return *kParbreak;
}

// Line markers are counted by the line numbering itself, not through updates.
std::optional<CounterUpdate> ParLineMarker::count_update(const Content&) { return std::nullopt; }

}  // namespace runel
