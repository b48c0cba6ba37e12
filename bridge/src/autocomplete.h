// The completion entry's steps: the compiler's completion call and the label names that decide which
// label completions follow an "@".
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runel/ide/complete/context.h"
#include "runel/ide/ide_world.h"
#include "runel/layout/paged_document.h"
#include "runel/syntax/source.h"

namespace runel::bridge {

struct BridgeState;

// The compiler's completions at byte `cursor` of `source`; none where the caret has no leaf or mode.
std::optional<Completions> complete_at_cursor(const IdeWorld& world, const PagedDocument* document,
                                              const Source& source, size_t cursor, bool requested_explicitly);

// Path completions for a string literal typed from "/" at byte `caret`: the project folder's
// entries below the root, replacing from the opening quote. None when the caret is elsewhere, the
// folder cannot be listed or nothing matches. "~/" is left to the compiler: files outside the
// project cannot load.
std::optional<Completions> complete_file_paths(const std::filesystem::path* root, const Source& source,
                                               size_t caret);

// The names of the labels written in the source, without their angle brackets, each once in text
// order.
std::vector<std::string> collect_source_labels(const Source& source);

// The names of the document's labels, each once in document order, then its bibliographies' keys.
std::vector<std::string> collect_document_labels(const PagedDocument& document);

// Keeps the label completions that name a label of the source or of the document and appends the
// source's labels not offered yet.
void check_label_completions(Completions& completions, const Source& source, const PagedDocument* document);

// What the completion entry answers for `text` (valid UTF-8) at byte `caret` against the state's
// last compile: the compiler's completions, retried right after a "#" when they miss, and label
// completions after an "@" checked against the text. Needs `state_lock`.
std::optional<Completions> complete_in_state(const BridgeState& state, std::string text, size_t caret);

}  // namespace runel::bridge
