// The preview renderers the user can choose; the raw value of each is its name.
#pragma once

#include <QString>
#include <optional>
#include <span>

enum class PreviewBackend { native, displayList, smooth, pdf };

QString rawValue(PreviewBackend backend);
// Exact, case-sensitive match of a raw value.
std::optional<PreviewBackend> previewBackendFromRaw(QStringView raw);
std::span<const PreviewBackend> allPreviewBackends();
