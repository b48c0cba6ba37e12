// Break opportunities: UAX #14 positions from ICU, link pieces, hyphenation points inside words,
// and the end of the text.
#include <unicode/brkiter.h>
#include <unicode/rbbi.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

#include "inline/hyphenate.h"
#include "runel/assets/linebreak.h"
#include "linebreak_costs.h"
#include "runel/library/text/text_elem.h"
#include "runel/syntax/lexer.h"
#include "runel/utils/fatal.h"

namespace runel {

namespace {

// Segmenters are built once and only read afterwards; every use clones them.
const icu::BreakIterator& root_segmenter() {
  static std::once_flag once;
  static const icu::BreakIterator* segmenter = nullptr;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    segmenter = icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status);
    // ICU's own data ships with the library: a missing segmenter is a broken installation.
    if (U_FAILURE(status) || segmenter == nullptr) fatal("internal error: ICU has no line segmenter");
  });
  return *segmenter;
}

// Chinese and Japanese: ICU's Japanese rules, compiled into the program at build time.
const icu::BreakIterator& cj_segmenter() {
  static std::once_flag once;
  static const icu::BreakIterator* segmenter = nullptr;
  std::call_once(once, [] {
    std::span<const uint8_t> rules = assets::cj_line_rules();
    UErrorCode status = U_ZERO_ERROR;
    // The rules stay in static storage, as ICU asks of them.
    segmenter = new icu::RuleBasedBreakIterator(rules.data(), static_cast<uint32_t>(rules.size()), status);
    // The program carries the rules it was built with: failing to read them is a broken build.
    if (U_FAILURE(status)) fatal("internal error: the built-in line breaking rules do not load");
  });
  return *segmenter;
}

const icu::BreakIterator& word_segmenter() {
  static std::once_flag once;
  static const icu::BreakIterator* segmenter = nullptr;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    segmenter = icu::BreakIterator::createWordInstance(icu::Locale(""), status);
    if (U_FAILURE(status) || segmenter == nullptr) fatal("internal error: ICU has no word segmenter");
  });
  return *segmenter;
}

// A clone of `shared` for one paragraph on this thread: each thread keeps one of each segmenter
// and gives it the next paragraph's text, since cloning costs more than breaking a short
// paragraph. A paragraph broken while another one is (never so far) gets a clone of its own.
class SegmenterLease {
 public:
  SegmenterLease(const icu::BreakIterator& shared, int slot) {
    Slot& kept = t_slots[slot];
    if (kept.busy) {
      m_own.reset(shared.clone());
      m_segmenter = m_own.get();
      return;
    }
    if (!kept.segmenter) kept.segmenter.reset(shared.clone());
    kept.busy = true;
    m_slot = &kept;
    m_segmenter = kept.segmenter.get();
  }
  ~SegmenterLease() {
    if (m_slot) m_slot->busy = false;
  }
  SegmenterLease(const SegmenterLease&) = delete;
  SegmenterLease& operator=(const SegmenterLease&) = delete;
  icu::BreakIterator* operator->() const { return m_segmenter; }

  static constexpr int kRoot = 0, kCj = 1, kWord = 2;

 private:
  struct Slot {
    std::unique_ptr<icu::BreakIterator> segmenter;
    bool busy = false;
  };
  static thread_local Slot t_slots[3];
  Slot* m_slot = nullptr;
  std::unique_ptr<icu::BreakIterator> m_own;
  icu::BreakIterator* m_segmenter = nullptr;
};

thread_local SegmenterLease::Slot SegmenterLease::t_slots[3];

// The text style chain at `offset`, when a text item covers it.
const ShapedText* text_at(const PreparedParagraph& prepared, size_t offset) {
  if (offset >= prepared.indices.size()) return nullptr;
  return prepared.item_at(offset).second.text();
}

bool all_alphabetic(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t len = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U8_NEXT(bytes, i, len, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return false;
  }
  return true;
}

