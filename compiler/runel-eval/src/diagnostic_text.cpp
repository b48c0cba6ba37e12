/*
 * Renders a compiler diagnostic as plain text: a headline with position, severity and message,
 * then an indented line per hint and trace step. Headline and trace steps share one position
 * lookup, which falls back to the bare file name when the line can't be resolved.
 */
#include "runel/eval/diagnostic_text.h"

#include <optional>

#include <fmt/format.h>

#include "runel/library/engine/trace.h"
#include "runel/library/file_error.h"
#include "runel/syntax/path.h"

namespace runel {

namespace {

// "FILE:LINE:COL", "FILE" when the position is unknown, none when detached.
std::optional<std::string> place(const World& world, DiagSpan span, const FileNamer& name) {
  std::optional<FileId> id = span.get().id();
  if (!id) return std::nullopt;
  std::string text = name(*id);
  std::optional<IndexRange> range = diag_span_range(&world, span);
  if (!range) return text;
  FileResult<Source> source = world.source(*id);
  if (source.is_err()) return text;
  auto line_column = source.value().lines().byte_to_line_column(range->first);
  if (!line_column) return text;
  return fmt::format("{}:{}:{}", text, line_column->first + 1, line_column->second + 1);
}

std::string step_text(const TracePoint& point) {
  switch (point.kind) {
    case TracePoint::Kind::Call:
      if (point.text) return fmt::format("error occurred in this call of function `{}`", point.text->view());
      return "error occurred in this function call";
    case TracePoint::Kind::Show:
      return fmt::format("error occurred while applying show rule to this {}", point.text.value_or("").view());
    case TracePoint::Kind::Import:
      return fmt::format("error occurred while importing {}", point.text.value_or("").view());
    case TracePoint::Kind::Include:
      return fmt::format("error occurred while including {}", point.text.value_or("").view());
  }
  // With no default label above, a compiler can warn about an unhandled kind.
  return "error occurred here";
}

}  // namespace

std::string project_file_name(FileId id) {
  const RootedPath& path = id.get();
  if (path.root.is_project()) return std::string(path.path.get_without_slash());
  // The package path keeps its leading slash, which separates it from the spec; project paths drop
  // theirs.
  return fmt::format("{}{}", path.root.package_spec()->fmt().view(), path.path.get_with_slash());
}

// Each line, the last included, ends in a newline, so several texts can be appended directly.
std::string diagnostic_text(const World& world, const CompilerDiagnostic& diagnostic, const FileNamer& name) {
  std::string out;
  std::optional<std::string> where = place(world, diagnostic.span, name);
  if (where) out += *where + ": ";
  out += diagnostic.severity == Severity::Error ? "error: " : "warning: ";
  out += diagnostic.message.view();
  out += '\n';
  for (const Hint& hint : diagnostic.hints) out += fmt::format("  hint: {}\n", hint.text.view());
  for (const Spanned<TracePoint>& step : diagnostic.trace) {
    out += "  trace: " + step_text(step.v);
    // A step with a detached span just loses its " at " part; the step itself is still printed.
    if (std::optional<std::string> at = place(world, DiagSpan::from(step.span), name)) out += " at " + *at;
    out += '\n';
  }
  return out;
}

}  // namespace runel
