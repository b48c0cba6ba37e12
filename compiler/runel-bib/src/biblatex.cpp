// From raw entries to CSL entries: abbreviations, inheritance, then the mapping of types, fields,
// names and dates.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "latex.h"
#include "runel/bib/biblatex.h"

namespace runel::bib {

namespace {

std::string lower(std::string_view s) {
  // Returns a new string, byte by byte. The cast is there because std::tolower is undefined for a
  // negative char, which bytes past 127 can be. Type, field, abbreviation and entry names are
  // compared in this form.
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Abbreviations expand into copies, and each may hold earlier ones twice: a chain that doubles at
// every step would grow without bound, so expansion stops past this many bytes in all.
constexpr size_t kExpansionBudget = size_t{64} << 20;

struct Field {
  std::string name;   // lower case
  std::string value;  // LaTeX, abbreviations expanded
  // Where the value stands in the source. An inherited field keeps its parent's range, so this can
  // lie outside the entry that holds the field.
  ByteRange range;
};

struct Resolving {
  // Points into the RawBibliography that is local to run(), so it holds only while run() does.
  const RawEntry* raw;
  std::string type, key;
  // Names are unique here: run() and take() both check has() before they add one.
  std::vector<Field> fields;

  const Field* find(std::string_view name) const {
    // The pointer returned goes stale as soon as a field is added to this entry, since the vector
    // may move.
    for (const Field& f : fields)
      if (f.name == name) return &f;
    return nullptr;
  }
  bool has(std::string_view name) const { return find(name) != nullptr; }
};

// Used twice: run() predefines them as abbreviations for the month's number, and month_of()
// matches them as prefixes of a month's name. The position gives the number, so the order matters.
constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

class Resolver {
 public:
  explicit Resolver(std::string_view text) : m_text(text) {}

  BibResult run() {
    RawBibliography raw = parse_raw_bib(m_text);
    m_errors = std::move(raw.errors);
    // Seeded before the file's own strings, so `month = mar` expands to "3" and an @string of the
    // same name replaces the month.
    for (size_t m = 0; m < 12; m++) m_strings[kMonths[m]] = std::to_string(m + 1);
    // Strings are resolved in file order and stored expanded, so one can use only those defined
    // before it. Entries come after all strings, so an entry may use an abbreviation defined
    // further down. A later definition of a name replaces the earlier one, and a string that fails
    // to expand is not stored.
    for (const RawField& s : raw.strings) {
      std::string value;
      if (expand(s.parts, value)) m_strings[lower(s.name)] = std::move(value);
    }
    std::string preamble;
    for (const RawField& p : raw.preambles) {
      if (!expand(p.parts, preamble)) continue;
      // A line break between preambles keeps the end of one from running into the start of the
      // next.
      preamble += '\n';
    }
    m_macros = latex_macros(preamble);
    std::unordered_map<std::string, size_t> by_key;
    for (const RawEntry& e : raw.entries) {
      Resolving r;
      r.raw = &e;
      r.type = lower(e.kind);
      r.key = std::string(e.key);
      for (const RawField& f : e.fields) {
        std::string name = lower(f.name);
        if (r.has(name)) continue;  // the first of a repeated field counts
        std::string value;
        if (!expand(f.parts, value)) continue;
        r.fields.push_back({std::move(name), std::move(value), f.value});
      }
      // emplace keeps the first entry of a repeated key, so references lead to that one, while
      // later ones still stay in m_entries. Lower-case keys let a reference differ from the entry
      // in case.
      by_key.emplace(lower(r.key), m_entries.size());
      m_entries.push_back(std::move(r));
    }
    // xdata goes first for two reasons: a crossref parent then already holds its own xdata fields
    // when children copy from it, and an entry's xdata fields win over those of its crossref
    // parent.
    inherit(by_key, "xdata");
    inherit(by_key, "crossref");
    BibResult out;
    out.warnings = std::move(m_warnings);
    // A single error, from the parser or from an expansion, leaves the result without entries;
    // warnings do not.
    if (m_errors.empty()) {
      out.entries.reserve(m_entries.size());
      for (const Resolving& r : m_entries) {
        // An xdata entry only lends its fields to others, so it is dropped once inheritance is
        // done.
        if (r.type == "xdata") continue;
        out.entries.push_back(map(r));
      }
    }
    // Parser errors come first in the list and expansion errors follow, so they are sorted back
    // into text order. Equal positions keep the order in which they were found.
    std::stable_sort(m_errors.begin(), m_errors.end(),
                     [](const BibError& a, const BibError& b) { return a.range.start < b.range.start; });
    out.errors = std::move(m_errors);
    return out;
  }

 private:
  // Appends the parts to `out`: `"a" # jan` gives "a1", as a part's range leaves out its quotes or
  // braces. On failure it records an error and returns false, and `out` may already hold the parts
  // before the bad one.
  bool expand(const std::vector<RawPart>& parts, std::string& out) {
    for (const RawPart& p : parts) {
      std::string_view bytes = m_text.substr(p.range.start, p.range.end - p.range.start);
      if (p.kind != RawPart::Kind::Abbreviation) {
        out += bytes;
        m_expanded += bytes.size();
        continue;
      }
      auto found = m_strings.find(lower(bytes));
      if (found == m_strings.end()) {
        m_errors.push_back({"unknown abbreviation '" + std::string(bytes) + "'", p.range});
        return false;
      }
      m_expanded += found->second.size();
      // Checked before the copy, so the string that would cross the limit is never appended.
      // Literal bytes count towards the total, but only an abbreviation can trip the check.
      if (m_expanded > kExpansionBudget) {
        m_errors.push_back({"abbreviations expand past the limit", p.range});
        return false;
      }
      out += found->second;
    }
    return true;
  }

  // The names of a field that lists entries: "a, b".
  static std::vector<std::string> key_list(std::string_view value) {
    std::vector<std::string> keys;
    size_t start = 0;
    // `<=` lets the piece after a trailing comma be read as an empty one, and start = size + 1
    // then ends the loop. "a, ,B" gives "a" and "b", the blank piece being dropped.
    while (start <= value.size()) {
      size_t comma = value.find(',', start);
      if (comma == std::string_view::npos) comma = value.size();
      std::string_view k = value.substr(start, comma - start);
      while (!k.empty() && std::isspace(static_cast<unsigned char>(k.front()))) k.remove_prefix(1);
      while (!k.empty() && std::isspace(static_cast<unsigned char>(k.back()))) k.remove_suffix(1);
      if (!k.empty()) keys.push_back(lower(k));
      start = comma + 1;
    }
    return keys;
  }

  // Copies fields from the parents each entry names in `field`, parents first. The entries of a
  // cycle (a strongly connected group of the parent graph, found on our own stack) take nothing
  // from each other, only from parents outside it; one warning names them all.
  void inherit(const std::unordered_map<std::string, size_t>& by_key, std::string_view field) {
    const size_t n = m_entries.size();
    // parents[i] holds indexes into m_entries in the order the field lists them. As take() fills
    // only missing fields, a parent named earlier wins. A key that matches no entry is passed
    // over.
    std::vector<std::vector<size_t>> parents(n);
    for (size_t i = 0; i < n; i++) {
      if (const Field* f = m_entries[i].find(field)) {
        for (const std::string& k : key_list(f->value)) {
          auto found = by_key.find(k);
          if (found != by_key.end()) parents[i].push_back(found->second);
        }
      }
    }
    // Tarjan's algorithm: a group is complete after every group its parents lie in, so parents
    // have inherited before their children take from them.
    constexpr size_t kUnseen = SIZE_MAX;
    // index is the order of first visit, and low the smallest index known to be reachable within
    // the group. An entry whose two values are equal when it is finished is the root of its group.
    std::vector<size_t> index(n, kUnseen), low(n, 0), group(n, kUnseen);
    std::vector<bool> on_stack(n, false);
    // Visited entries whose group is not complete yet. This is separate from the frame stack
    // below: an entry leaves that one when its parents are done, but stays here until its group's
    // root is.
    std::vector<size_t> members;
    std::vector<size_t> cyclic;
    size_t next_index = 0, groups = 0;
    struct Frame {
      size_t entry, next = 0;
    };
    // Each entry gets its turn as a root, so those with no link to the others are grouped as well.
    for (size_t root = 0; root < n; root++) {
      if (index[root] != kUnseen) continue;
      std::vector<Frame> stack{{root}};
      index[root] = low[root] = next_index++;
      members.push_back(root);
      on_stack[root] = true;
      while (!stack.empty()) {
        Frame& top = stack.back();
        size_t v = top.entry;
        if (top.next < parents[v].size()) {
          // `next` is advanced before the push below, which may move the frames and leave `top`
          // dangling. Nothing may use `top` after that push.
          size_t p = parents[v][top.next++];
          if (index[p] == kUnseen) {
            index[p] = low[p] = next_index++;
            members.push_back(p);
            on_stack[p] = true;
            stack.push_back({p});
          } else if (on_stack[p]) {
            // p is still on the stack, so it can reach v and belongs to the same group. A parent
            // already off the stack is in a finished group and must not lower v.
            low[v] = std::min(low[v], index[p]);
          }
          continue;
        }
        stack.pop_back();
        // The recursion's return step: what v can reach, the child that led to it can reach too.
        if (!stack.empty()) low[stack.back().entry] = std::min(low[stack.back().entry], low[v]);
        if (low[v] != index[v]) continue;
        // v is the root, so the group is v and everything pushed after it. If a names b, and b
        // names a and x, then x finishes first as a group of its own; a and b follow as one group,
        // in which b takes from x and a takes nothing.
        size_t first = members.size();
        do first--;
        while (members[first] != v);
        size_t id = groups++;
        // The whole group is numbered before any copying, because the test against `id` below
        // needs the final group of each member.
        for (size_t k = first; k < members.size(); k++) {
          group[members[k]] = id;
          on_stack[members[k]] = false;
        }
        // A group of one is a cycle only if the entry names itself.
        bool cycle =
            members.size() - first > 1 || std::find(parents[v].begin(), parents[v].end(), v) != parents[v].end();
        for (size_t k = first; k < members.size(); k++) {
          size_t e = members[k];
          if (cycle) cyclic.push_back(e);
          for (size_t p : parents[e]) {
            // Other groups were completed earlier, so p already holds what it inherits itself. It
            // is also never the same entry as e, which matters as take() adds to one field list
            // while it walks the other.
            if (group[p] != id) take(m_entries[e], m_entries[p], field == "xdata");
          }
        }
        members.resize(first);
      }
    }
    if (cyclic.empty()) return;
    // Groups finish in the order of the walk, so the indexes are sorted to name the entries in
    // file order and to place the warning at the first of them. Separate cycles share this one
    // warning.
    std::sort(cyclic.begin(), cyclic.end());
    std::string names;
    for (size_t e : cyclic) names += (names.empty() ? "'" : ", '") + m_entries[e].key + "'";
    std::string message = std::string(field) + " cycle between " + names + ": they inherit nothing from each other";
    m_warnings.push_back({std::move(message), m_entries[cyclic[0]].raw->range});
  }

  // BibLaTeX's default inheritance: titles of books and collections become the book title, of
  // multi-volume works the main title, of periodicals the journal title; the rest by name.
  static void take(Resolving& child, const Resolving& parent, bool all) {
    // Fields that concern the parent alone. With "crossref" and "xdata" among them, a child never
    // picks up its parent's links.
    static const char* const kNever[] = {
        "ids",           "crossref",    "xref",      "xdata",          "entryset", "entrysubtype",
        "execute",       "label",       "options",   "presort",        "related",  "relatedoptions",
        "relatedstring", "relatedtype", "shorthand", "shorthandintro", "sortkey"};
    const std::string& t = parent.type;
    std::string prefix;
    // xdata copies each field under its own name; the renaming by the parent's type is for
    // crossref only.
    if (!all) {
      if (t == "book" || t == "collection" || t == "proceedings" || t == "reference") prefix = "book";
      if (t.starts_with("mv")) prefix = "main";
      if (t == "periodical") prefix = "journal";
    }
    for (const Field& f : parent.fields) {
      if (std::find_if(std::begin(kNever), std::end(kNever), [&](const char* n) { return f.name == n; }) !=
          std::end(kNever))
        continue;
      std::string name = f.name;
      if (!prefix.empty()) {
        if (name == "title" || name == "subtitle" || name == "titleaddon") {
          // From a book titled "A" a child gets booktitle "A", and its subtitle as booksubtitle.
          // The child's own title is left alone, even when it is missing.
          name = prefix + name;
        } else if (name == "shorttitle" || name == "sorttitle" || name == "indextitle" || name == "indexsorttitle") {
          // Short and sorting forms describe the parent's own title and would be wrong for the
          // child's.
          continue;
        }
      }
      // The child's own field wins, as does one taken from an earlier parent. The test uses the
      // new name, so a child with a booktitle keeps it.
      if (!child.has(name)) child.fields.push_back({std::move(name), f.value, f.range});
    }
  }

  // Defined further down, after the tables and the name parser it uses.
  Entry map(const Resolving& r);

  // A view, so the caller's text has to outlive the Resolver.
  std::string_view m_text;
  std::vector<BibError> m_errors;
  std::vector<BibError> m_warnings;
  LatexMacros m_macros;
  std::unordered_map<std::string, std::string> m_strings;
  std::vector<Resolving> m_entries;
  // Bytes expanded over the whole run, not per value, so many medium-sized values reach the limit
  // as surely as a single huge one.
  size_t m_expanded = 0;
};

// ---- names ----

// Splits at `sep` (a word, or ","), outside braces.
std::vector<std::string_view> split_outside(std::string_view s, bool by_and) {
  // The views point into `s`. There is at least one, even for empty text, which is why
  // parse_name() may read parts[0] unchecked.
  std::vector<std::string_view> out;
  size_t depth = 0, start = 0;
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (c == '{') depth++;
    if (c == '}' && depth > 0) depth--;
    if (depth != 0) continue;
    if (!by_and && c == ',') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
    // With `by_and`, the separator is "and" in any case with a blank on both sides: `| 0x20` folds
    // the letters. "Anderson" does not match, nor does an "and" that ends the text.
    if (by_and && std::isspace(static_cast<unsigned char>(c)) && i + 4 < s.size() && (s[i + 1] | 0x20) == 'a' &&
        (s[i + 2] | 0x20) == 'n' && (s[i + 3] | 0x20) == 'd' && std::isspace(static_cast<unsigned char>(s[i + 4]))) {
      out.push_back(s.substr(start, i - start));
      start = i + 5;
      // Together with the loop's own step this lands on `start`. In "A and B" the match is at 1,
      // and the scan goes on at 6, the "B".
      i += 4;
    }
  }
  out.push_back(s.substr(start));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> words(std::string_view s) {
  // A braced group stays within its word, blanks and all: "{van der} Berg" is two words. "~"
  // separates as a blank does.
  std::vector<std::string_view> out;
  size_t depth = 0, start = std::string_view::npos;
  // Runs one step past the end, where a pretended blank closes the last word, even inside an
  // unclosed brace.
  for (size_t i = 0; i <= s.size(); i++) {
    bool end = i == s.size();
    char c = end ? ' ' : s[i];
    if (c == '{') depth++;
    if (c == '}' && depth > 0) depth--;
    bool space = depth == 0 && (std::isspace(static_cast<unsigned char>(c)) || c == '~');
    if (end) space = true;
    if (space && start != std::string_view::npos) {
      out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
  }
  return out;
}

// A "von" word starts with a lower-case letter outside braces ("{\"o}" counts by its letter).
bool lowercase_word(std::string_view w) {
  size_t depth = 0;
  for (size_t i = 0; i < w.size(); i++) {
    char c = w[i];
    if (c == '{') {
      // A brace that opens on a command is not counted, so the letter inside "{\"o}" is still
      // seen. Its closing brace then has no partner, hence the check of depth below.
      if (i + 1 < w.size() && w[i + 1] == '\\') continue;
      depth++;
      continue;
    }
    if (c == '}') {
      if (depth > 0) depth--;
      continue;
    }
    if (c == '\\') {
      // Skip the command's name; an accent's letter follows.
      i++;
      while (i < w.size() && std::isalpha(static_cast<unsigned char>(w[i])) && i + 1 < w.size() &&
             std::isalpha(static_cast<unsigned char>(w[i + 1])))
        i++;
      continue;
    }
    // Text in an ordinary brace is protected, so "{van}" does not count as a particle.
    if (depth > 0) return false;
    // The first letter decides and other characters are passed over: "van" and "'t" are lower
    // case, "Van" is not.
    if (std::isalpha(static_cast<unsigned char>(c))) return std::islower(static_cast<unsigned char>(c));
  }
  // A word without a letter counts as part of the name proper.
  return false;
}

std::string text_of(std::string_view latex, const LatexMacros* macros) { return latex_to_rich(latex, macros).plain(); }

std::string join(const std::vector<std::string_view>& ws, size_t from, size_t to) {
  std::string out;
  // Joins the words from `from` up to but not including `to`, with one space whatever stood
  // between them. An empty range gives an empty string.
  for (size_t i = from; i < to; i++) {
    if (!out.empty()) out += ' ';
    out += ws[i];
  }
  return out;
}

Name parse_name(std::string_view text, const LatexMacros* macros) {
  Name name;
  std::string_view t = trim(text);
  // The word count tells a single group from several: "{A} {B}" also starts and ends with braces,
  // but has two words and is read as a person's name.
  if (t.size() >= 2 && t.front() == '{' && t.back() == '}' && words(t).size() == 1) {
    // One braced group: an institution, kept whole.
    name.literal = text_of(t.substr(1, t.size() - 2), macros);
    return name;
  }
  std::vector<std::string_view> parts = split_outside(t, false);
  std::vector<std::string_view> first_part = words(parts[0]);
  std::string von, family, given, suffix;
  // Without a comma the order is given, particle, family. "Jean de la Fontaine" gives "Jean", "de
  // la" and "Fontaine".
  if (parts.size() == 1) {
    const auto& ws = first_part;
    if (ws.size() == 1) {
      family = ws[0];
    } else if (!ws.empty()) {
      size_t first_low = ws.size(), last_low = 0;
      // The last word is never tested, so the family name cannot come out empty. The particle runs
      // from the first lower-case word to the last, including any capitalised word between them.
      for (size_t i = 0; i + 1 < ws.size(); i++) {
        if (lowercase_word(ws[i])) {
          first_low = std::min(first_low, i);
          last_low = i;
        }
      }
      if (first_low < ws.size()) {
        given = join(ws, 0, first_low);
        von = join(ws, first_low, last_low + 1);
        family = join(ws, last_low + 1, ws.size());
      } else {
        given = join(ws, 0, ws.size() - 1);
        family = ws.back();
      }
    }
  } else {
    const auto& ws = first_part;
    // With a comma, the particle is the run of lower-case words at the front, and again at least
    // one word is left for the family: "de la Fontaine, Jean".
    size_t i = 0;
    while (i + 1 < ws.size() && lowercase_word(ws[i])) i++;
    von = join(ws, 0, i);
    family = join(ws, i, ws.size());
    if (parts.size() == 2) {
      given = trim(parts[1]);
    } else {
      // With two commas the middle part is the suffix: "King, Jr., Martin Luther" gives suffix
      // "Jr." and given name "Martin Luther". Further commas stay in the given name.
      suffix = trim(parts[1]);
      std::string rest;
      for (size_t k = 2; k < parts.size(); k++) {
        if (k > 2) rest += ',';
        rest += parts[k];
      }
      given = trim(rest);
    }
  }
  // LaTeX is turned into text only now, because the splitting above depends on its braces and
  // backslashes.
  name.family = text_of(family, macros);
  name.given = text_of(given, macros);
  name.non_dropping_particle = text_of(von, macros);
  name.suffix = text_of(suffix, macros);
  return name;
}

NameList parse_names(std::string_view text, const LatexMacros* macros) {
  NameList list;
  for (std::string_view part : split_outside(trim(text), true)) {
    part = trim(part);
    // Empty pieces are dropped, so a blank field gives an empty list.
    if (part.empty()) continue;
    // A closing "and others" sets the flag and adds no name. Only this exact lower-case word
    // counts.
    if (part == "others") {
      list.and_others = true;
      continue;
    }
    list.names.push_back(parse_name(part, macros));
  }
  return list;
}

// ---- types and fields ----

struct TypeRow {
  // Lower case, to match the names that run() has lowered.
  const char* biblatex;
  const char* csl;
};

constexpr TypeRow kTypeRows[] = {
    {"article", "article-journal"},
    {"book", "book"},
    {"mvbook", "book"},
    {"inbook", "chapter"},
    {"bookinbook", "chapter"},
    {"suppbook", "chapter"},
    {"booklet", "pamphlet"},
    {"collection", "book"},
    {"mvcollection", "book"},
    {"incollection", "chapter"},
    {"suppcollection", "chapter"},
    {"dataset", "dataset"},
    {"manual", "report"},
    {"misc", "document"},
    {"online", "webpage"},
    {"electronic", "webpage"},
    {"www", "webpage"},
    {"patent", "patent"},
    {"periodical", "periodical"},
    {"suppperiodical", "article-journal"},
    {"proceedings", "book"},
    {"mvproceedings", "book"},
    {"inproceedings", "paper-conference"},
    {"conference", "paper-conference"},
    {"reference", "book"},
    {"mvreference", "book"},
    {"inreference", "entry-encyclopedia"},
    {"report", "report"},
    {"techreport", "report"},
    {"software", "software"},
    {"thesis", "thesis"},
    {"mastersthesis", "thesis"},
    {"phdthesis", "thesis"},
    {"unpublished", "manuscript"},
    {"standard", "standard"},
    {"legislation", "legislation"},
    {"jurisdiction", "legal_case"},
    {"audio", "song"},
    {"music", "song"},
    {"video", "motion_picture"},
    {"movie", "motion_picture"},
    {"performance", "performance"},
    {"artwork", "graphic"},
    {"image", "graphic"},
    {"letter", "personal_communication"},
    {"review", "review"},
};

// Fields by their BibLaTeX name; the first row of a CSL variable that the entry has wins.
constexpr TypeRow kFieldRows[] = {
    {"shorttitle", "title-short"},
    {"journaltitle", "container-title"},
    {"journal", "container-title"},
    {"booktitle", "container-title"},
    {"series", "collection-title"},
    {"pages", "page"},
    {"volume", "volume"},
    {"issue", "issue"},
    {"edition", "edition"},
    {"chapter", "chapter-number"},
    {"volumes", "number-of-volumes"},
    {"pagetotal", "number-of-pages"},
    {"location", "publisher-place"},
    {"address", "publisher-place"},
    {"publisher", "publisher"},
    {"school", "publisher"},
    {"institution", "publisher"},
    {"organization", "publisher"},
    {"note", "note"},
    {"abstract", "abstract"},
    {"annotation", "annote"},
    {"annote", "annote"},
    {"keywords", "keyword"},
    {"language", "language"},
    {"type", "genre"},
    {"version", "version"},
    {"eventtitle", "event-title"},
    {"venue", "event-place"},
    {"howpublished", "medium"},
    {"isbn", "ISBN"},
    {"issn", "ISSN"},
    {"origtitle", "original-title"},
    {"titleaddon", "part-title"},
};

// Fields kept as written: no LaTeX in them.
constexpr TypeRow kVerbatimRows[] = {{"doi", "DOI"}, {"url", "URL"}, {"eprint", "source"}};

// "holder" comes after "author" and shares its variable, so it is used only when the entry has no
// author.
constexpr TypeRow kNameRows[] = {{"author", "author"},           {"editor", "editor"},
                                 {"translator", "translator"},   {"bookauthor", "container-author"},
                                 {"commentator", "contributor"}, {"holder", "author"}};

// The issue date is not here, as map() has to build it from "date" or from "year", "month" and
// "day".
constexpr TypeRow kDateRows[] = {{"urldate", "accessed"}, {"origdate", "original-date"}, {"eventdate", "event-date"}};

std::optional<uint8_t> month_of(std::string_view text) {
  std::string m = lower(trim(text));
  int n = 0;
  // At most two digits, so std::stoi cannot overflow. "03" gives 3, while "13" gives nothing.
  if (!m.empty() && std::all_of(m.begin(), m.end(), [](char c) { return c >= '0' && c <= '9'; }) && m.size() <= 2) {
    n = std::stoi(m);
    if (n >= 1 && n <= 12) return static_cast<uint8_t>(n);
    return std::nullopt;
  }
  for (size_t i = 0; i < 12; i++) {
    // Only the first three letters count, so "March" and "mar" are both 3 and "Sept." is 9.
    if (m.size() >= 3 && m.compare(0, 3, kMonths[i]) == 0) return static_cast<uint8_t>(i + 1);
  }
  return std::nullopt;
}

Entry Resolver::map(const Resolving& r) {
  const LatexMacros* macros = &m_macros;
  Entry e;
  e.key = r.key;
  // A type that is not in the table leaves e.type as Entry sets it up.
  for (const TypeRow& row : kTypeRows) {
    if (r.type == row.biblatex) e.type = row.csl;
  }
  const Field* subtype = r.find("entrysubtype");
  if (r.type == "article" && subtype) {
    std::string s = lower(subtype->value);
    if (s == "magazine") e.type = "article-magazine";
    if (s == "newspaper") e.type = "article-newspaper";
  }
  if (const Field* title = r.find("title")) {
    std::string text = title->value;
    // Joined before conversion, so both parts are read as one piece of LaTeX. A subtitle without a
    // title is not used.
    if (const Field* sub = r.find("subtitle")) text += ": " + sub->value;
    e.set_text("title", latex_to_rich(text, macros));
  }
  // A thesis says its kind as the genre, unless the entry says another.
  if (r.type == "mastersthesis" && !r.has("type")) e.set_text("genre", latex_to_rich("Master's thesis"));
  // The check for "type" is needed because the field loop below skips a variable that is already
  // set, and the preset genre would then hide the entry's own.
  if (r.type == "phdthesis" && !r.has("type")) e.set_text("genre", latex_to_rich("PhD thesis"));
  // Taken after the subtype is applied. It covers journal, magazine and newspaper articles alike.
  bool articleish = e.type.starts_with("article");
  for (const TypeRow& row : kFieldRows) {
    const Field* f = r.find(row.biblatex);
    if (!f || e.find_text(row.csl)) continue;
    e.set_text(row.csl, latex_to_rich(f->value, macros));
  }
  if (const Field* number = r.find("number")) {
    // An article's number is its issue: number = 3 alone becomes issue 3. If the entry also has an
    // issue field, or is no article, it stays a number.
    std::string_view target = articleish && !r.has("issue") ? "issue" : "number";
    if (!e.find_text(target)) e.set_text(target, latex_to_rich(number->value, macros));
  }
  for (const TypeRow& row : kVerbatimRows) {
    const Field* f = r.find(row.biblatex);
    if (!f || e.find_text(row.csl)) continue;
    RichText text;
    // Skips the LaTeX reader, to which the "%" or "_" of a web address would mean something else.
    text.append(trim(f->value), 0, Segment::Kind::Verbatim);
    e.set_text(row.csl, std::move(text));
  }
  for (const TypeRow& row : kNameRows) {
    const Field* f = r.find(row.biblatex);
    if (!f || e.find_names(row.csl)) continue;
    e.set_names(row.csl, parse_names(f->value, macros));
  }
  for (const TypeRow& row : kDateRows) {
    if (const Field* f = r.find(row.biblatex)) e.set_date(row.csl, parse_date(text_of(f->value, macros)));
  }
  // "date" takes precedence: where it is present, "year", "month" and "day" are not read at all.
  if (const Field* date = r.find("date")) {
    e.set_date("issued", parse_date(text_of(date->value, macros)));
  } else if (const Field* year = r.find("year")) {
    std::string y = text_of(year->value, macros);
    Date d = parse_date(y);
    // Only a plain year takes the separate fields. One that was kept as literal text, is a range,
    // or already has a month is left as it is.
    if (d.literal.empty() && d.start && !d.range && d.start->month == 0) {
      if (const Field* month = r.find("month")) {
        if (auto m = month_of(text_of(month->value, macros))) d.start->month = *m;
      }
      // A day needs a month, from either source. year = 2019, month = mar and day = 5 give 5 March
      // 2019; without the month the day is ignored.
      if (const Field* day = r.find("day"); day && d.start->month) {
        std::string dd(trim(text_of(day->value, macros)));
        if (!dd.empty() && dd.size() <= 2 && std::all_of(dd.begin(), dd.end(), ::isdigit)) {
          int n = std::stoi(dd);
          // A day outside 1 to 31 is left unset, and the year and month stay.
          if (n >= 1 && n <= 31) d.start->day = static_cast<uint8_t>(n);
        }
      }
    }
    e.set_date("issued", std::move(d));
  }
  return e;
}

}  // namespace

// A Resolver serves one run: run() moves its errors and warnings out, and its strings and byte
// count are not reset.
BibResult read_biblatex(std::string_view text) { return Resolver(text).run(); }

}  // namespace runel::bib
