// Extended grapheme cluster boundaries (Unicode's text segmentation, from ICU).
#pragma once

#include <cstddef>
#include <string_view>

// ICU's own handle; declared here so that its headers stay out of ours.
struct UBreakIterator;

namespace runel::graphemes {

// The calling thread's character break iterator, opened on first use (opening one is costly);
// null when ICU cannot open it. Whoever binds it to a text owns it until they are done: never hold
// it across a call that may segment another text.
UBreakIterator* thread_breaks();

// The byte length of the first extended grapheme cluster of `text`: 0 for the empty text or when
// ICU fails. Only the first 2 GiB are looked at (ICU counts in 32 bits).
size_t first_cluster_len(std::string_view text);

}  // namespace runel::graphemes
