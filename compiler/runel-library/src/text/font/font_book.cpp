/*
 * Keeps the descriptions of known fonts and picks the one closest to a requested variant, by
 * family name or as a fallback for some text. push files a FontInfo in m_infos and, under the same
 * index, its family words in m_words, while m_families maps a lowercased name to such indices.
 * Both selections scan candidates for the smallest variant_distance, and select_fallback ranks
 * resemblance to another font ahead of it. Results are indices into m_infos, which stay valid as
 * the book grows. The hash of the whole book is kept until the next push.
 */
#include "runel/library/text/font/font_book.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "runel/library/text/font/lowercase.h"

namespace runel {

// Uses the root locale so that names fold alike on every machine; a Turkish locale, for one, would
// lowercase "I" differently. Lookup keys have to be folded the same way.
std::string unicode_lowercase(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

namespace {

// The word segments of a family name that hold a letter or digit.
std::vector<std::string> words_of(std::string_view text) {
  // Making a break iterator costs far more than using one: each thread keeps its own.
  thread_local std::unique_ptr<icu::BreakIterator> iter = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  std::vector<std::string> words;
  // Without a break iterator, no family has words, and fallback then sees no shared words at all.
  if (!iter) return words;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return words;
  iter->setText(utext, status);
  // Over a UTF-8 UText the boundaries are byte offsets, so they can cut `text` directly. "Noto
  // Sans" splits into "Noto", " " and "Sans", and the space is dropped below.
  int32_t start = iter->first();
  for (int32_t end = iter->next(); end != icu::BreakIterator::DONE; start = end, end = iter->next()) {
    std::string_view segment = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    bool wordy = false;
    for (int32_t i = 0; i < static_cast<int32_t>(segment.size()) && !wordy;) {
      UChar32 c = 0;
      U8_NEXT(segment.data(), i, static_cast<int32_t>(segment.size()), c);
      // U8_NEXT gives a negative value for ill-formed bytes, which must not reach u_isalnum.
      wordy = c >= 0 && u_isalnum(c);
    }
    if (wordy) words.emplace_back(segment);
  }
  utext_close(utext);
  return words;
}

// Counts equal words from the front, case included: "Noto Sans Arabic" and "Noto Sans" share 2,
// while "Noto Serif" and "Open Serif" share 0.
size_t shared_prefix(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) n++;
  return n;
}

bool has_axis(const FontInfo& info, std::string_view tag) { return info.axis(tag) != nullptr; }

// Style, then stretch, then weight: smaller is closer.
struct Distance {
  // 0 is the style asked for, 1 an italic for an oblique or the reverse, 2 anything else.
  uint8_t style;
  double stretch;
  uint16_t weight;

  friend bool operator<(const Distance& a, const Distance& b) {
    return std::tie(a.style, a.stretch, a.weight) < std::tie(b.style, b.stretch, b.weight);
  }
  friend bool operator==(const Distance&, const Distance&) = default;
};

// Measures how far a face is from the request. A variation axis counts as its whole range, so a
// request inside the range has distance zero whatever the face's default is.
Distance variant_distance(const FontInfo& info, FontVariant request) {
  FontStyle have = info.variant.style;
  FontStyle want = request.style;
  uint8_t style = have == want ? 0 : (have != FontStyle::Normal && want != FontStyle::Normal) ? 1 : 2;
  if (has_axis(info, "ital")) {
    if (want == FontStyle::Italic) style = 0;
    if (want == FontStyle::Oblique) style = have == FontStyle::Oblique ? 0 : 1;
  }
  if (has_axis(info, "slnt")) {
    if (want == FontStyle::Oblique) style = 0;
    if (want == FontStyle::Italic && style != 0) style = 1;
  }

  double stretch = 0;
  double s = request.stretch.thousandths;
  if (const FontAxis* wdth = info.axis("wdth")) {
    // Brings a percentage to the request's scale and limits: 75 becomes 0.75 and then 750.
    auto thousandths = [](float percent) { return std::trunc(std::clamp(percent / 100.0, 0.5, 2.0) * 1000.0); };
    double lo = thousandths(wdth->minimum);
    double hi = thousandths(wdth->maximum);
    // With an axis from 75 to 100 percent, a request of 1250 is (1250 - 1000) / 1000 = 0.25 away,
    // and one of 800 is 0 away.
    stretch = s < lo ? (lo - s) / 1000.0 : s < hi ? 0.0 : (s - hi) / 1000.0;
  } else {
    stretch = std::abs(info.variant.stretch.thousandths / 1000.0 - s / 1000.0);
  }

  uint16_t weight = 0;
  int w = request.weight.value;
  if (const FontAxis* wght = info.axis("wght")) {
    // The inner clamp brings huge values into the range of int before the cast; the outer one
    // holds them to the weights a request can be compared with.
    auto bound = [](float value) { return std::clamp(static_cast<int>(std::clamp(value, -1e6f, 1e6f)), 100, 900); };
    int lo = bound(wght->minimum);
    int hi = bound(wght->maximum);
    // With an axis from 300 to 700, a request of 900 is 200 away and one of 200 is 100 away.
    weight = static_cast<uint16_t>(w < lo ? lo - w : w < hi ? 0 : w - hi);
  } else {
    weight = static_cast<uint16_t>(std::abs(info.variant.weight.value - w));
  }
  return Distance{style, stretch, weight};
}

// Resemblance to `like` first (all zero without it), then the variant distance.
struct Key {
  bool mono_differs = false;
  bool serif_differs = false;
  size_t unshared = 0;  // negated shared words, as a count from the maximum
  // With equally many shared words the shorter name wins, so "Noto Sans" beats "Noto Sans Arabic"
  // for a font named "Noto Sans Mono".
  size_t family_len = 0;
  Distance distance{};

  friend bool operator<(const Key& a, const Key& b) {
    return std::tie(a.mono_differs, a.serif_differs, a.unshared, a.family_len, a.distance) <
           std::tie(b.mono_differs, b.serif_differs, b.unshared, b.family_len, b.distance);
  }
  friend bool operator==(const Key&, const Key&) = default;
};

// Whether `candidate` replaces `best` on a complete tie: a variable face beats a static one.
bool wins_tie(const FontInfo& candidate, const FontInfo& best) {
  return candidate.flags.has(FontFlags::kVariable) && !best.flags.has(FontFlags::kVariable);
}

// The first character that is neither white space nor default-ignorable.
std::optional<UChar32> first_visible(std::string_view text) {
  int32_t i = 0;
  // ICU's macros index with int32_t, so longer text is only looked at up to that limit.
  auto len = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  while (i < len) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, len, c);
    // Ill-formed bytes count as the replacement character, which is visible and so ends the
    // search.
    if (c < 0) c = 0xFFFD;
    if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) && !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return c;
  }
  return std::nullopt;
}

}  // namespace

