// Writer errors into diagnostics, and the places of the export's own diagnostics.
#include "convert.h"
#include "runel/library/engine/sink.h"

namespace runel::pdf_export {

namespace {

CompilerDiagnostic error_with(Span span, std::string_view message, std::initializer_list<std::string_view> hints) {
  CompilerDiagnostic diag = CompilerDiagnostic::error_at_str(span, message);
  for (std::string_view hint : hints) diag = std::move(diag).and_hint_str(hint);
  return diag;
}

Span location_span(const std::optional<uint64_t>& location) {
  return location ? Span::from_raw(*location) : Span::detached();
}

}  // namespace

void ExportContext::warn(Span span, std::string_view message) {
  if (warnings) warnings->warn(CompilerDiagnostic::warning_at(span, SharedString(message)));
}

Span text_span(const TextItem& text) { return text.glyphs.empty() ? Span::detached() : text.glyphs[0].span; }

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
      auto origin = error.image ? ec.image_origins.find(error.image.get()) : ec.image_origins.end();
      Span span = origin == ec.image_origins.end() ? Span::detached() : origin->second;
      return Diagnostics{error_with(span, "16 bit images are not supported in this export mode",
                                    {"convert the image to 8 bit instead"})};
    }
    case Kind::EmbeddedPdf: {
      Span span = location_span(error.location);
      if (error.embedded == pw::WriterError::EmbeddedPdf::InvalidPage)
        return Diagnostics{error_with(span, "invalid page number for PDF file", {kBug})};
      std::string version = "PDF " + error.reason;
      std::string target(version_text(ec.options.configuration.version()));
      return Diagnostics{
          error_with(span, "the version of the PDF is too high",
                     {"the current export target is " + target + ", while the PDF has version " + version,
                      "raise the export target to " + version + " or higher",
                      "or preprocess the PDF to convert it to a lower version"})};
    }
    // Validation comes with the features that raise it.
    case Kind::Validation:
    case Kind::Internal: break;
  }
  return diag::internal_error("unexpected writer error: " + error.reason).into_diagnostics(Span::detached());
}

}  // namespace runel::pdf_export
