/*
 * Scores a drawing against stored distance maps, and writes and reads the file that holds them.
 * chamferUnits() is the shared core and counts in thirds of a pixel: chamferDistances() rounds its
 * result to whole pixels, while predict() keeps the thirds for the drawing. serializeModel() and
 * parse() are the two ends of one layout, so a change to the header must be made in both. parse()
 * also collects each template's ink pixels, which predict() needs to measure from template to
 * drawing.
 */
#include "core/palette/doodlex_model.h"

#include <algorithm>
#include <cstring>

namespace Doodlex {
namespace {

// The cap in chamfer units; distances beyond it need no more precision.
constexpr int kUnitCap = kDistanceCap * 3;

// Two passes of the 3-4 chamfer mask over a map of 0 at ink and the cap elsewhere.
void chamferPasses(std::array<uint16_t, kPixels>& d) {
  // A straight step costs 3 and a diagonal one 4, so a pixel two right and one down from ink gets
  // 3 + 4 = 7 units, 2.33 pixels against a true 2.24. This first pass carries distances right and
  // down, reading neighbours it has already updated.
  auto at = [&](int x, int y) -> int { return d[size_t(y * kSide + x)]; };
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      int best = at(x, y);
      if (x > 0) best = std::min(best, at(x - 1, y) + 3);
      if (y > 0) {
        best = std::min(best, at(x, y - 1) + 3);
        if (x > 0) best = std::min(best, at(x - 1, y - 1) + 4);
        if (x + 1 < kSide) best = std::min(best, at(x + 1, y - 1) + 4);
      }
      d[size_t(y * kSide + x)] = uint16_t(best);
    }
  }
  // The mirrored pass carries distances left and up, in place on the first pass's results. It must
  // run backwards, so that the neighbours it reads are already final.
  for (int y = kSide - 1; y >= 0; --y) {
    for (int x = kSide - 1; x >= 0; --x) {
      int best = at(x, y);
      if (x + 1 < kSide) best = std::min(best, at(x + 1, y) + 3);
      if (y + 1 < kSide) {
        best = std::min(best, at(x, y + 1) + 3);
        if (x + 1 < kSide) best = std::min(best, at(x + 1, y + 1) + 4);
        if (x > 0) best = std::min(best, at(x - 1, y + 1) + 4);
      }
      d[size_t(y * kSide + x)] = uint16_t(best);
    }
  }
}

std::array<uint16_t, kPixels> chamferUnits(const std::array<bool, kPixels>& ink) {
  std::array<uint16_t, kPixels> d;
  // Starting at the cap of 93 units also bounds the result, since the passes only lower values.
  for (size_t i = 0; i < d.size(); ++i) d[i] = ink[i] ? 0 : uint16_t(kUnitCap);
  chamferPasses(d);
  return d;
}

void putU32(QByteArray& out, quint32 value) {
  for (int shift = 0; shift < 32; shift += 8) out.append(char((value >> shift) & 0xFF));
}

quint32 getU32(const char* at) {
  quint32 value = 0;
  // Through uint8_t because char may be signed: a byte of 0x80 or more would otherwise extend its
  // sign over the higher bytes.
  for (int i = 3; i >= 0; --i) value = (value << 8) | quint32(uint8_t(at[i]));
  return value;
}

// Four bytes of magic and three 32-bit integers.
constexpr qsizetype kHeaderSize = 16;

}  // namespace

DistanceMap chamferDistances(const std::array<bool, kPixels>& ink) {
  const std::array<uint16_t, kPixels> units = chamferUnits(ink);
  DistanceMap out;
  // Adding 1 rounds to the nearest pixel: 4 units give 1, 5 give 2, 93 give 31. The smallest
  // distance off the ink, 3 units, gives 1, so 0 marks ink alone, as parse() relies on.
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(std::min<int>(kDistanceCap, (units[i] + 1) / 3));
  return out;
}

QByteArray serializeModel(const std::vector<DistanceMap>& templates, quint32 perClass) {
  QByteArray out("DXTM");
  putU32(out, kVersion);
  // templates.size() must be a multiple of perClass. With 5 templates and 2 per class the header
  // claims 2 × 2 = 4 maps, and parse() refuses the file.
  putU32(out, perClass ? quint32(templates.size() / perClass) : 0);
  putU32(out, perClass);
  for (const DistanceMap& map : templates) out.append(reinterpret_cast<const char*>(map.data()), kPixels);
  return out;
}

}  // namespace Doodlex

