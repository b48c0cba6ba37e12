/*
 * Looks up which PDF version a name came with and searches object text for the first name newer
 * than a file may hold. One constant table feeds everything: an index built at compile time groups
 * its entries by name length, the lookup compares a name with that group alone, and the text scan
 * asks the lookup about each name it reads. Versions are the numbers 0 to 4 throughout, turned
 * into words just for messages. Nothing here changes at run time, so calls need no order or
 * locking.
 */
#include "versions.h"

#include <array>

namespace runel::pdf_writer {

namespace {

struct Entry {
  std::string_view name;
  // No entry holds 0, since that is the lookup's answer for an unlisted name.
  uint8_t version;
  // PDF/A-3 defines it for every version it allows.
  bool archival_3 = false;
};

// Versions from the PDF references' "(PDF 1.x)" notes; PDF/A-3 took the associated files of PDF
// 2.0 into 1.7 before 2.0 came, so those count as 1.7.
constexpr Entry kEntries[] = {
    {"AF", 3, true},
    {"AFRelationship", 3, true},
    {"BackgroundColor", 1},
    {"BorderColor", 1},
    {"BorderStyle", 1},
    {"BorderThickness", 1},
    {"Collection", 3},
    {"Crypt", 1},
    {"DPart", 4},
    {"DPartRoot", 4},
    {"DSS", 4},
    {"Desc", 2, true},
    {"Headers", 1},
    {"JPXDecode", 1},
    {"NS", 4},
    {"Namespace", 4},
    {"Namespaces", 4},
    {"OC", 1},
    {"OCProperties", 1},
    {"ObjStm", 1},
    {"OpenType", 2},
    {"Padding", 1},
    {"Phoneme", 4},
    {"PhoneticAlphabet", 4},
    {"QuadPoints", 2},
    {"Requirements", 3},
    {"SMaskInData", 1},
    {"Scope", 1},
    {"Summary", 3},
    {"TBorderStyle", 1},
    {"TPadding", 1},
    {"Tabs", 1},
    {"TextDecorationColor", 1},
    {"TextDecorationThickness", 1},
    {"UF", 3, true},
    {"UseAttachments", 2},
    {"UserUnit", 2},
    {"XRef", 1},
};

// An upper bound on the listed names' lengths, which also sizes the index; raise it before adding
// a longer name.
constexpr size_t kLongest = 24;

// The entries by their names' lengths, so that a name is compared with the few of its length:
// a structure tree's text is mostly names, none of them listed here.
struct ByLength {
  std::array<std::array<uint8_t, 8>, kLongest + 1> at{};
  std::array<uint8_t, kLongest + 1> count{};
  // Runs in constant evaluation, so a name over the bound or a ninth name of one length stops the
  // build. AF (entry 0) and NS (entry 14) make at[2] begin 0, 14.
  constexpr ByLength() {
    for (size_t i = 0; i < std::size(kEntries); ++i) {
      size_t n = kEntries[i].name.size();
      at[n][count[n]++] = static_cast<uint8_t>(i);
    }
  }
};
constexpr ByLength kByLength;

bool delimiter(char c) {
  switch (c) {
    case ' ': case '\n': case '\r': case '\t': case '\f': case '\0':
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
      return true;
    default: return false;
  }
}

}  // namespace

uint8_t name_version(std::string_view name, uint8_t pdfa) {
  // Keeps the length within the index; no listed name is shorter than two characters.
  if (name.size() < 2 || name.size() > kLongest) return 0;
  const auto& candidates = kByLength.at[name.size()];
  for (uint8_t k = 0; k < kByLength.count[name.size()]; ++k) {
    const Entry& e = kEntries[candidates[k]];
    if (e.name != name) continue;
    // UF gives 0 under profile 6 but 3 under profile 11.
    if (e.archival_3 && pdfa >= 5 && pdfa <= 7) return 0;
    return e.version;
  }
  return 0;
}

std::string_view version_name(uint8_t version) {
  static constexpr std::string_view names[] = {"1.4", "1.5", "1.6", "1.7", "2.0"};
  // Numbers past 4 read as "2.0" instead of running off the array.
  return names[version < 5 ? version : 4];
}

std::optional<NewerName> newer_name_in(std::string_view text, uint8_t version, uint8_t pdfa) {
  size_t at = 0;
  const size_t n = text.size();
  while (at < n) {
    char c = text[at];
    if (c == '(') {
      // A literal string, balanced unless escaped.
      size_t depth = 1;
      for (++at; at < n && depth > 0; ++at) {
        // Steps over the escaped character, so \) does not close the string. A trailing backslash
        // can leave the position past the end, which ends both loops.
        if (text[at] == '\\') ++at;
        else if (text[at] == '(') ++depth;
        else if (text[at] == ')') --depth;
      }
    } else if (c == '<' && at + 1 < n && text[at + 1] != '<') {
      size_t end = text.find('>', at);
      at = end == std::string_view::npos ? n : end + 1;
    } else if (c == '%') {
      size_t end = text.find_first_of("\r\n", at);
      at = end == std::string_view::npos ? n : end;
    } else if (c == '/') {
      // The name stops before its delimiter, so in /Tabs/UF the second slash starts the next name.
      size_t start = ++at;
      while (at < n && !delimiter(text[at])) ++at;
      std::string_view name = text.substr(start, at - start);
      // At version 1 without a profile, Tabs (1) passes and UF (3) is returned. The name is
      // copied, so the result outlives the text.
      if (uint8_t needs = name_version(name, pdfa); needs > version) return NewerName{std::string(name), needs};
    } else {
      ++at;
    }
  }
  return std::nullopt;
}

std::string describe(const NewerName& newer) {
  return "/" + newer.name + " needs PDF " + std::string(version_name(newer.version));
}

}  // namespace runel::pdf_writer
