/*
 * Changes the letter case of UTF-8 text while protected byte ranges and ill-formed bytes come
 * through as they were. The text is decoded once into characters that remember their input bytes,
 * and the cuts assign each character to an output part. Upper and lower case then go through
 * map_runs, which maps whole runs with ICU's full mappings. The other cases split the characters
 * into words, write one-to-one changes into an array of mapped characters, and build the parts
 * from it at the end. Title case applies to English alone; otherwise the text is only cut.
 */
#include "runel/csl/text_case.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace runel::csl {

namespace {

// Words that title case leaves in lower case inside a title: CSL's list, and the particles of
// names that titles carry ("Ludwig van Beethoven", "de l’Égypte").
constexpr std::string_view kStopWords[] = {"a",    "an",   "and",  "as",  "at",  "but", "by",   "de",   "down", "for",
                                           "from", "in",   "into", "nor", "of",  "on",  "onto", "or",   "over", "so",
                                           "the",  "till", "to",   "up",  "van", "via", "von",  "with", "yet"};

// c is negative for an ill-formed sequence. The byte offsets are kept so that such a sequence, or
// an unchanged character, can be copied from the input instead of being encoded again.
struct Char {
  UChar32 c;
  size_t start, end;  // bytes in the input
  bool locked;        // protected, or not a valid character
};

struct Word {
  size_t first, last;  // indices into the characters, inclusive
};

// Four bytes are the longest UTF-8 form of one character. A code point that can't be encoded sets
// error and adds nothing.
void append(std::string& out, UChar32 c) {
  char buf[4];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, c, error);
  if (!error) out.append(buf, static_cast<size_t>(n));
}

// Hyphens, slashes and the en and em dashes end a word as spaces do, so "follow-up" is two words
// and each is cased on its own.
bool is_break(UChar32 c) { return u_isUWhiteSpace(c) || c == '-' || c == '/' || c == 0x2013 || c == 0x2014; }

// Accepts "tr", "TR" and "az-Latn" but not "trv": a third character has to be a separator. The
// size test comes first because the indexing below needs two characters.
bool is_turkic(std::string_view language) {
  if (language.size() < 2 || (language.size() > 2 && language[2] != '-' && language[2] != '_')) return false;
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  char a = lower(language[0]), b = lower(language[1]);
  return (a == 't' && b == 'r') || (a == 'a' && b == 'z');
}

UChar32 to_lower(UChar32 c, bool turkic) {
  if (turkic && c == 'I') return 0x131;
  if (turkic && c == 0x130) return 'i';
  return u_tolower(c);
}

UChar32 to_title(UChar32 c, bool turkic) { return turkic && c == 'i' ? 0x130 : u_totitle(c); }

// Upper or lower case with the full mappings ("ß" to "SS"), run by run around the protected parts.
// `part_of` gives the output part of each character.
void map_runs(std::string_view text, const std::vector<Char>& chars, const std::vector<size_t>& part_of, bool upper,
              bool turkic, std::vector<std::string>& parts) {
  static const icu::Locale turkish("tr");
  const icu::Locale& locale = turkic ? turkish : icu::Locale::getRoot();
  size_t i = 0;
  while (i < chars.size()) {
    size_t j = i;
    while (j < chars.size() && chars[j].locked == chars[i].locked && part_of[j] == part_of[i]) j++;
    // The characters lie end to end in the text, so the first start and the last end bound the
    // whole run. A run also stops where the part changes, so its output belongs to one part.
    std::string_view run = text.substr(chars[i].start, chars[j - 1].end - chars[i].start);
    std::string& out = parts[part_of[i]];
    if (chars[i].locked) {
      out.append(run);
    } else {
      // A run is mapped as one string because a full mapping can change the length and can depend
      // on neighbouring letters, as the Greek final sigma does.
      icu::UnicodeString s =
          icu::UnicodeString::fromUTF8(icu::StringPiece(run.data(), static_cast<int32_t>(run.size())));
      if (upper) {
        s.toUpper(locale);
      } else {
        s.toLower(locale);
      }
      s.toUTF8String(out);
    }
    i = j;
  }
}

}  // namespace

