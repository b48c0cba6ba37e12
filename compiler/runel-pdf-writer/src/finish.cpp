// Finishing a document: what needs the writer's own types is made plain here, from the sources
// that finish its parts (finish.h), and the plain result goes to the qpdf serialiser.
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <span>

#include "arena_group.h"
#include "finish.h"
#include "runel/memo/release.h"

namespace runel::pdf_writer {

namespace {

serial::Point plain_point(const Xyz& at) { return {at.page, at.x, at.y}; }

serial::Link plain_link(LinkAnnotation& link) {
  serial::Link out;
  out.rect = link.rect;
  out.quads = std::move(link.quads);
  out.kind = static_cast<serial::Link::Kind>(link.target.kind);
  out.uri = std::move(link.target.uri);
  out.at = plain_point(link.target.at);
  if (link.target.named) out.named = link.target.named->name;
  out.alt = std::move(link.alt);
  return out;
}

serial::Page plain_page(PageRecord& record) {
  serial::Page out;
  const PageSettings& s = record.settings;
  out.width = s.width;
  out.height = s.height;
  out.trim_box = s.trim_box;
  if (s.label) out.label = serial::Label{static_cast<uint8_t>(s.label->style), s.label->prefix, s.label->start};
  out.content = std::move(record.content);
  out.links.reserve(record.links.size());
  for (LinkAnnotation& link : record.links) out.links.push_back(plain_link(link));
  out.mcids = record.mcids;
  return out;
}

serial::ImageObject plain_image(const Image& image) {
  serial::ImageObject out;
  out.width = image.width;
  out.height = image.height;
  out.components = image.components;
  out.bits = image.bits;
  out.jpeg = image.jpeg;
  out.inverted = image.inverted;
  out.interpolate = image.interpolate;
  out.data = image.data;
  out.alpha = image.alpha;
  out.icc = image.icc;
  return out;
}

serial::Separation plain_separation(const Separation& s) {
  return {s.all, s.name, static_cast<serial::Space>(s.alternate.space), s.alternate.components};
}

// The font as the file writes it; false, with `error` set, when its subset failed.
bool plain_font(const FontUse& use, const std::shared_ptr<const Subset>& cached, bool bare, serial::Font& font,
                std::optional<WriterError>& error) {
  const auto& subset = cached->file;
  if (subset.is_err()) {
    error.emplace();
    error->kind = WriterError::Kind::Font;
    error->font = use.font;
    error->reason = subset.error();
    return false;
  }
  const Font& f = *use.font;
  font.name = tagged_name(use);
  font.cff = f.is_cff();
  font.bare = font.cff && bare;
  font.italic = f.is_italic();
  std::copy(f.bbox(), f.bbox() + 4, font.bbox.begin());
  font.ascent = f.ascender();
  font.descent = f.descender();
  font.cap_height = f.cap_height();
  font.file = std::shared_ptr<const std::vector<uint8_t>>(cached, &subset.value());
  font.deflated = cached->deflated;
  font.file_hash = cached->hash;
  font.advances.reserve(use.glyphs.size());
  for (uint32_t g : use.glyphs) font.advances.emplace_back(g, f.advance(g));
  font.to_unicode = to_unicode(use);
  return true;
}

}  // namespace

Result<std::vector<uint8_t>, WriterError> Document::finish() && {
  State& state = *m_state;
  state.validator.finish(state, m_settings);
  serial::Input input;
  // The writer keeps streams compressed here as they are; the content limits of PDF 1.4 are
  // checked on the plain text.
  bool deflate = deflates(m_settings);
  start_encoding();
  Encoded encoded = take_encoding(state);
  // The fonts' names, advances and maps are made beside the pages' plain records, and waited for
  // before anything returns: the first font that failed is the error, as it is checked first.
  input.fonts.resize(state.fonts.size());
  std::optional<WriterError> font_error;
  ArenaGroup fonts;
  fonts.run([&, bare = bare_cff(m_settings)] {
    for (size_t k = 0; k < state.fonts.size(); ++k)
      if (!plain_font(state.fonts[k], encoded.subsets[k], bare, input.fonts[k], font_error)) return;
  });
  auto fonts_failed = [&] {
    fonts.wait();
    return font_error.has_value();
  };

  input.version = m_settings.version;
  input.ua = m_settings.ua != 0;
  input.pdfa = m_settings.pdfa > 10 ? 11 : m_settings.pdfa;
  input.compress = m_settings.compress;
  input.ascii_compatible = m_settings.ascii_compatible;
  input.pretty = m_settings.pretty;
  input.document_id = m_settings.document_id;
  input.file = m_settings.file;
  input.gray_profile = gray_profile();
  input.srgb_profile = srgb_profile();
  bool cmyk_used = state.cmyk || std::any_of(state.separations.begin(), state.separations.end(), [](const Separation& s) {
                     return s.alternate.space == ProcessColor::Space::Cmyk;
                   });
  if (cmyk_used && m_settings.cmyk_profile != nullptr) {
    std::span<const uint8_t> profile = m_settings.cmyk_profile();
    if (!profile.empty()) input.cmyk_profile = dateless_profile(profile);
  }
  input.gray = state.gray;
  input.srgb = state.srgb;
  input.cmyk = state.cmyk;
  input.opacities = state.opacities;
  std::transform(state.separations.begin(), state.separations.end(), std::back_inserter(input.separations),
                 plain_separation);
  for (const ImageRef& image : state.images) {
    // Samples of 16 bits came with PDF 1.5.
    if (image->bits == 16 && m_settings.version == 0) {
      if (fonts_failed()) return Err(std::move(*font_error));
      WriterError error;
      error.kind = WriterError::Kind::SixteenBitImage;
      error.image = image;
      return Err(std::move(error));
    }
    input.images.push_back(plain_image(*image));
  }
  for (size_t k = 0; k < state.forms.size(); ++k) {
    FormRecord& record = state.forms[k];
    serial::Form& form = input.forms.emplace_back();
    form.bbox = record.bbox;
    form.group = record.group;
    form.content = std::move(record.content);
    if (!deflate) continue;
    const Deflated& packed = encoded.forms[k];
    if (!packed->bytes) continue;
    // From a fresh string: copied into the plain one, the bytes would keep its capacity.
    form.content = std::string(*packed->bytes);
    form.deflated = true;
  }
  for (const EmbeddedPdfRef& pdf : state.pdfs) input.pdfs.push_back({pdf->data.data(), pdf->data.size(), pdf->owner});
  for (const PdfPageRecord& r : state.pdf_pages)
    input.pdf_pages.push_back({static_cast<uint32_t>(r.document), r.page, r.visible, r.rotation, r.location});
  for (const Shading& shading : state.shadings) {
    serial::Shading& out = input.shadings.emplace_back();
    out.type = shading.kind == Shading::Kind::Axial ? 2 : shading.kind == Shading::Kind::Radial ? 3 : 1;
    out.gray = shading.gray;
    out.extend = shading.extend;
    out.coords = shading.coords;
    for (const GradientStop& stop : shading.stops) out.stops.emplace_back(stop.offset, stop.color);
  }
  for (size_t k = 0; k < state.patterns.size(); ++k) {
    PatternRecord& record = state.patterns[k];
    serial::Pattern& pattern = input.patterns.emplace_back();
    pattern.tiling = record.tiling;
    pattern.shading = record.shading;
    const Transform& m = record.matrix;
    pattern.matrix = {m.a, m.b, m.c, m.d, m.e, m.f};
    pattern.bbox = record.bbox;
    pattern.xstep = record.xstep;
    pattern.ystep = record.ystep;
    pattern.content = std::move(record.content);
    if (!deflate || !pattern.tiling) continue;
    const Deflated& packed = encoded.patterns[k];
    if (!packed->bytes) continue;
    pattern.content = std::string(*packed->bytes);
    pattern.deflated = true;
  }
  for (auto [form, luminosity] : state.soft_masks) input.soft_masks.push_back({form, luminosity});
  // Each page from its own record alone.
  input.pages.resize(state.pages.size());
  auto plain = [&](size_t k) {
    serial::Page& page = input.pages[k];
    page = plain_page(state.pages[k]);
    const KnownStretch& known = state.pages[k].known;
    if (!deflate) {
      page.content = whole_content(std::move(page.content), known);
      return;
    }
    EarlyPage* early = k < state.early.size() ? state.early[k].get() : nullptr;
    const Deflated& packed = early ? early->packed : encoded.pages[k];
    if (!packed->bytes) {
      page.content = early ? whole_content(std::move(early->plain), early->known)
                           : whole_content(std::move(page.content), known);
      return;
    }
    // Held where it is kept: the file is the only copy made of it.
    page.kept = std::shared_ptr<const std::string>(packed, &*packed->bytes);
    page.kept_hash = packed->hash;
    page.deflated = true;
  };
  // An edit's pages side by side: their links and streams were last read when they were drawn, and
  // one thread going through them waits on memory for most of it. A file compiled once, whose peak
  // counts more than a tenth of a millisecond, makes them in order as they were.
  if (m_settings.keep_structure_streams)
    tbb::parallel_for(size_t{0}, state.pages.size(), plain);
  else
    for (size_t k = 0; k < state.pages.size(); ++k) plain(k);
  if (fonts_failed()) return Err(std::move(*font_error));
  for (const auto& d : state.dests) input.dests.push_back({d->name, plain_point(d->at)});
  for (OutlineItem& o : state.outline) input.outline.push_back({std::move(o.title), plain_point(o.at), o.parent});
  for (EmbeddedFile& f : state.files) {
    static const char* const relationships[] = {"/Source", "/Data", "/Alternative", "/Supplement", "/Unspecified"};
    serial::File& file = input.files.emplace_back();
    file.name = std::move(f.name);
    file.mime_type = std::move(f.mime_type);
    file.description = std::move(f.description);
    if (f.modified) file.modified = format_date(*f.modified, true);
    file.data = f.data.data();
    file.size = f.data.size();
    file.owner = f.owner;
    file.never_compress = f.never_compress;
    file.relationship = relationships[std::min<size_t>(static_cast<size_t>(f.relationship), 4)];
  }

  Metadata& meta = state.metadata;
  input.xmp = xmp_packet(meta, m_settings);
  if (meta.creation_date) input.creation_date = format_date(*meta.creation_date, true);
  input.title = std::move(meta.title);
  input.authors = std::move(meta.authors);
  input.description = std::move(meta.description);
  input.keywords = std::move(meta.keywords);
  input.creator = std::move(meta.creator);
  input.language = std::move(meta.language);
  input.right_to_left = meta.right_to_left;
  input.tagged = m_settings.tagged;
  if (input.tagged) {
    input.structure = state.structure ? state.structure : flatten_tags(std::move(state.tags), false);
    input.location_of = std::move(state.location_of);
  }
  if (deflate) {
    input.deflate = [](std::string_view data) -> std::optional<std::string> {
      Deflated packed = deflated_stream(data);
      if (!packed->bytes) return std::nullopt;
      return *packed->bytes;
    };
    if (m_settings.keep_structure_streams) input.packed_stream = kept_stream;
    // No later file reads them: kept, the structure's streams would be held twice until the end.
    if (!m_settings.keep_structure_streams)
      input.deflate = [](std::string_view data) -> std::optional<std::string> {
        Result<std::string, std::string> packed = deflate_stream(data);
        if (packed.is_err()) return std::nullopt;
        return std::move(packed.value());
      };
  }

  // Writing the file builds its objects and compresses the structure's streams on every thread.
  // Without kept streams the process compiles once: the tag tree's records freed meanwhile go back
  // first.
  if (!m_settings.keep_structure_streams) memo::return_freed_pages_now();
  serial::Output out = serial::serialise(input);
  // What the file was written from, freed off the caller's path: plain records, many of them.
  bool pdfa_1 = input.pdfa <= 1;
  memo::release_later(memo::Dropped{std::make_shared<const serial::Input>(std::move(input))});
  using Kind = ValidationError::Kind;
  for (uint8_t limit : out.archival) {
    static constexpr Kind kinds[] = {Kind::StringTooLong, Kind::NameTooLong, Kind::TooManyObjects};
    state.validator.add_object_limit(kinds[limit]);
  }
  // The limits of PDF 1.4 are PDF/A-1's too, which reports them with its other errors.
  if (out.failure == serial::Output::Failure::Limit && pdfa_1) {
    static constexpr Kind kinds[] = {Kind::NumberTooLarge, Kind::ArrayTooLong, Kind::DictionaryTooLarge};
    state.validator.add_object_limit(kinds[static_cast<size_t>(out.limit)]);
  }
  if (!state.validator.empty()) {
    WriterError error;
    error.kind = WriterError::Kind::Validation;
    error.validation = state.validator.take();
    return Err(std::move(error));
  }
  if (out.failure == serial::Output::Failure::None) {
    // The document is read no more: its fonts' glyph tables and every page's record are freed off
    // the caller's path, as the input is.
    memo::release_later(memo::Dropped{std::shared_ptr<const State>(std::move(m_state))});
    return std::move(out.bytes);
  }
  WriterError error;
  switch (out.failure) {
    case serial::Output::Failure::Limit:
      error.kind = WriterError::Kind::Limit;
      error.limit = static_cast<WriterError::Limit>(out.limit);
      break;
    case serial::Output::Failure::DuplicateNamedDestination: error.kind = WriterError::Kind::DuplicateNamedDestination; break;
    case serial::Output::Failure::DuplicateTagId:
      error.kind = WriterError::Kind::DuplicateTagId;
      error.location = out.location;
      break;
    case serial::Output::Failure::UnknownTagId:
      error.kind = WriterError::Kind::UnknownTagId;
      error.location = out.location;
      break;
    case serial::Output::Failure::PdfVersion:
    case serial::Output::Failure::PdfPage:
      error.kind = WriterError::Kind::EmbeddedPdf;
      error.embedded = out.failure == serial::Output::Failure::PdfVersion ? WriterError::EmbeddedPdf::VersionTooHigh
                                                                          : WriterError::EmbeddedPdf::InvalidPage;
      error.reason = std::move(out.reason);
      error.location = out.location;
      break;
    case serial::Output::Failure::None:
    case serial::Output::Failure::Internal:
      error.kind = WriterError::Kind::Internal;
      error.reason = std::move(out.reason);
      break;
  }
  return Err(std::move(error));
}

}  // namespace runel::pdf_writer
