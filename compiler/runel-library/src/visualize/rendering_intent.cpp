/*
 * Gives the enumerator's spelling of a rendering intent as debug text; a value outside the
 * enumeration falls past the switch and reads as Perceptual.
 */
#include "runel/library/visualize/rendering_intent.h"

namespace runel {

std::string_view debug_name(RenderingIntent intent) {
  switch (intent) {
    case RenderingIntent::Perceptual: return "Perceptual";
    case RenderingIntent::RelativeColorimetric: return "RelativeColorimetric";
    case RenderingIntent::Saturation: return "Saturation";
    case RenderingIntent::AbsoluteColorimetric: return "AbsoluteColorimetric";
  }
  return "Perceptual";
}

}  // namespace runel
