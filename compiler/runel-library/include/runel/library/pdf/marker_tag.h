// What a PDF marker tag delimits: the parts of lists, term lists, outlines and bibliographies that
// tagged output turns into structure elements of their own.
#pragma once

#include <cstdint>
#include <string>

#include "runel/utils/hash.h"

namespace runel {

// One byte of variant and the bibliography's flag, which is false for other variants.
class PdfMarkerTagKind {
 public:
  enum class Variant : uint8_t {
    OutlineBody, Bibliography, BibEntry, ListItemLabel, ListItemBody, TermsItemLabel, TermsItemBody, Label,
  };

  constexpr PdfMarkerTagKind() = default;
  constexpr explicit PdfMarkerTagKind(Variant variant) : m_variant(variant) {}
  // A bibliography whose entries form a grid with a label column (true) or a plain sequence.
  static constexpr PdfMarkerTagKind bibliography(bool numbered) {
    PdfMarkerTagKind kind(Variant::Bibliography);
    kind.m_flag = numbered;
    return kind;
  }

  Variant variant() const { return m_variant; }
  bool flag() const { return m_flag; }

  // The variant's number, then the bibliography's flag.
  void hash(StableHasher& h) const;
  // The variant's name, the bibliography's flag in parentheses.
  std::string debug() const;
  friend bool operator==(const PdfMarkerTagKind&, const PdfMarkerTagKind&) = default;

 private:
  Variant m_variant = Variant::Label;
  bool m_flag = false;
};

}  // namespace runel
