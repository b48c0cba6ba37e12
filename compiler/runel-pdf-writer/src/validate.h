// The checks of the PDF/A and PDF/UA-1 profiles: what drawing does is noted as it happens, what the
// document holds is checked at finishing, and every error found is kept in that order.
//
// Each rule names the profiles that forbid what it finds; an error carries those of them that are
// configured, and a rule no configured profile has finds nothing. Rules that would repeat for every
// item of a kind (nesting, version features) report their first occurrence only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runel/pdf_writer/document.h"
#include "runel/pdf_writer/validation.h"

namespace runel::pdf_writer {

struct FontUse;

class Validator {
 public:
  void configure(const Settings& settings);
  // Whether any profile is configured; the hooks are cheap no-ops otherwise.
  bool active() const { return m_ua || m_pdfa != 11; }

  // A fill, stroke or form drawn with an opacity below 1, a soft mask or a transparency group.
  void transparency(std::optional<uint64_t> location);
  void image(const Image& image, std::optional<uint64_t> location);
  void pdf_page(std::optional<uint64_t> location);
  // A q pushed to this depth of a content stream.
  void nesting(size_t depth);
  void artifact(uint8_t type, std::optional<uint64_t> location);
  // A font's first use in the document.
  void font(const FontRef& font);
  // A run drawn: its glyphs, the font's use after the draw (number `font_index`) and the text.
  void glyphs(std::span<const Glyph> glyphs, const FontUse& use, size_t font_index, std::string_view text,
              std::optional<uint64_t> location);

  // The document's records, once drawing is over: fonts, colours, links, metadata, the tree.
  void finish(const Document::State& state, const Settings& settings);
  // An error the serialiser found in the objects, for the profiles that forbid it.
  void add_object_limit(ValidationError::Kind kind);

  std::vector<ValidationError> take() { return std::move(m_errors); }
  bool empty() const { return m_errors.empty(); }

 private:
  struct Rule {
    bool ua = false;
    // Bit n: PDF/A profile n.
    uint16_t pdfa = 0;
  };
  // The error of the kind when a configured profile forbids it, else null.
  ValidationError* add(const Rule& rule, ValidationError::Kind kind, std::optional<uint64_t> location);

  bool m_ua = false;
  uint8_t m_pdfa = 11;
  uint8_t m_version = 3;
  std::vector<ValidationError> m_errors;
  // The first place each glyph (font index, glyph) was drawn without the text it stands for.
  std::unordered_map<uint64_t, std::optional<uint64_t>> m_unmapped;
  std::vector<uint64_t> m_unmapped_order;
  bool m_nesting = false;
  bool m_headers_footers = false;
};

}  // namespace runel::pdf_writer