size_t char_count(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

struct Decoded {
  UChar32 c;
  size_t len;
};

Decoded decode_before(std::string_view text, size_t end) {
  int32_t i = static_cast<int32_t>(end);
  UChar32 c;
  U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
  return {c < 0 ? 0xFFFD : c, end - static_cast<size_t>(i)};
}

int32_t line_class(UChar32 c) { return u_getIntPropertyValue(c, UCHAR_LINE_BREAK); }

enum class LinkClass : uint8_t { Alphabetic, Digit, Open, Other };

LinkClass link_class(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return LinkClass::Alphabetic;
  if ((U_GET_GC_MASK(c) & U_GC_N_MASK) != 0) return LinkClass::Digit;
  if (c == '(' || c == '[') return LinkClass::Open;
  return LinkClass::Other;
}

constexpr size_t kLongLinkPiece = 16;

bool starts_link(std::string_view text, size_t last) {
  return (last > 0 && text.substr(0, last).ends_with("://")) || text.substr(last).starts_with("www.");
}

}  // namespace

void linebreak_link(std::string_view link, const std::function<void(size_t)>& step) {
  size_t offset = 0;
  LinkClass prev = LinkClass::Other;
  const auto* bytes = reinterpret_cast<const uint8_t*>(link.data());
  int32_t len = static_cast<int32_t>(link.size());
  for (int32_t i = 0; i < len;) {
    size_t end = static_cast<size_t>(i);
    UChar32 c;
    U8_NEXT(bytes, i, len, c);
    LinkClass cls = link_class(c < 0 ? 0xFFFD : c);
    bool opens = end > 0 && prev != LinkClass::Open &&
                 ((cls == LinkClass::Other && prev == LinkClass::Other) || (cls != LinkClass::Other && cls != prev));
    if (opens) {
      if (end - offset < kLongLinkPiece) {
        step(end);
      } else {
        // A long piece may break after any of its characters.
        int32_t j = static_cast<int32_t>(offset);
        while (j < static_cast<int32_t>(end)) {
          U8_FWD_1(bytes, j, len);
          step(static_cast<size_t>(j));
        }
      }
      offset = end;
    }
    prev = cls;
  }
}

std::optional<Lang> lang_at(const PreparedParagraph& prepared, size_t offset) {
  std::optional<Lang> lang = prepared.config->lang;
  if (!lang) {
    const ShapedText* text = text_at(prepared, offset);
    if (text == nullptr) return std::nullopt;
    lang = TextElem::get_lang(text->styles);
  }
  if (!hyphenation::supports(lang->as_str())) return std::nullopt;
  return lang;
}

bool hyphenate_at(const PreparedParagraph& prepared, size_t offset) {
  if (prepared.config->hyphenate) return *prepared.config->hyphenate;
  const ShapedText* text = text_at(prepared, offset);
  if (text == nullptr) return false;
  Smart<bool> hyphenate = TextElem::get_hyphenate(text->styles);
  return hyphenate.is_custom() ? hyphenate.custom_value() : prepared.config->justify;
}

void hyphenations(const PreparedParagraph& prepared, size_t offset, std::string_view word,
                  const std::function<void(size_t, Breakpoint)>& step) {
  std::optional<Lang> lang = lang_at(prepared, offset);
  if (!lang) return;
  // The patterns cost more than this check: a word inside one item that may not hyphenate has no
  // points at all.
  size_t last = offset + word.size() - 1;
  if (last < prepared.indices.size() && prepared.indices[offset] == prepared.indices[last] &&
      !hyphenate_at(prepared, offset)) {
    return;
  }
  size_t count = char_count(word);
  size_t at = 0;  // bytes into the word
  size_t chars = 0;
  for (size_t end_chars : hyphenation::syllable_ends(lang->as_str(), word)) {
    while (chars < end_chars && at < word.size()) {
      at++;
      while (at < word.size() && (static_cast<uint8_t>(word[at]) & 0xC0) == 0x80) at++;
      chars++;
    }
    if (at >= word.size()) break;
    size_t point = offset + at;
    if (!hyphenate_at(prepared, point)) continue;
    int32_t cls = line_class(decode_before(word, at).c);
    if (cls == U_LB_GLUE || cls == U_LB_WORD_JOINER || cls == U_LB_ZWJ) continue;
    step(point, Breakpoint::hyphen(static_cast<uint8_t>(std::min<size_t>(chars, 255)),
                                   static_cast<uint8_t>(std::min<size_t>(count - chars, 255))));
  }
}

