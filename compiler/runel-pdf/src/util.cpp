// Writer errors into diagnostics, and the places of the export's own diagnostics.
#include "convert.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/visualize/color.h"
#include "runel/utils/utf8.h"

namespace runel::pdf_export {

namespace {

// Turns what the PDF writer rejects into diagnostics with a message, a place in the source and
// hints. Writer errors are dispatched by kind, and a validation error fans out into one diagnostic
// for each entry it carries. Fonts, images and their spans are found again through maps in the
// ExportContext, keyed by the writer's object pointers or raw span words, so those maps must be
// filled while pages are drawn. The smaller functions after that serve the drawing code: they
// record page steps and fonts, close tagged sections and give spans to runs and diagnostics.
CompilerDiagnostic error_with(Span span, std::string_view message, std::initializer_list<std::string_view> hints) {
  CompilerDiagnostic diag = CompilerDiagnostic::error_at_str(span, message);
  // Hints keep the order of the list, which matters where one continues another, as "or don't use
  // colors with transparency" does.
  for (std::string_view hint : hints) diag = std::move(diag).and_hint_str(hint);
  return diag;
}

// A location is the raw word of a span that the drawing code gave to the writer, through
// set_location or a glyph's location, so it converts straight back. An absent one gives the
// detached span.
Span location_span(const std::optional<uint64_t>& location) {
  return location ? Span::from_raw(*location) : Span::detached();
}

// The writer reports only U+0000, U+FEFF, U+FFFE and private-use scalars, all valid, so the shared
// encoder's lack of a mask above U+1FFFFF never matters here.
std::string utf8(uint32_t cp) {
  std::string out;
  push_utf8(out, static_cast<char32_t>(cp));
  return out;
}

std::string repr_of(std::string_view text) { return std::string(repr::repr_str(text).view()); }

// The highest version the options' profiles allow, and the profile that sets it; none without
// profiles.
std::optional<std::pair<PdfVersion, std::string>> version_bound(const ProfileSet& set) {
  if (set.pdfa) {
    // The two comparisons rely on the order of the PdfA enumerators: everything up to A1b is held
    // to 1.4, everything from A4 on may reach 2.0, and those between stop at 1.7.
    PdfVersion end = *set.pdfa <= PdfA::A1b  ? PdfVersion::V1_4
                     : *set.pdfa >= PdfA::A4 ? PdfVersion::V2_0
                                             : PdfVersion::V1_7;
    std::string profile(pdfa_text(*set.pdfa));
    // PDF/UA-1 takes over only where it is strictly tighter. A4 with UA drops from 2.0 to 1.7 and
    // names PDF/UA-1; A1b with UA stays at 1.4 and names the PDF/A profile, as does a tie at 1.7.
    if (set.ua && end > PdfVersion::V1_7) return std::pair{PdfVersion::V1_7, std::string("PDF/UA-1")};
    return std::pair{end, profile};
  }
  if (set.ua) return std::pair{PdfVersion::V1_7, std::string("PDF/UA-1")};
  return std::nullopt;
}

}  // namespace

// `profiles` is what this one error violates, not all that the export asked for, and it fills the
// message prefix. `version` is the export's own version and only appears in the text for
// NewerVersion.
CompilerDiagnostic validation_diagnostic(const ExportContext& ec, const ProfileSet& profiles,
                                         const pw::ValidationError& error, PdfVersion version) {
  using Kind = pw::ValidationError::Kind;
  const std::string prefix = profiles.list() + " error:";
  // The detached span's word names no place either.
  std::optional<uint64_t> location = error.location;
  if (location && *location <= 1) location.reset();
  // After the reset above, `location` also selects the wording in several cases below: with a
  // place the message speaks of this text or image, without one of the PDF as a whole.
  Span at = location_span(location);
  // Cases that report at `det` drop a location even if the error has one; they concern the
  // document, a size limit or a resource rather than one piece of content.
  Span det = Span::detached();
  auto make = [&](Span span, std::string message, std::initializer_list<std::string_view> hints) {
    return error_with(span, message, hints);
  };
  auto font = [&]() {
    // The lookup is by the identity of the writer's font, under which writer_font registered the
    // instance. A null or unregistered font is described as "a font" instead of by its family.
    auto it = error.font ? ec.font_instances.find(error.font.get()) : ec.font_instances.end();
    return std::string(describe_font(it == ec.font_instances.end() ? nullptr : &it->second).view());
  };
  constexpr std::string_view kBug = "please report this as a bug";
  switch (error.kind) {
    case Kind::StringTooLong:
      return make(det, prefix + " a PDF string is longer than 32767 characters",
                  {"ensure title and author names are short enough"});
    case Kind::NameTooLong:
      return make(det, prefix + " a PDF name is longer than 127 characters", {"perhaps a font name is too long"});
    case Kind::ArrayTooLong:
      return make(det, prefix + " a PDF array is longer than 8191 elements",
                  {"this can happen if you have a very long text in a single line"});
    case Kind::DictionaryTooLarge:
      return make(det, prefix + " a PDF dictionary has more than 4095 entries",
                  {"try reducing the complexity of your document"});
    case Kind::NumberTooLarge:
      return make(det, prefix + " a PDF floating point number is larger than the allowed limit",
                  {"try exporting with a higher PDF version"});
    case Kind::TooManyObjects:
      return make(det, prefix + " the PDF has too many indirect objects", {"reduce the size of your document"});
    case Kind::NestingTooDeep:
      return make(det, prefix + " the PDF has too high q nesting", {"reduce the number of nested containers"});
    case Kind::PostScript:
      return make(at, prefix + " the PDF contains PostScript code",
                  {"conic gradients are not supported in this PDF standard"});
    case Kind::MissingCmykProfile:
      return make(det, prefix + " the PDF is missing a CMYK profile",
                  {"CMYK colors are not yet supported in this export mode"});
    case Kind::SpotFallbacks: {
      std::string name = "none";
      // Three outcomes: no colorant leaves the name "none", `all_plates` names the special
      // colorant for all plates, and otherwise the error's text is the custom name.
      if (error.colorant) {
        SpotColorantName colorant = error.all_plates ? SpotColorantName::all()
                                                     : SpotColorantName::custom(SharedString(error.text));
        name = std::string(colorant.repr().view());
      }
      return make(det, "spot colorant `" + name + "` appeared with multiple distinct fallback colors",
                  {"define a particular spot colorant once and store it in a variable to reuse it later"});
    }
    case Kind::UndisplayableText:
      return make(at, prefix + " the text `" + repr_of(error.text) + "` could not be displayed with " + font(),
                  {"try using a different font"});
    case Kind::UnmappedText:
      return make(at,
                  prefix + (location ? " the text was not mapped to a code point"
                                           : " the PDF contains text with missing codepoints"),
                  {"for complex scripts like Arabic, it might not be possible to produce a compliant document"});
    case Kind::DisallowedCodePoint:
      return make(at,
                  prefix + (location ? " the text contains" : " the PDF contains text with") +
                      " the disallowed codepoint `" + repr_of(utf8(error.character)) + "`",
                  {});
    case Kind::PrivateUseCodePoint:
      return make(at,
                  prefix + (location ? " the PDF" : " the text") + " contains the codepoint `" +
                      repr_of(utf8(error.character)) + "`",
                  {"codepoints from the Unicode private area are forbidden in this export mode"});
    case Kind::RestrictiveFont:
      // The joined hint is a temporary string that lives until the end of the return expression,
      // so the view of it in the list stays valid while the diagnostic is built.
      return make(det, prefix + " license of " + font() + " is too restrictive",
                  {"the font has specified \"Restricted License embedding\" in its metadata",
                   "restrictive font licenses are prohibited by " + profiles.joined() +
                       " because they limit the suitability for archival"});
    case Kind::NoLanguage:
      return make(det, prefix + " missing document language", {"set the language of the document"});
    case Kind::NoTitle:
      return make(det, prefix + " missing document title", {"set the title with `set document(title: [...])`"});
    case Kind::MissingAlt:
      return make(at, prefix + " missing alt text", {"make sure your images and equations have alt text"});
    case Kind::MissingHeadingTitle: return make(det, prefix + " missing heading title", {kBug});
    case Kind::MissingOutline: return make(det, prefix + " missing document outline", {kBug});
    case Kind::MissingAnnotationAlt: return make(at, prefix + " missing annotation alt text", {kBug});
    case Kind::MissingDate: return make(det, prefix + " missing document date", {"set the date of the document"});
    case Kind::Transparency: {
      constexpr std::string_view kOther = "try exporting with a different standard that supports transparency";
      if (!location) return make(det, prefix + " the PDF contains transparency", {kOther});
      // The set holds raw span words, so the location is looked up unconverted. A hit means that
      // the place belongs to an image, where advice about colours would not help; other places are
      // taken to be a fill or stroke.
      if (ec.image_spans.count(*location))
        return make(at, prefix + " the image contains transparency",
                    {kOther, "or convert the image to a non-transparent one",
                     "you might have to convert SVGs into non-transparent bitmap images"});
      return make(at, prefix + " the used fill or stroke has transparency",
                  {kOther, "or don't use colors with transparency in this export mode"});
    }
    case Kind::Interpolation:
      if (location)
        return make(at, prefix + " the image has smooth scaling", {"set the `scaling` attribute to `pixelated`"});
      return make(det, prefix + " an image in the PDF has smooth scaling",
                  {"set the `scaling` attribute of all images to `pixelated`"});
    case Kind::EmbeddedFile:
      switch (error.file) {
        case pw::ValidationError::File::Present:
          return make(at, prefix + " document contains an attached file",
                      {"file attachments are not supported in this export mode"});
        case pw::ValidationError::File::MissingDate:
          return make(at, prefix + " document date is missing",
                      {"the document must have a date when attaching files",
                       "`set document(date: none)` must not be used in this case"});
        case pw::ValidationError::File::MissingDescription:
          return make(at, prefix + " the file description is missing", {});
        case pw::ValidationError::File::MissingMimeType: return make(at, prefix + " the file mime type is missing", {});
      }
      // A file value outside the cases above ends up at the internal error after the outer switch.
      break;
    case Kind::MissingTags: return make(det, prefix + " missing document tags", {kBug});
    case Kind::EmbeddedPdf:
      return make(at, "embedding PDFs is currently not supported in this export mode",
                  {"try converting the PDF to an SVG before embedding it"});
    case Kind::NewerVersion: {
      using Feature = pw::ValidationError::Feature;
      std::string message = prefix;
      switch (error.feature) {
        case Feature::Annotations: message += " links and other annotations cannot be navigated accessibly in "; break;
        case Feature::HeadersFooters: message += " headers and footers cannot be made accessible in "; break;
        case Feature::TableHeaders: message += " table header cell cannot be accessibly tagged in "; break;
      }
      message += std::string(version_text(version)) + " files";
      // Headers and footers need 1.7, while annotations and table headers are content with 1.5.
      PdfVersion required = error.feature == Feature::HeadersFooters ? PdfVersion::V1_7 : PdfVersion::V1_5;
      // The bound comes from the export's options because `profiles` covers only this error, and
      // another requested standard may set the tighter limit.
      auto bound = version_bound(ec.options.configuration.profiles());
      if (!bound) return make(at, message, {});
      auto [limit, restricting] = *bound;
      std::string r(version_text(required)), b(version_text(limit));
      // With PDF/UA-1 alone the limit is 1.7, so annotations (1.5) get the range 1.5 to 1.7, and
      // headers and footers (1.7) get the single version 1.7. With A1b added the limit is 1.4, no
      // version fits, and the last return names the standard to remove.
      if (required < limit) return make(at, message, {"select a version between " + r + " and " + b});
      if (required == limit) return make(at, message, {"set the version to " + r});
      return make(at, message,
                  {"PDF version must be at least " + r + " to satisfy " + profiles.joined(),
                   "remove or replace the " + restricting + " standard, as it prevents PDF versions beyond " + b});
    }
  }
  // Taking the first element relies on the conversion giving at least one diagnostic.
  return diag::internal_error("unexpected validation error").into_diagnostics(Span::detached())[0];
}

void ExportContext::warn(Span span, std::string_view message) {
  // A kept page would not warn again.
  if (recorder) recorder->keepable = false;
  // Without a sink the warning is dropped, but the page has still been marked as not keepable.
  if (warnings) warnings->warn(CompilerDiagnostic::warning_at(span, SharedString(message)));
}

// The end is an offset from `base`, not from the start of the content: with a base of 100 and 260
// bytes written, it is 160. It is measured at the moment of the call, so the step must be recorded
// exactly where it falls among the operators, and the content must not be shorter than `base`.
void PageRecorder::step(const pw::Surface& surface, KeptStep step) {
  step.literal_end = surface.content().size() - base;
  steps.push_back(step);
}

// Holds one entry per writer font, compared by pointer, with the span of its first use.
// writer_font calls this on its shortcut and map hits too, so that a page also lists fonts which
// earlier pages had already loaded.
void PageRecorder::met(const FontInstance& instance, Span span, const pw::FontRef& font) {
  for (const Font& known : fonts)
    if (known.font.get() == font.get()) return;
  fonts.push_back(Font{instance, span, font});
}

// The step goes through live_step even when no section was opened; only the closing itself depends
// on `marked`, the result of the opening hook. The text and shape handlers open the section before
// pushing their transform and call this after popping it, which keeps the two properly nested.
void end_marked(ExportContext& ec, pw::Surface& surface, bool marked) {
  live_step(ec, surface, KeptStep{KeptStep::Kind::EndMarked}, [&] {
    if (marked) surface.end_tagged();
    return true;
  });
}

// A run is placed at its first glyph; an empty run has none to ask.
Span text_span(const TextItem& text) { return text.glyphs.empty() ? Span::detached() : text.span_of(0); }

// Fills in only detached spans, so a diagnostic that already has a place keeps it. The argument is
// taken by value: writer_font passes a failure cached across exports, and each export puts its own
// span on its copy.
Diagnostics placed_at(Diagnostics diagnostics, Span span) {
  for (CompilerDiagnostic& diag : diagnostics.make_mut()) {
    if (diag.span.is_detached()) diag.span = DiagSpan::from(span);
  }
  return diagnostics;
}

Diagnostics writer_error_diagnostics(const pw::WriterError& error, const ExportContext& ec) {
  using Kind = pw::WriterError::Kind;
  using Limit = pw::WriterError::Limit;
  constexpr std::string_view kNewer = "set the PDF version to PDF 1.5 or later";
  constexpr std::string_view kBug = "please report this as a bug";
  switch (error.kind) {
    case Kind::Font: {
      auto it = ec.font_instances.find(error.font.get());
      const FontInstance* instance = it == ec.font_instances.end() ? nullptr : &it->second;
      // writer_font adds the span with emplace, which does not overwrite, so the error points at
      // the first text registered for this font.
      auto used = ec.font_spans.find(error.font.get());
      Span span = used == ec.font_spans.end() ? Span::detached() : used->second;
      std::string message =
          "failed to process " + std::string(describe_font(instance).view()) + " (" + error.reason + ")";
      return Diagnostics{error_with(span, message,
                                    {"make sure the font is valid", "the used font might be unsupported by Runel"})};
    }
    case Kind::Limit:
      switch (error.limit) {
        case Limit::Number:
          return Diagnostics{
              error_with(Span::detached(), "a PDF floating point number is larger than the allowed limit", {kNewer})};
        case Limit::Array:
          return Diagnostics{error_with(Span::detached(), "a PDF array is longer than 8191 elements",
                                        {kNewer, "this can happen if you have a very long text in a single line"})};
        case Limit::Dictionary:
          return Diagnostics{error_with(Span::detached(), "a PDF dictionary has more than 4095 entries",
                                        {kNewer, "alternatively, try reducing the complexity of your document"})};
      }
      break;
    case Kind::DuplicateNamedDestination:
      return Diagnostics{error_with(Span::detached(), "duplicate named destination", {kBug})};
    case Kind::DuplicateTagId:
      return Diagnostics{error_with(location_span(error.location), "duplicate tag id", {kBug})};
    case Kind::UnknownTagId:
      return Diagnostics{error_with(location_span(error.location), "unknown tag id", {kBug})};
    case Kind::Image:
      return Diagnostics{
          error_with(location_span(error.location), "failed to process image (" + error.reason + ")", {})};
    case Kind::SixteenBitImage: {
      // Images are found by pointer, like fonts; a null or unregistered one gives a detached span.
      auto origin = error.image ? ec.image_origins.find(error.image.get()) : ec.image_origins.end();
      Span span = origin == ec.image_origins.end() ? Span::detached() : origin->second;
      return Diagnostics{error_with(span, "16 bit images are not supported in this export mode",
                                    {"convert the image to 8 bit instead"})};
    }
    case Kind::EmbeddedPdf: {
      Span span = location_span(error.location);
      if (error.embedded == pw::WriterError::EmbeddedPdf::InvalidPage)
        return Diagnostics{error_with(span, "invalid page number for PDF file", {kBug})};
      // For this kind `reason` carries the bare version of the embedded file, so "1.7" becomes
      // "PDF 1.7" in the hints.
      std::string version = "PDF " + error.reason;
      std::string target(version_text(ec.options.configuration.version()));
      return Diagnostics{
          error_with(span, "the version of the PDF is too high",
                     {"the current export target is " + target + ", while the PDF has version " + version,
                      "raise the export target to " + version + " or higher",
                      "or preprocess the PDF to convert it to a lower version"})};
    }
    case Kind::Validation: {
      Diagnostics out;
      for (const pw::ValidationError& v : error.validation) {
        // A fresh set for each entry keeps its message to the profiles that this entry violates. A
        // `pdfa` above 10 leaves the PDF/A profile unset; values up to 10 are cast directly, so
        // they must match the PdfA enumerators.
        ProfileSet set;
        set.ua = v.ua != 0;
        if (v.pdfa <= 10) set.pdfa = static_cast<PdfA>(v.pdfa);
        out.push(validation_diagnostic(ec, set, v, ec.options.configuration.version()));
      }
      // An empty validation list falls through to the internal error, so the caller does not get a
      // failure without a diagnostic.
      if (!out.empty()) return out;
      break;
    }
    case Kind::Internal: break;
  }
  return diag::internal_error("unexpected writer error: " + error.reason).into_diagnostics(Span::detached());
}

}  // namespace runel::pdf_export
