// What each profile forbids, as the writer can see it:
//
// | kind                     | forbidden by                          | checked               |
// |--------------------------|---------------------------------------|-----------------------|
// | strings, names, objects  | PDF/A                                 | serialiser's walk     |
// | arrays, dicts, numbers   | PDF/A-1                               | serialiser's walk     |
// | q nesting over 28        | PDF/A                                 | pushes                |
// | PostScript functions     | PDF/A                                 | finish (sweeps)       |
// | CMYK without a profile   | PDF/A                                 | finish                |
// | spot colour fallbacks    | PDF/A                                 | finish                |
// | .notdef or missing glyph | PDF/A, PDF/UA-1                       | each run              |
// | unmapped, U+0000/FEFF/   | PDF/A-1a, -2a, -2u, -3a, -3u, -4,     | each run; unmapped    |
// |   FFFE, private use      |   -4e, -4f, PDF/UA-1                  |   glyphs at finish    |
// | restricted fsType        | PDF/A, PDF/UA-1                       | first use of a font   |
// | language, tags           | PDF/A-1a, -2a, -3a, PDF/UA-1          | finish                |
// | title, Figure/Formula    | PDF/UA-1                              | finish                |
// |   alt, empty heading,    |                                       |                       |
// |   link alt               |                                       |                       |
// | transparency             | PDF/A-1                               | opacity, masks,       |
// |                          |                                       |   groups, image alpha |
// | /Interpolate             | PDF/A                                 | each image drawn      |
// | embedded PDF pages       | PDF/A (their content goes unchecked)  | each page drawn       |
// | embedded files           | PDF/A-1, -2, -4, -4e                  | finish                |
// |   without date, descrip- | PDF/A-3, -4f                          | finish                |
// |   tion or MIME type      |                                       |                       |
// | links at 1.4, headers    | PDF/UA-1                              | first link, artifact, |
// |   and footers below 1.7, |                                       |   TH                  |
// |   TH at 1.4              |                                       |                       |
//
// No profile we write needs an outline or a date, so those two kinds are never raised here.
#include "validate.h"

#include <hb.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "state.h"

