// Bytes as a recogniser model file: either no model, or one whose prediction gives exactly one
// finite score per class for any image, here one taken from the bytes themselves.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/palette/doodlex_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<DoodlexModel> model =
      DoodlexModel::parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!model) return 0;
  if (model->classCount() <= 0) std::abort();
  Doodlex::Image image;
  for (size_t i = 0; i < image.size(); ++i) image[i] = (i < size && (data[i] & 1)) ? 0.0f : 1.0f;
  const QList<float> logits = model->predict(image);
  if (logits.size() != model->classCount()) std::abort();
  for (float score : logits)
    if (!std::isfinite(score) || score > 0) std::abort();
  return 0;
}
