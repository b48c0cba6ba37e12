#include "core/compile/runel_bridge.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/compile/bridge_api.h"

namespace RunelBridge {
namespace {

QString textOf(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// A list record is read only with items, a count that is positive and fits a signed count, and
// the success flag.
template <class Record>
bool readable(const Record& record) {
  return record.items && record.count > 0 && record.count <= std::uint64_t(std::numeric_limits<qsizetype>::max()) &&
         record.ok;
}

}  // namespace

QList<Diagnostic> diagnostics(bool ignorePackageWarnings) {
  const BridgeApi& api = BridgeApi::current();
  DiagnosticsResult record = api.getDiagnostics(ignorePackageWarnings ? 1 : 0);
  QList<Diagnostic> out;
  if (readable(record)) {
    out.reserve(qsizetype(record.count));
    // Most diagnostics of a compile point into one or two files: parsing each path into a URL
    // once per run of equal paths halves the cost of a long list.
    const char* lastPath = nullptr;
    QUrl lastURL;
    for (std::uint64_t i = 0; i < record.count; ++i) {
      const DiagnosticItemRecord& item = record.items[i];
      if (item.severity > quint32(Diagnostic::Severity::warning)) continue;
      Diagnostic& diagnostic = out.emplace_back();
      diagnostic.severity = Diagnostic::Severity(item.severity);
      diagnostic.message = textOf(item.message);
      if (item.path && *item.path) {
        if (!lastPath || std::strcmp(lastPath, item.path) != 0) {
          lastURL = QUrl::fromLocalFile(QString::fromUtf8(item.path));
          lastPath = item.path;
        }
        diagnostic.fileURL = lastURL;
      }
      diagnostic.range = {qint64(item.start), qint64(std::max(item.end, item.start) - item.start)};
    }
  }
  api.freeDiagnosticsResult(record);
  return out;
}

std::optional<TextRange> bracketPairCaret(const QString& text) {
  static const char* const pairs[] = {"()", "[]", "{}", "\"\""};
  for (const char* pair : pairs) {
    qsizetype at = text.indexOf(QLatin1String(pair));
    if (at >= 0) return TextRange{qint64(at) + 1, 0};
  }
  return std::nullopt;
}

}  // namespace RunelBridge
