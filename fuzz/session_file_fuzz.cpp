// Bytes as a project's ".vorel": the session decodes or fails, and a decoded session encodes to
// bytes that decode to the same session, encoding the same again.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "core/workspace/project_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  std::optional<ProjectSession> session = ProjectSession::decode(bytes);
  if (!session) return 0;
  const QByteArray encoded = session->encode();
  std::optional<ProjectSession> again = ProjectSession::decode(encoded);
  if (!again || *again != *session) std::abort();
  if (again->encode() != encoded) std::abort();
  return 0;
}