void breakpoints(const PreparedParagraph& prepared, const std::function<void(size_t, Breakpoint)>& step) {
  std::string_view text = *prepared.text;
  if (text.empty()) {
    step(0, Breakpoint::mandatory());
    return;
  }

  const InlineConfig& config = *prepared.config;
  bool cj = config.lang && (config.lang->as_str() == "zh" || config.lang->as_str() == "ja");
  SegmenterLease segmenter(cj ? cj_segmenter() : root_segmenter(), cj ? SegmenterLease::kCj : SegmenterLease::kRoot);
  UErrorCode status = U_ZERO_ERROR;
  // The segmenter keeps a shallow clone of the text's handle: this one may live on the stack.
  UText utext_storage = UTEXT_INITIALIZER;
  UText* utext = utext_openUTF8(&utext_storage, text.data(), static_cast<int64_t>(text.size()), &status);
  segmenter->setText(utext, status);
  if (U_FAILURE(status)) fatal("internal error: the line segmenter cannot take the text");

  // Hyphenation looks only at the alphabetic words between two opportunities.
  bool hyphenate = config.hyphenate != std::optional<bool>(false);
  std::optional<SegmenterLease> words;
  if (hyphenate) words.emplace(word_segmenter(), SegmenterLease::kWord);
  auto hyphenate_words = [&](size_t from, size_t to) {
    std::string_view piece = text.substr(from, to - from);
    UErrorCode word_status = U_ZERO_ERROR;
    UText word_storage = UTEXT_INITIALIZER;
    UText* word_text = utext_openUTF8(&word_storage, piece.data(), static_cast<int64_t>(piece.size()), &word_status);
    (*words)->setText(word_text, word_status);
    if (U_FAILURE(word_status)) fatal("internal error: the word segmenter cannot take the text");
    size_t start = 0;
    for (int32_t end = (*words)->next(); end != icu::BreakIterator::DONE; end = (*words)->next()) {
      std::string_view word = piece.substr(start, static_cast<size_t>(end) - start);
      if (!word.empty() && all_alphabetic(word)) hyphenations(prepared, from + start, word, step);
      start = static_cast<size_t>(end);
    }
    utext_close(word_text);
  };

  size_t last = 0;
  while (true) {
    if (starts_link(text, last)) {
      std::string_view link = lexer::link_prefix(text.substr(last)).prefix;
      linebreak_link(link, [&](size_t i) { step(last + i, Breakpoint::normal()); });
      last += link.size();
    }

    int32_t next = segmenter->next();
    if (next == icu::BreakIterator::DONE) break;
    size_t point = static_cast<size_t>(next);
    // Positions inside a link, and the start, are never reported.
    if (point == 0 || point < last) continue;

    Decoded before = decode_before(text, point);
    Breakpoint kind = Breakpoint::normal();
    if (point == text.size()) {
      kind = Breakpoint::mandatory();
    } else {
      int32_t cls = line_class(before.c);
      if (cls == U_LB_MANDATORY_BREAK || cls == U_LB_CARRIAGE_RETURN || cls == U_LB_LINE_FEED ||
          cls == U_LB_NEXT_LINE) {
        kind = Breakpoint::mandatory();
      } else if (cls == U_LB_COMBINING_MARK && text.substr(point).starts_with("\uFFFC") &&
                 last + before.len == point) {
        // A mark that stands alone before an inline object stays with it.
        continue;
      }
    }
    if (hyphenate && last < point) hyphenate_words(last, point);
    step(point, kind);
    last = point;
  }
  utext_close(utext);
}

}  // namespace runel
