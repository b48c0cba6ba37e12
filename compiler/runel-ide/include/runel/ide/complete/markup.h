// Completions by syntax mode, once no more specific routine has claimed the cursor: snippets,
// raw-block languages, references after "@" and the names in scope.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace runel {

class CompletionContext;

// The names in scope and the code snippets; `after_hash` when the expression follows a "#" in
// markup or math, which leaves out colours, alignments, directions and the unnamed function.
void offer_code_completions(CompletionContext& ctx, bool after_hash);

// "a", "a or b", "a, b, or c".
std::string join_with_or(std::span<const std::string> words);

}  // namespace runel
