/*
 * Collects what a caller adds to a document in the lists of Document::State, which finishing later
 * turns into the file. Fonts, opacities, separations, images and embedded PDF pages are looked up
 * first and appended only when new. The functions here only append to these lists, so an index
 * handed out keeps naming the same entry. Pages and forms are drawn through a Surface that carries
 * such an index, and links need their page to be started first. The remaining functions are
 * helpers for text, MIME types and colour profiles.
 */
#include "runel/pdf_writer/document.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <fmt/format.h>

#include "state.h"

namespace runel::pdf_writer {

std::string_view struct_description(StructKind kind) {
  static constexpr std::string_view texts[] = {
      "part (Part)", "article (Art)", "section (Section)", "division (Div)", "block quote (BlockQuote)",
      "caption (Caption)", "outline (TOC)", "outline entry (TOCI)", "index (Index)", "paragraph (P)",
      "heading (Hn)", "list (L)", "list item (LI)", "label (Lbl)", "list body (LBody)", "table (Table)",
      "table row (TR)", "table header cell (TH)", "table data cell (TD)", "table header (THead)",
      "table body (TBody)", "table footer (TFoot)", "span (Span)", "inline quote (Quote)", "note (Note)",
      "reference (Reference)", "bibliography entry (BibEntry)", "raw text (Code)", "link (Link)",
      "annotation (Annot)", "figure (Figure)", "equation (Formula)", "form field (Form)",
      "non structural element (NonStruct)", "date time (Span)", "terms (P)", "title (Title)",
      "strong (Strong/Span)", "emph (Em/Span)"};
  // The assertion checks only the number of texts. A new kind in the middle of StructKind needs
  // its text at the same place, or the later kinds get their neighbour's description.
  static_assert(std::size(texts) == static_cast<size_t>(StructKind::Em) + 1);
  return texts[static_cast<size_t>(kind)];
}

std::optional<PageSettings> PageSettings::from_wh(float width, float height) {
  // NaN and infinity are tested apart from the sign: a comparison with NaN is false, so `width <=
  // 0` alone would let it through.
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return std::nullopt;
  PageSettings s;
  s.width = width;
  s.height = height;
  return s;
}

// Fonts are told apart by address, not by content. The index is the list's size before the push,
// and the validator hears of a font only at its first use. Variants share the list, so it can be
// longer than the number of fonts seen.
size_t Document::State::font(const FontRef& font) {
  auto [it, inserted] = font_index.try_emplace(font.get(), fonts.size());
  if (inserted) {
    ++effects_changes;
    fonts.push_back(FontUse{font, {}, {}, {}, {}});
    validator.font(font);
  }
  return it->second;
}

// A second entry for the same font, made once and remembered in the first; SIZE_MAX means none
// yet. It is not entered in `font_index`, so `font` goes on returning the first entry.
size_t Document::State::variant_of(size_t k) {
  if (fonts[k].variant != SIZE_MAX) return fonts[k].variant;
  size_t made = fonts.size();
  ++effects_changes;
  fonts[k].variant = made;
  FontUse next;
  next.font = fonts[k].font;
  fonts.push_back(std::move(next));
  return made;
}

// The pair is compared exactly, fill and stroke together: (0.5, 1) and (1, 0.5) are two entries.
// Only a new pair raises `effects_changes`.
size_t Document::State::opacity(float fill, float stroke) {
  for (size_t i = 0; i < opacities.size(); ++i)
    if (opacities[i] == std::pair{fill, stroke}) return i;
  ++effects_changes;
  opacities.emplace_back(fill, stroke);
  return opacities.size() - 1;
}

size_t Document::State::separation(const Separation& s) {
  for (size_t i = 0; i < separations.size(); ++i)
    if (separations[i] == s) return i;
  separations.push_back(s);
  return separations.size() - 1;
}

size_t Document::State::image(const ImageRef& image) {
  auto [it, inserted] = image_index.try_emplace(image.get(), images.size());
  if (inserted) images.push_back(image);
  return it->second;
}

// An empty box reads as default attributes, from one shared object, so callers need no null test.
const StructAttrs& StructAttrsBox::operator*() const {
  static const StructAttrs none;
  return m_attrs ? *m_attrs : none;
}

// The validator gets its settings before any font or page can be recorded.
Document::Document(Settings settings) : m_settings(std::move(settings)), m_state(std::make_unique<State>()) {
  m_state->validator.configure(m_settings);
}
Document::~Document() = default;

Surface Document::start_page(PageSettings settings) {
  PageRecord page;
  page.content.reserve(4096);
  // Turns the y axis over, so that drawing counts down from the top: with a height of 842 the
  // matrix is 1 0 0 -1 0 842, which takes y = 0 to 842 and y = 842 to 0. The height is read before
  // the settings are moved into the record.
  page.content.append("1 0 0 -1 0 ");
  write_number(page.content, settings.height);
  page.content.append(" cm\n");
  page.settings = std::move(settings);
  m_state->pages.push_back(std::move(page));
  // The surface is given the page's index, as a reference into `pages` would dangle once a later
  // page makes the vector grow.
  return Surface(*this, m_state->pages.size() - 1, false);
}

// A PDF is known by the address and length of its data, a page by that PDF's index and its own
// number. When the same page comes again, the first record stands: the later `visible`, `rotation`
// and `location` are not stored.
size_t Document::State::pdf_page(const EmbeddedPdfRef& pdf, uint64_t page, const std::array<double, 4>& visible,
                                 uint32_t rotation, std::optional<uint64_t> location) {
  auto [doc, new_doc] = pdf_index.try_emplace({pdf->data.data(), pdf->data.size()}, pdfs.size());
  if (new_doc) pdfs.push_back(pdf);
  auto [it, inserted] = pdf_page_index.try_emplace({doc->second, page}, pdf_pages.size());
  if (inserted) pdf_pages.push_back(PdfPageRecord{doc->second, page, visible, rotation, location});
  return it->second;
}

FormId Document::add_form(std::array<float, 4> bbox, bool group) {
  m_state->unkeepable();
  m_state->forms.push_back(FormRecord{bbox, group, {}});
  return FormId{static_cast<uint32_t>(m_state->forms.size() - 1)};
}

Surface Document::form_surface(FormId form) { return Surface(*this, form.index, true); }

size_t Document::page_count() const { return m_state->pages.size(); }

// Caller and document share the destination. A link that points to it is written with its name,
// and the destination itself comes from `dests`.
std::shared_ptr<const NamedDestination> Document::add_named_destination(NamedDestination dest) {
  auto shared = std::make_shared<NamedDestination>(std::move(dest));
  m_state->dests.push_back(shared);
  return shared;
}

void Document::add_link(size_t page, LinkAnnotation link) {
  if (page < m_state->pages.size()) m_state->pages[page].links.push_back(std::move(link));
}

void Document::add_links(size_t page, std::vector<LinkAnnotation> links) {
  if (page >= m_state->pages.size()) return;
  std::vector<LinkAnnotation>& into = m_state->pages[page].links;
  // The first batch is taken over whole, without moving link by link; later batches go after what
  // is there, in their order.
  if (into.empty()) {
    into = std::move(links);
    return;
  }
  into.reserve(into.size() + links.size());
  for (LinkAnnotation& link : links) into.push_back(std::move(link));
}

AnnotationId Document::add_tagged_link(size_t page, LinkAnnotation link) {
  // A page that was never started keeps nothing; the tree's leaf then names no annotation.
  if (page >= m_state->pages.size()) return {static_cast<uint32_t>(page), UINT32_MAX};
  std::vector<LinkAnnotation>& links = m_state->pages[page].links;
  links.push_back(std::move(link));
  // The id is the link's place in its page's list: after three links the new one gets 3. Links may
  // therefore be appended later, but not reordered or removed.
  return {static_cast<uint32_t>(page), static_cast<uint32_t>(links.size() - 1)};
}

bool Document::embed_file(EmbeddedFile file) {
  // The name is copied into the set before the file is moved. A name already there refuses the
  // file, and the first one stays.
  if (!m_state->file_names.insert(file.name).second) return false;
  m_state->files.push_back(std::move(file));
  return true;
}

bool valid_mime_type(std::string_view text) {
  auto token = [](std::string_view t) {
    if (t.empty()) return false;
    for (char c : t) {
      auto b = static_cast<unsigned char>(c);
      if (b <= 0x20 || b >= 0x7F || std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos)
        return false;
    }
    return true;
  };
  // Splits at the first slash. "text/plain" passes; "text/" fails on its empty half, "a/b/c"
  // because a slash is not allowed within a token, and "text/plain; x=y" on the semicolon and the
  // space.
  size_t slash = text.find('/');
  return slash != std::string_view::npos && token(text.substr(0, slash)) && token(text.substr(slash + 1));
}

void Document::set_outline(std::vector<OutlineItem> outline) { m_state->outline = std::move(outline); }
void Document::set_metadata(Metadata metadata) { m_state->metadata = std::move(metadata); }
void Document::set_tag_tree(TagTree tree) { m_state->tags = std::move(tree); }
// A structure set here is used instead of the tag tree when a tagged document is finished.
void Document::set_structure(std::shared_ptr<const serial::StructureRecords> structure,
                             std::function<std::optional<uint64_t>(uint32_t node)> location_of) {
  m_state->structure = std::move(structure);
  m_state->location_of = std::move(location_of);
}

// The result starts with the byte order mark FE FF, even for empty text; `to_unicode` relies on
// that when it skips two bytes. The input is expected to be UTF-8.
std::string utf16be(std::string_view utf8) {
  std::string out;
  out.append("\xFE\xFF");
  size_t i = 0;
  while (i < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Drops the length bits of the lead byte: the mask is 1F for two bytes, 0F for three and 07
    // for four. The loop below stops at the end of the text, so a sequence cut short is not read
    // past it.
    if (len > 1) cp = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    auto unit = [&](uint32_t u) {
      out.push_back(static_cast<char>(u >> 8));
      out.push_back(static_cast<char>(u & 0xFF));
    };
    if (cp >= 0x10000) {
      // Past U+FFFF a character takes two units. U+1F600 leaves F600, whose upper ten bits give
      // D83D and lower ten DE00.
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// Written at build time by gen/write_icc_profiles.cpp.
extern const uint8_t kGrayProfile[], kSrgbProfile[];
extern const size_t kGrayProfileSize, kSrgbProfileSize;

// Profiles that differ only in their creation date come out with the same bytes. One shorter than
// 36 bytes is returned as it is.
std::vector<uint8_t> dateless_profile(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  // The header's creation date, bytes 24 to 35.
  if (out.size() >= 36) std::fill(out.begin() + 24, out.begin() + 36, 0);
  return out;
}

const std::vector<uint8_t>& srgb_profile() {
  static const std::vector<uint8_t> bytes(kSrgbProfile, kSrgbProfile + kSrgbProfileSize);
  return bytes;
}

const std::vector<uint8_t>& gray_profile() {
  static const std::vector<uint8_t> bytes(kGrayProfile, kGrayProfile + kGrayProfileSize);
  return bytes;
}

}  // namespace runel::pdf_writer