namespace runel::pdf_writer {

namespace {

using Kind = ValidationError::Kind;

constexpr uint16_t kAllA = 0x7FF;
constexpr uint16_t kA1 = 0x3;
// 1a, 2a, 2u, 3a, 3u, 4, 4f, 4e: the levels that ask every glyph for its Unicode text.
constexpr uint16_t kUnicode = 0x7B5;
// 1a, 2a, 3a.
constexpr uint16_t kALevel = 0x25;
constexpr size_t kMaxNesting = 28;

// The next code point of UTF-8 text from `at`, which it moves past; malformed bytes stand for
// themselves.
uint32_t next_code_point(std::string_view text, size_t& at) {
  auto c = static_cast<unsigned char>(text[at]);
  size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (len == 1 || at + len > text.size()) {
    ++at;
    return c;
  }
  uint32_t cp = c & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  at += len;
  return cp;
}

bool private_use(uint32_t cp) {
  return (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xF0000 && cp <= 0xFFFFD) || (cp >= 0x100000 && cp <= 0x10FFFD);
}

// OS/2's fsType says "Restricted License embedding" when its low four bits are 2.
bool restricted(const Font& font) {
  hb_blob_t* table = hb_face_reference_table(font.face(), HB_TAG('O', 'S', '/', '2'));
  unsigned length = 0;
  const char* data = hb_blob_get_data(table, &length);
  bool out = length >= 10 && (static_cast<unsigned char>(data[9]) & 0x0F) == 0x02;
  hb_blob_destroy(table);
  return out;
}

}  // namespace

void Validator::configure(const Settings& settings) {
  m_ua = settings.ua != 0;
  m_pdfa = settings.pdfa > 10 ? 11 : settings.pdfa;
  m_version = settings.version;
}

ValidationError* Validator::add(const Rule& rule, Kind kind, std::optional<uint64_t> location) {
  bool ua = rule.ua && m_ua;
  bool pdfa = m_pdfa != 11 && (rule.pdfa >> m_pdfa & 1) != 0;
  if (!ua && !pdfa) return nullptr;
  ValidationError& error = m_errors.emplace_back();
  error.kind = kind;
  error.ua = ua ? 1 : 0;
  error.pdfa = pdfa ? m_pdfa : 11;
  error.location = location;
  return &error;
}

void Validator::add_object_limit(Kind kind) {
  bool archival_only = kind == Kind::ArrayTooLong || kind == Kind::DictionaryTooLarge || kind == Kind::NumberTooLarge;
  add({false, archival_only ? kA1 : kAllA}, kind, std::nullopt);
}

void Validator::transparency(std::optional<uint64_t> location) {
  if (active()) add({false, kA1}, Kind::Transparency, location);
}

void Validator::image(const Image& image, std::optional<uint64_t> location) {
  if (!active()) return;
  if (image.alpha) add({false, kA1}, Kind::Transparency, location);
  if (image.interpolate) add({false, kAllA}, Kind::Interpolation, location);
}

void Validator::pdf_page(std::optional<uint64_t> location) {
  if (active()) add({false, kAllA}, Kind::EmbeddedPdf, location);
}

void Validator::nesting(size_t depth) {
  if (!active() || m_nesting || depth <= kMaxNesting) return;
  m_nesting = add({false, kAllA}, Kind::NestingTooDeep, std::nullopt) != nullptr;
}

void Validator::artifact(uint8_t type, std::optional<uint64_t> location) {
  // Header and footer artifacts came with PDF 1.7.
  if (!m_ua || m_headers_footers || type > 1 || m_version >= 3) return;
  if (ValidationError* error = add({true, 0}, Kind::NewerVersion, location)) {
    error->feature = ValidationError::Feature::HeadersFooters;
    m_headers_footers = true;
  }
}

void Validator::font(const FontRef& font) {
  if (!active() || !font || !restricted(*font)) return;
  if (ValidationError* error = add({true, kAllA}, Kind::RestrictiveFont, std::nullopt)) error->font = font;
}

void Validator::glyphs(std::span<const Glyph> glyphs, const FontUse& use, size_t font_index, std::string_view text,
                       std::optional<uint64_t> location) {
  if (!active()) return;
  const FontRef& font = use.font;
  // Where a glyph came from, unless the surface names a place; 0 and 1 name none.
  auto place = [&](const Glyph* g) -> std::optional<uint64_t> {
    if (location || g == nullptr || g->location <= 1) return location;
    return g->location;
  };
  for (const Glyph& g : glyphs) {
    if (g.id != 0 && g.id < font->glyph_count()) continue;
    if (ValidationError* error = add({true, kAllA}, Kind::UndisplayableText, place(&g))) {
      error->font = font;
      error->text = std::string(text);
    }
    break;
  }
  bool unicode = m_ua || (m_pdfa != 11 && (kUnicode >> m_pdfa & 1));
  if (!unicode) return;
  bool disallowed = false, private_area = false;
  // The glyph whose text holds the byte, else the run's first.
  auto glyph_at = [&](size_t byte) {
    for (const Glyph& g : glyphs)
      if (g.text_start <= byte && byte < g.text_end) return &g;
    return glyphs.empty() ? nullptr : &glyphs[0];
  };
  for (size_t at = 0; at < text.size() && !(disallowed && private_area);) {
    size_t start = at;
    uint32_t cp = next_code_point(text, at);
    Kind kind = Kind::DisallowedCodePoint;
    if (!disallowed && (cp == 0 || cp == 0xFEFF || cp == 0xFFFE)) {
      disallowed = true;
    } else if (!private_area && private_use(cp)) {
      private_area = true;
      kind = Kind::PrivateUseCodePoint;
    } else {
      continue;
    }
    if (ValidationError* error = add({true, kUnicode}, kind, place(glyph_at(start)))) error->character = cp;
  }
  // A glyph may still get its text from a later run: only what stays unmapped is reported.
  for (const Glyph& g : glyphs) {
    if (g.id > 0xFFFF || use.text_of(g.id)) continue;
    uint64_t key = static_cast<uint64_t>(font_index) << 16 | g.id;
    if (m_unmapped.count(key)) continue;
    m_unmapped.emplace(key, place(&g));
    m_unmapped_order.push_back(key);
  }
}

void Validator::finish(const Document::State& state, const Settings& settings) {
  if (!active()) return;
  for (uint64_t key : m_unmapped_order) {
    const FontUse& use = state.fonts[key >> 16];
    if (use.text_of(static_cast<uint32_t>(key & 0xFFFF))) continue;
    add({true, kUnicode}, Kind::UnmappedText, m_unmapped[key]);
  }
  bool cmyk = state.cmyk || std::any_of(state.separations.begin(), state.separations.end(), [](const Separation& s) {
                return s.alternate.space == ProcessColor::Space::Cmyk;
              });
  if (cmyk && (settings.cmyk_profile == nullptr || settings.cmyk_profile().empty())) add({false, kAllA}, Kind::MissingCmykProfile, std::nullopt);
  // A sweep (conic) shading maps its angles through a calculator function, which is PostScript.
  if (std::any_of(state.shadings.begin(), state.shadings.end(),
                  [](const Shading& s) { return s.kind == Shading::Kind::Sweep; })) {
    add({false, kAllA}, Kind::PostScript, std::nullopt);
  }
  // Separations differ by tint too: only a second alternate for one colorant is an error, once
  // per colorant, in the order the colorants came.
  std::map<std::pair<bool, std::string_view>, std::pair<const ProcessColor*, bool>> colorants;
  for (const Separation& s : state.separations) {
    auto [it, inserted] = colorants.try_emplace({s.all, s.name}, &s.alternate, false);
    if (inserted || it->second.second || *it->second.first == s.alternate) continue;
    it->second.second = true;
    if (ValidationError* error = add({false, kAllA}, Kind::SpotFallbacks, std::nullopt)) {
      error->colorant = true;
      error->all_plates = s.all;
      error->text = s.name;
    }
  }
  bool links = false;
  for (const PageRecord& page : state.pages)
    for (const LinkAnnotation& link : page.links) {
      if (!links && m_version == 0)
        if (ValidationError* error = add({true, 0}, Kind::NewerVersion, link.location))
          error->feature = ValidationError::Feature::Annotations;
      links = true;
      if (!link.alt || link.alt->empty()) add({true, 0}, Kind::MissingAnnotationAlt, link.location);
    }
  // PDF/A-1, -2, -4 and -4e take no files we can show to conform; -3 and -4f take any file that
  // says what it is and when it changed.
  for (const EmbeddedFile& file : state.files) {
    using File = ValidationError::File;
    auto with = [&](uint16_t profiles, File what) {
      if (ValidationError* error = add({false, profiles}, Kind::EmbeddedFile, file.location)) error->file = what;
    };
    with(0x51F, File::Present);
    if (!file.modified) with(0x2E0, File::MissingDate);
    if (!file.description) with(0x2E0, File::MissingDescription);
    if (!file.mime_type) with(0x2E0, File::MissingMimeType);
  }
  const Metadata& meta = state.metadata;
  if (!meta.language || meta.language->empty()) add({true, kALevel}, Kind::NoLanguage, std::nullopt);
  if (!meta.title || meta.title->empty()) add({true, 0}, Kind::NoTitle, std::nullopt);
  if (!settings.tagged) {
    add({true, kALevel}, Kind::MissingTags, std::nullopt);
    return;
  }
  bool table_headers = false;
  for (const TagNode& node : state.tags.nodes) {
    if (node.leaf) continue;
    if ((node.kind == StructKind::Figure || node.kind == StructKind::Formula) &&
        (!node.attrs->alt || node.attrs->alt->empty()))
      add({true, 0}, Kind::MissingAlt, node.location);
    if (node.kind == StructKind::Hn && node.children.empty()) add({true, 0}, Kind::MissingHeadingTitle, node.location);
    if (node.kind == StructKind::TH && m_version == 0 && !table_headers) {
      table_headers = true;
      if (ValidationError* error = add({true, 0}, Kind::NewerVersion, node.location))
        error->feature = ValidationError::Feature::TableHeaders;
    }
  }
}

}  // namespace runel::pdf_writer
