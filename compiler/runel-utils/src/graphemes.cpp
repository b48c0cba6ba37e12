/*
 * Measures the first grapheme cluster of a UTF-8 text with an ICU break iterator that each thread
 * opens once and reuses.
 */
#include "runel/utils/graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

namespace runel::graphemes {

namespace {

struct BreakIteratorCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

}  // namespace

UBreakIterator* thread_breaks() {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* raw = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    // A failed open is remembered as null for the thread's life and not retried, so callers must
    // check.
    if (U_FAILURE(status)) raw = nullptr;
    return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(raw);
  }();
  return it.get();
}

// The result is in bytes, as ICU indexes UTF-8 text by byte offset. Zero means empty text or an
// ICU failure.
size_t first_cluster_len(std::string_view text) {
  if (text.empty()) return 0;
  UBreakIterator* it = thread_breaks();
  if (!it) return 0;
  UErrorCode status = U_ZERO_ERROR;
  UText ut = UTEXT_INITIALIZER;
  // Break positions are 32-bit, so only the first INT32_MAX bytes are examined.
  const auto len = static_cast<int64_t>(std::min<size_t>(text.size(), INT32_MAX));
  utext_openUTF8(&ut, text.data(), len, &status);
  ubrk_setUText(it, &ut, &status);
  int32_t end = U_SUCCESS(status) ? ubrk_following(it, 0) : UBRK_DONE;
  utext_close(&ut);
  return end == UBRK_DONE || end <= 0 ? 0 : static_cast<size_t>(end);
}

}  // namespace runel::graphemes