FontBook::FontBook() = default;
FontBook::FontBook(const FontBook&) = default;
FontBook::FontBook(FontBook&&) noexcept = default;
FontBook& FontBook::operator=(const FontBook&) = default;
FontBook& FontBook::operator=(FontBook&&) noexcept = default;
FontBook::~FontBook() = default;

// The three containers have to grow together: the index stored for the family is the size of
// m_infos before the new entry, and m_words is read with that index too. `info` moves last because
// its family is still read before that.
void FontBook::push(FontInfo info) {
  m_hash.reset();
  m_families[unicode_lowercase(info.family)].push_back(m_infos.size());
  m_words.push_back(words_of(info.family));
  m_infos.push_back(std::move(info));
}

std::vector<FontBookFamily> FontBook::families() const {
  std::vector<FontBookFamily> out;
  out.reserve(m_families.size());
  for (const auto& [lower, indices] : m_families) {
    FontBookFamily family;
    // The name shown is that of the first font pushed under this key. A key is created along with
    // its first index, so front() exists.
    family.name = m_infos[indices.front()].family;
    family.infos.reserve(indices.size());
    // These pointers lead into m_infos, so a later push can leave them dangling.
    for (size_t index : indices) family.infos.push_back(&m_infos[index]);
    out.push_back(std::move(family));
  }
  return out;
}