std::string apply_text_case(std::string_view text, TextCase text_case, bool english,
                            std::span<const formats::ByteRange> protect, std::string_view language) {
  // Most texts take no case at all.
  if (text_case == TextCase::None || (text_case == TextCase::Title && !english)) return std::string(text);
  // Without cuts the result has exactly one part, so index 0 exists even for an empty text.
  return std::move(apply_text_case_split(text, text_case, english, protect, {}, language)[0]);
}

std::vector<std::string> apply_text_case_split(std::string_view text, TextCase text_case, bool english,
                                               std::span<const formats::ByteRange> protect,
                                               std::span<const size_t> cuts, std::string_view language) {
  std::vector<std::string> parts(cuts.size() + 1);
  if (text_case == TextCase::None || (text_case == TextCase::Title && !english)) {
    size_t from = 0;
    for (size_t k = 0; k < cuts.size(); k++) {
      // from never passes the end of the text, which keeps the clamp's bounds in order. A cut
      // before the previous one or past the end gives an empty or shortened part instead of a bad
      // substr.
      size_t to = std::clamp(cuts[k], from, text.size());
      parts[k] = std::string(text.substr(from, to - from));
      from = to;
    }
    parts.back() = std::string(text.substr(from));
    return parts;
  }
  std::vector<Char> chars;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  size_t next_protect = 0;
  for (int32_t i = 0; i < length;) {
    size_t start = static_cast<size_t>(i);
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    while (next_protect < protect.size() && protect[next_protect].end <= start) next_protect++;
    // next_protect only moves forward, so the ranges have to come in ascending order. A character
    // is protected when its first byte lies inside a range.
    bool locked = c < 0 || (next_protect < protect.size() && protect[next_protect].start <= start);
    chars.push_back({c, start, static_cast<size_t>(i), locked});
  }
  std::vector<size_t> part_of(chars.size());
  // A character that starts at a cut goes to the later part: with a cut at 3, "abcdef" gives "abc"
  // and "def". A character that a cut falls inside stays whole in the earlier part.
  for (size_t i = 0, k = 0; i < chars.size(); i++) {
    while (k < cuts.size() && cuts[k] <= chars[i].start) k++;
    part_of[i] = k;
  }

  bool turkic = !language.empty() && is_turkic(language);
  if (text_case == TextCase::Uppercase || text_case == TextCase::Lowercase) {
    map_runs(text, chars, part_of, text_case == TextCase::Uppercase, turkic, parts);
    return parts;
  }

  std::vector<Word> words;
  for (size_t i = 0; i < chars.size();) {
    if (chars[i].c >= 0 && is_break(chars[i].c)) {
      i++;
      continue;
    }
    size_t first = i;
    while (i < chars.size() && !(chars[i].c >= 0 && is_break(chars[i].c))) i++;
    words.push_back({first, i - 1});
  }
  // Protected characters have no say here, so "DNA REPAIR IN" followed by a protected "mRNA" still
  // counts as all capitals. A text without letters, such as "2020", doesn't.
  bool all_upper = true, any_letter = false;
  for (const Char& ch : chars) {
    if (ch.c < 0 || ch.locked) continue;
    if (u_islower(ch.c)) all_upper = false;
    if (u_isalpha(ch.c)) any_letter = true;
  }
  all_upper = all_upper && any_letter;

  std::vector<UChar32> mapped(chars.size());
  for (size_t i = 0; i < chars.size(); i++) mapped[i] = chars[i].c;
  // After the initial copy, changes to mapped go through here, which is what keeps locked
  // characters as they were.
  auto set = [&](size_t i, UChar32 c) {
    if (!chars[i].locked) mapped[i] = c;
  };
  // Looks at the input characters, not at mapped, so it still sees capitals after lower_all has
  // run. That is why the callers test all_upper beside it. An unprotected "mRNA" gives false and
  // keeps its form.
  auto lowercase_word = [&](const Word& w) {
    for (size_t i = w.first; i <= w.last; i++) {
      if (!chars[i].locked && u_isupper(chars[i].c)) return false;
    }
    return true;
  };
  // The first letter of a word (leading punctuation such as a quote is skipped).
  auto capitalize = [&](const Word& w) {
    // If the first letter is locked, set ignores it and the search still ends, so no letter
    // further into the word gets the capital.
    for (size_t i = w.first; i <= w.last; i++) {
      if (chars[i].c >= 0 && u_isalpha(chars[i].c)) {
        set(i, to_title(chars[i].c, turkic));
        return;
      }
    }
  };
  auto lower_all = [&] {
    for (size_t i = 0; i < chars.size(); i++) {
      if (chars[i].c >= 0) set(i, to_lower(chars[i].c, turkic));
    }
  };

  switch (text_case) {
    case TextCase::None:
    case TextCase::Lowercase:
    case TextCase::Uppercase:
      break;
    case TextCase::CapitalizeFirst:
      if (!words.empty() && lowercase_word(words[0])) capitalize(words[0]);
      break;
    case TextCase::CapitalizeAll:
      for (const Word& w : words) {
        if (lowercase_word(w)) capitalize(w);
      }
      break;
    case TextCase::Sentence:
      // An all-capitals text is lowered first; otherwise only a lower-case first word changes.
      if (all_upper) lower_all();
      if (!words.empty() && (all_upper || lowercase_word(words[0]))) capitalize(words[0]);
      break;
    case TextCase::Title: {
      if (all_upper) lower_all();
      for (size_t k = 0; k < words.size(); k++) {
        const Word& w = words[k];
        // Uses u_tolower and not to_lower because the list is plain English: the Turkic mapping
        // would turn "IN" into "ın", which matches nothing.
        std::string lowered;
        for (size_t i = w.first; i <= w.last; i++) {
          if (chars[i].c >= 0) append(lowered, u_tolower(chars[i].c));
        }
        // A colon or a sentence's end starts the next word afresh.
        UChar32 before = k > 0 && w.first > 0 ? chars[words[k - 1].last].c : 0;
        bool after_colon = before == ':' || before == '?' || before == '!';
        // A full stop ends a sentence, but not after initials ("A.N.").
        if (before == '.') {
          const Word& p = words[k - 1];
          size_t stops = 0;
          for (size_t i = p.first; i <= p.last; i++) stops += chars[i].c == '.' ? 1 : 0;
          // "end." has one stop and more than one character before it, so a new sentence follows.
          // "J." is too short and "A.N." has two stops, so both count as initials.
          after_colon = stops == 1 && p.last > p.first + 1;
        }
        bool edge = k == 0 || k + 1 == words.size() || after_colon;
        bool stop = std::find(std::begin(kStopWords), std::end(kStopWords), lowered) != std::end(kStopWords);
        bool lower = all_upper || lowercase_word(w);
        // A stop word inside the title is lowered even if it came with a capital: "The Cat In The
        // Hat" becomes "The Cat in the Hat", its first "The" kept by edge.
        if (stop && !edge) {
          for (size_t i = w.first; i <= w.last; i++) {
            if (chars[i].c >= 0) set(i, to_lower(chars[i].c, turkic));
          }
          continue;
        }
        if (lower) capitalize(w);
      }
      break;
    }
  }

  for (size_t i = 0; i < chars.size(); i++) {
    std::string& out = parts[part_of[i]];
    if (chars[i].c < 0 || mapped[i] == chars[i].c) {
      out.append(text.substr(chars[i].start, chars[i].end - chars[i].start));
    } else {
      append(out, mapped[i]);
    }
  }
  return parts;
}

}  // namespace runel::csl
