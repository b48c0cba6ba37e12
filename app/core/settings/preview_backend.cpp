/*
 * Maps preview backends to their raw names and back through two parallel tables.
 */
#include "core/settings/preview_backend.h"

#include "core/settings/raw_values.h"

namespace {
// Kept in the enumeration's order, as is the name table: rawValue() indexes by the enumerator's
// number, and the reverse search pairs both tables by position.
constexpr PreviewBackend backends[] = {PreviewBackend::native, PreviewBackend::displayList, PreviewBackend::smooth,
                                       PreviewBackend::pdf};
constexpr const char* backend_names[] = {"native", "displayList", "smooth", "pdf"};
}  // namespace

QString rawValue(PreviewBackend backend) { return QLatin1String(backend_names[int(backend)]); }

std::optional<PreviewBackend> previewBackendFromRaw(QStringView raw) {
  return raw_values::find(raw, backends, backend_names);
}

std::span<const PreviewBackend> allPreviewBackends() { return backends; }