// Expects a name already lowercased as push does it. An unknown name gives an empty span, and a
// push can invalidate a returned one.
std::span<const size_t> FontBook::family(std::string_view lower_name) const {
  auto it = m_families.find(lower_name);
  if (it == m_families.end()) return {};
  return it->second;
}

std::optional<size_t> FontBook::select(std::string_view lower_name, FontVariant variant) const {
  std::optional<size_t> best;
  Distance best_distance{};
  for (size_t index : family(lower_name)) {
    Distance distance = variant_distance(m_infos[index], variant);
    // The strict comparison leaves an earlier font in place on a tie, unless the later one is
    // variable and the best so far is static.
    if (!best || distance < best_distance || (distance == best_distance && wins_tie(m_infos[index], m_infos[*best]))) {
      best = index;
      best_distance = distance;
    }
  }
  return best;
}

// Considers fonts that cover the first visible character of `text`; the characters after it are
// not checked. Text with nothing visible gives none.
std::optional<size_t> FontBook::select_fallback(const FontInfo* like, FontVariant variant, std::string_view text) const {
  std::optional<UChar32> c = first_visible(text);
  if (!c) return std::nullopt;
  // Layout asks again and again with the same like font: keep its words for the next call.
  thread_local std::string last_like;
  thread_local std::vector<std::string> last_words;
  // Both caches start empty, which already fits a family with an empty name.
  if (like && like->family != last_like) {
    last_words = words_of(like->family);
    last_like = like->family;
  }
  const std::vector<std::string>& like_words = last_words;

  std::optional<size_t> best;
  Key best_key;
  for (size_t index = 0; index < m_infos.size(); index++) {
    const FontInfo& info = m_infos[index];
    if (!info.coverage.contains(static_cast<uint32_t>(*c))) continue;
    Key key;
    if (like) {
      key.mono_differs = info.flags.has(FontFlags::kMonospace) != like->flags.has(FontFlags::kMonospace);
      key.serif_differs = info.flags.has(FontFlags::kSerif) != like->flags.has(FontFlags::kSerif);
      // Subtracting turns more shared words into a smaller key: SIZE_MAX - 2 sorts before SIZE_MAX
      // - 1.
      key.unshared = SIZE_MAX - shared_prefix(m_words[index], like_words);
      key.family_len = info.family.size();
    }
    key.distance = variant_distance(info, variant);
    if (!best || key < best_key || (key == best_key && wins_tie(info, m_infos[*best]))) {
      best = index;
      best_key = key;
    }
  }
  return best;
}

}  // namespace runel

namespace runel {

// The entries are hashed in the order they were pushed, so the same fonts in another order give
// another hash.
u128 FontBook::hash128() const {
  return m_hash.get_or_insert_with([&] {
    StableHasher h;
    h.write_length_prefix(m_infos.size());
    for (const FontInfo& info : m_infos) {
      h.write_str(info.family);
      h.write_length_prefix(info.axes.size());
      for (const FontAxis& axis : info.axes) {
        h.write_str(axis.tag.view());
        stable_hash(h, static_cast<double>(axis.minimum));
        stable_hash(h, static_cast<double>(axis.maximum));
        stable_hash(h, static_cast<double>(axis.default_));
      }
      info.coverage.hash(h);
      h.write_u32(info.flags.bits);
      h.write_usize(static_cast<uint64_t>(info.variant.style));
      h.write_u16(info.variant.weight.value);
      h.write_u16(info.variant.stretch.thousandths);
    }
    return h.finish128();
  });
}

}  // namespace runel
