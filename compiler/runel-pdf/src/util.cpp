// Writer errors into diagnostics.
#include "convert.h"

namespace runel::pdf_export {

Diagnostics writer_error_diagnostics(const pw::WriterError& error, const ExportContext& ec) {
  using Kind = pw::WriterError::Kind;
  if (error.kind == Kind::Font) {
    auto it = ec.font_instances.find(error.font.get());
    const FontInstance* instance = it == ec.font_instances.end() ? nullptr : &it->second;
    std::string message =
        "failed to process " + std::string(describe_font(instance).view()) + " (" + error.reason + ")";
    return Diagnostics{CompilerDiagnostic::error_at_str(Span::detached(), message)
                           .and_hint_str("make sure the font is valid")
                           .and_hint_str("the used font might be unsupported by Runel")};
  }
  if (error.kind == Kind::DuplicateNamedDestination) {
    return Diagnostics{CompilerDiagnostic::error_at_str(Span::detached(), "duplicate named destination")
                           .and_hint_str("please report this as a bug")};
  }
  // Nothing drawn so far can raise the other kinds.
  return diag::internal_error("unexpected writer error: " + error.reason).into_diagnostics(Span::detached());
}

}  // namespace runel::pdf_export
