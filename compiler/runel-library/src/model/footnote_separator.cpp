/*
 * Builds the default footnote separator: a line of 30% relative length with no fixed part, its
 * stroke 0.05em thick.
 */
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/visualize/line.gen.h"

namespace runel {

Content FootnoteEntry::default_separator() {
  LineElem line;
  line.length = Rel<Length>(Ratio(0.3), Length());
  Stroke stroke;
  stroke.thickness = Smart<Length>::custom(Length(Em(0.05)));
  line.stroke = std::move(stroke);
  return pack(std::move(line));
}

}  // namespace runel
