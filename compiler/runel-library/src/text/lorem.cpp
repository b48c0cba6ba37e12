#include "runel/library/text/lorem.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runel/library/gen/text/lorem.gen.h"
#include "runel/library/text/case.h"

namespace runel::lorem_ {

namespace {

constexpr std::string_view kSource =
#include "runel/library/gen/text/lorem_latin.inc"
    ;

// The text between clauses; written as an en dash, it counts as no word.
constexpr std::string_view kClauseBreak = "--";

struct PairHash {
  size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
    size_t a = std::hash<std::string_view>{}(p.first);
    return a ^ (std::hash<std::string_view>{}(p.second) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

// For each pair of words of the source, the words that follow it there, once per occurrence. The
// last pair of the source has none: the chain ends there.
struct Chain {
  std::unordered_map<std::pair<std::string_view, std::string_view>, std::vector<std::string_view>, PairHash> next;
};

Chain build_chain() {
  std::vector<std::string_view> words;
  size_t i = 0;
  auto is_space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (i < kSource.size()) {
    while (i < kSource.size() && is_space(kSource[i])) i++;
    size_t start = i;
    while (i < kSource.size() && !is_space(kSource[i])) i++;
    if (i > start) words.push_back(kSource.substr(start, i - start));
  }
  Chain chain;
  for (size_t w = 0; w + 2 < words.size(); w++) chain.next[{words[w], words[w + 1]}].push_back(words[w + 2]);
  return chain;
}

const Chain& word_chain() {
  // Built on first use and kept for the process; the static's initialisation runs once.
  static const Chain* const built = new Chain(build_chain());
  return *built;
}

// SplitMix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : m_state(seed) {}
  uint64_t next() {
    uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  uint64_t m_state;
};

// The words of the chain from "Lorem ipsum" on, one per call; empty at the chain's end.
class Words {
 public:
  Words() : m_random(0x4c6f72656d) {}

  std::string_view next() {
    if (m_emitted < 2) return m_emitted++ == 0 ? m_first : m_second;
    auto found = word_chain().next.find({m_first, m_second});
    if (found == word_chain().next.end()) return {};
    const std::vector<std::string_view>& options = found->second;
    std::string_view word = options[m_random.next() % options.size()];
    m_first = m_second;
    m_second = word;
    return word;
  }

 private:
  Random m_random;
  std::string_view m_first = "Lorem";
  std::string_view m_second = "ipsum";
  int m_emitted = 0;
};

bool ends_sentence(std::string_view text) {
  return !text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?');
}

bool is_ascii_punctuation(char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// The length of the UTF-8 sequence that `lead` starts.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

}  // namespace

Str lorem(uint64_t words) {
  std::string out;
  if (words == 0) return Str();
  Words chain_words;
  bool capitalise = false;
  uint64_t taken = 0;
  while (taken < words) {
    std::string_view word = chain_words.next();
    if (word.empty()) break;
    if (!out.empty()) out += ' ';
    if (word == kClauseBreak) {
      out += "\u2013";
      continue;
    }
    if (capitalise) {
      size_t first = std::min(word.size(), sequence_length(static_cast<unsigned char>(word[0])));
      out += apply_case(Case::Upper, word.substr(0, first)).view();
      out += word.substr(first);
    } else {
      out += word;
    }
    capitalise = ends_sentence(out);
    taken++;
  }
  if (!ends_sentence(out)) {
    while (!out.empty() && is_ascii_punctuation(out.back())) out.pop_back();
    out += '.';
  }
  return Str(out);
}

}  // namespace runel::lorem_
