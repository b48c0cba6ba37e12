// DoodlexModel: the symbol recogniser's classifier, a template matcher over 32 × 32 images. Each
// class has the same number of templates, each a map of every pixel's distance to the template's
// nearest ink pixel (3-4 chamfer, in pixels, capped at 31). A class scores the best, over its
// templates, of minus the two mean distances between drawing and template ink; higher is better.
//
// The file ("DoodlexModel.tmpl") is little-endian: the magic "DXTM", then version, class count
// and templates per class as 32-bit integers, then the templates in class order, 1,024 bytes
// each, row 0 first. A loaded model is immutable: predict may run on any thread.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Doodlex {

inline constexpr int kSide = 32;
inline constexpr int kPixels = kSide * kSide;
inline constexpr int kDistanceCap = 31;
inline constexpr quint32 kVersion = 1;

using Image = std::array<float, kPixels>;         // 1 background, 0 ink, row-major
using DistanceMap = std::array<uint8_t, kPixels>;  // pixels to the nearest ink, at most the cap

// Each pixel's 3-4 chamfer distance to the nearest pixel where `ink` is set, in pixels (a third of
// the chamfer units), rounded and capped at 31; every pixel is at the cap without ink.
DistanceMap chamferDistances(const std::array<bool, kPixels>& ink);

// The file for `templates`, in class order, `perClass` of them per class.
QByteArray serializeModel(const std::vector<DistanceMap>& templates, quint32 perClass);

}  // namespace Doodlex

class DoodlexModel {
public:
  // A model of the file's bytes; none when the header is malformed or the template data does not
  // have exactly the size the header claims (checked before anything is allocated).
  static std::optional<DoodlexModel> parse(QByteArrayView bytes);

  qsizetype classCount() const { return classCount_; }
  // One score per class, in class order, for an image of 1.0 background and 0.0 ink.
  QList<float> predict(const Doodlex::Image& image) const;

private:
  struct Template {
    Doodlex::DistanceMap distance;
    std::vector<uint16_t> ink;  // the pixels at distance 0
  };
  std::vector<Template> templates_;
  qsizetype classCount_ = 0;
  qsizetype perClass_ = 0;
};
