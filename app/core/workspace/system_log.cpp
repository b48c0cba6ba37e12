/*
 * Builds the whole line as UTF-8 first, so one fwrite carries it, then flushes.
 */
#include "core/workspace/system_log.h"

#include <cstdio>

void logSystemLine(const QString& text) {
  const QByteArray line = QByteArrayLiteral("Vorel: ") + text.toUtf8() + '\n';
  std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
  std::fflush(stderr);
}
