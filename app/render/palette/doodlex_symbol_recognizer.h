// DoodlexSymbolRecognizer: the palette's recogniser. It rasterises the drawing into a 32 × 32
// image and ranks the classes of a DoodlexStore's model, by default the process's built-in one,
// which loads on first use. Main thread (the store itself is thread-safe).
#pragma once

#include <optional>

#include "core/palette/doodlex_model.h"
#include "core/palette/symbol_recognizer.h"

class DoodlexStore;

class DoodlexSymbolRecognizer final : public SymbolRecognizer {
public:
  DoodlexSymbolRecognizer();
  explicit DoodlexSymbolRecognizer(DoodlexStore& store);

  bool isAvailable() override;
  QStringList recognize(const Drawing& strokes, qsizetype limit) override;

  // The drawing's bounding box, centred in a square 1.2 times its longer side plus 20 points,
  // drawn onto 32 × 32 pixels as 1-pixel lines: 0.0 where any ink fell, 1.0 elsewhere, row 0 at
  // the top. Points that are not finite are dropped first. None for a drawing without points or
  // whose points all coincide, or lie too far apart for a finite square. Linear in the number of
  // points.
  static std::optional<Doodlex::Image> rasterize(const Drawing& strokes);

  // The nearest whole number, halves away from zero.
  static double roundHalfAway(double value);

private:
  DoodlexStore* store_;
};