std::optional<DoodlexModel> DoodlexModel::parse(QByteArrayView bytes) {
  // The size test comes first, so that the magic and the header fields are read within the buffer.
  if (bytes.size() < Doodlex::kHeaderSize || std::memcmp(bytes.data(), "DXTM", 4) != 0) return std::nullopt;
  const char* data = bytes.data();
  if (Doodlex::getU32(data + 4) != Doodlex::kVersion) return std::nullopt;
  // Held in 64 bits so that the product of two 32-bit counts below cannot overflow.
  const quint64 classes = Doodlex::getU32(data + 8);
  const quint64 perClass = Doodlex::getU32(data + 12);
  if (classes == 0 || perClass == 0) return std::nullopt;
  // The claimed count against what the file holds, before any allocation: a header that claims a
  // billion classes in a small file is refused here.
  const quint64 body = quint64(bytes.size() - Doodlex::kHeaderSize);
  if (body % Doodlex::kPixels != 0 || classes * perClass != body / Doodlex::kPixels) return std::nullopt;

  DoodlexModel model;
  model.classCount_ = qsizetype(classes);
  model.perClass_ = qsizetype(perClass);
  model.templates_.resize(size_t(classes * perClass));
  const char* at = data + Doodlex::kHeaderSize;
  for (Template& entry : model.templates_) {
    for (size_t i = 0; i < size_t(Doodlex::kPixels); ++i) {
      // A larger byte is lowered to 31, which keeps each mean in predict() within the cap.
      const uint8_t value = std::min<uint8_t>(uint8_t(at[i]), uint8_t(Doodlex::kDistanceCap));
      entry.distance[i] = value;
      if (value == 0) entry.ink.push_back(uint16_t(i));
    }
    at += Doodlex::kPixels;
  }
  return model;
}

QList<float> DoodlexModel::predict(const Doodlex::Image& image) const {
  std::array<bool, Doodlex::kPixels> ink;
  std::vector<uint16_t> inkPixels;
  inkPixels.reserve(Doodlex::kPixels);
  for (size_t i = 0; i < ink.size(); ++i) {
    ink[i] = image[i] < 0.5f;  // NaN is background
    if (ink[i]) inkPixels.push_back(uint16_t(i));
  }
  // The drawing's own distances, once per call, in pixels.
  const std::array<uint16_t, Doodlex::kPixels> units = Doodlex::chamferUnits(ink);
  std::array<float, Doodlex::kPixels> drawn;
  // Not rounded as the templates are: 4 units stay 1.33 pixels.
  for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = float(units[i]) / 3.0f;

  constexpr float cap = float(Doodlex::kDistanceCap);
  QList<float> logits(classCount_, 0.0f);
  for (qsizetype c = 0; c < classCount_; ++c) {
    float best = 0;
    for (qsizetype t = 0; t < perClass_; ++t) {
      // Templates lie class by class: with 3 per class, class 2 starts at index 6.
      const Template& entry = templates_[size_t(c * perClass_ + t)];
      float toTemplate = cap;
      // A blank drawing has no mean to take. It counts as the cap here, and `drawn` is 31
      // everywhere, so each class scores -62, the lowest score possible.
      if (!inkPixels.empty()) {
        unsigned sum = 0;
        for (uint16_t p : inkPixels) sum += entry.distance[p];
        toTemplate = float(sum) / float(inkPixels.size());
      }
      // The reverse direction is needed as well: a drawing that covers just part of a template
      // lies close to its ink, and only the template's uncovered ink shows the mismatch.
      float toDrawing = cap;
      if (!entry.ink.empty()) {
        float sum = 0;
        for (uint16_t p : entry.ink) sum += drawn[p];
        toDrawing = sum / float(entry.ink.size());
      }
      const float score = 0.0f - (toTemplate + toDrawing);  // +0 for a perfect match, not -0
      // The first template must set `best`, because scores are at most 0 and would never beat its
      // starting value.
      if (t == 0 || score > best) best = score;
    }
    logits[c] = best;
  }
  return logits;
}
