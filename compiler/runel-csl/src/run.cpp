#include "runel/csl/run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "runel/csl/archive.h"
#include "runel/csl/collation.h"
#include "runel/bib/yaml_bibliography.h"
#include "runel/csl/render.h"
#include "quotes.h"

namespace runel::csl {

namespace {

// A sort key's value: empty keys sort last whatever the direction.
struct Key {
  bool empty = true;
  bool numeric = false;
  double number = 0;
  std::string text;
  // Names compare word by word, so a shorter word files first ("d’Wander" before "de’ Frinkle",
  // "Smith" before "Smithers") though the collator passes over spaces and punctuation.
  bool words = false;
};

bool is_number(std::string_view s) {
  return !s.empty() && s.size() < 16 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string name_key(const NameValue& n, DemoteParticle demote) {
  if (!n.literal.empty()) return n.literal;
  std::string family = demote == DemoteParticle::Never || n.non_dropping_particle.empty()
                           ? (n.non_dropping_particle.empty() ? n.family : n.non_dropping_particle + " " + n.family)
                           : n.family;
  return family + " " + n.given;
}

// The run's own answers for variables an item may lack: generated citation labels and year suffixes.
struct Extras {
  const std::map<const Item*, std::string>* labels = nullptr;
  const std::map<const Item*, Disambiguation>* disambiguation = nullptr;
};

class Sorter {
 public:
  Sorter(const Style& style, const LocaleChain& locales, std::string_view locale, const NameOptions* names,
         Extras extras = {})
      : m_style(style),
        m_locales(locales),
        m_collator(Collator::for_locale(locale)),
        m_names(names),
        m_extras(extras) {}

  Key key(const SortKey& k, const Item& item, std::optional<size_t> number) const {
    Key out;
    if (k.macro != kNoMacro) {
      RenderRequest r{&m_style, &m_locales, &item, std::nullopt, number, false, m_names, true};
      NameOptions sort_names;
      sort_names.et_al_min = k.names_min;
      sort_names.et_al_use_first = k.names_use_first;
      sort_names.et_al_use_last = k.names_use_last;
      r.sort_names = &sort_names;
      if (m_extras.labels) {
        if (auto found = m_extras.labels->find(&item); found != m_extras.labels->end())
          r.citation_label = &found->second;
      }
      if (m_extras.disambiguation) {
        if (auto found = m_extras.disambiguation->find(&item); found != m_extras.disambiguation->end())
          r.disambiguation = &found->second;
      }
      std::string text;
      for (const OutputNodes& nodes : render_each(r, m_style.macros[k.macro].children)) text += plain_text(nodes);
      if (text.empty()) return out;
      out.empty = false;
      out.numeric = is_number(text);
      out.number = out.numeric ? std::stod(text) : 0;
      out.text = std::move(text);
      return out;
    }
    if (k.variable == "citation-number") {
      if (!number) return out;
      return Key{false, true, static_cast<double>(*number), {}};
    }
    if (auto names = item.names.find(k.variable); names != item.names.end() && !names->second.empty()) {
      size_t take = names->second.size();
      if (k.names_min && k.names_use_first && take >= *k.names_min) take = std::min<size_t>(take, *k.names_use_first);
      for (size_t i = 0; i < take; i++)
        out.text += name_key(names->second[i], m_style.demote_non_dropping_particle) + " ";
      // names-use-last keeps the last name in the key too.
      if (take < names->second.size() && k.names_use_last.value_or(false))
        out.text += name_key(names->second.back(), m_style.demote_non_dropping_particle) + " ";
      out.empty = false;
      out.words = true;
      return out;
    }
    if (auto date = item.dates.find(k.variable); date != item.dates.end()) {
      const DateValueParts& d = date->second.start;
      if (d.year == 0 && date->second.literal.empty()) return out;
      // A range sorts by its start, then by its end.
      const DateValueParts& e = date->second.end.value_or(d);
      char buf[48];
      std::snprintf(buf, sizeof buf, "%06d%02d%02d-%06d%02d%02d", d.year + 100000, d.month, d.day, e.year + 100000,
                    e.month, e.day);
      return Key{false, false, 0, buf};
    }
    const std::string* v = item.variable(k.variable);
    if (!v && k.variable == "citation-label" && m_extras.labels) {
      if (auto found = m_extras.labels->find(&item); found != m_extras.labels->end()) v = &found->second;
    }
    if (!v) return out;
    out.empty = false;
    out.numeric = is_number(*v);
    out.number = out.numeric ? std::stod(*v) : 0;
    out.text = *v;
    return out;
  }

  // Negative, zero or positive; empty keys after all others in either direction.
  int compare(const Key& a, const Key& b, bool ascending) const {
    if (a.empty || b.empty) return a.empty == b.empty ? 0 : a.empty ? 1 : -1;
    int c = 0;
    if (a.numeric && b.numeric) {
      c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    } else {
      c = a.words && b.words ? compare_words(a.text, b.text) : m_collator.compare(a.text, b.text);
    }
    return ascending ? c : -c;
  }

  // A stable order of `items` by `keys`; the keys are computed once per item.
  std::vector<size_t> order(const std::vector<SortKey>& keys, const std::vector<const Item*>& items,
                            const std::vector<std::optional<size_t>>& numbers) const {
    std::vector<size_t> out(items.size());
    std::iota(out.begin(), out.end(), 0);
    if (keys.empty()) return out;
    std::vector<std::vector<Key>> values(items.size());
    for (size_t i = 0; i < items.size(); i++) {
      for (const SortKey& k : keys) values[i].push_back(key(k, *items[i], numbers[i]));
    }
    std::stable_sort(out.begin(), out.end(), [&](size_t a, size_t b) {
      for (size_t k = 0; k < keys.size(); k++) {
        int c = compare(values[a][k], values[b][k], keys[k].ascending);
        if (c != 0) return c < 0;
      }
      return false;
    });
    return out;
  }

 private:
  int compare_words(std::string_view a, std::string_view b) const {
    auto next = [](std::string_view& s) {
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
      size_t end = std::min(s.find(' '), s.size());
      std::string_view word = s.substr(0, end);
      s.remove_prefix(end);
      return word;
    };
    while (true) {
      std::string_view x = next(a);
      std::string_view y = next(b);
      if (x.empty() || y.empty()) return x.empty() == y.empty() ? 0 : x.empty() ? -1 : 1;
      if (int c = m_collator.compare(x, y); c != 0) return c;
    }
  }

  const Style& m_style;
  const LocaleChain& m_locales;
  const Collator& m_collator;
  const NameOptions* m_names;
  Extras m_extras;
};

void append_nodes(OutputNodes& into, OutputNodes more) {
  for (OutputNode& n : more) into.push_back(std::move(n));
}

OutputNode literal_node(std::string text) { return OutputNode{OutputText{std::move(text), {}}}; }

// A cite's own prefix or suffix: marked text as item fields write it, with typographic quotes.
OutputNodes affix_nodes(std::string_view text, const LocaleChain& locales) {
  QuoteMarks marks;
  if (const Term* t = locales.term("open-quote", TermForm::Long)) marks.open = t->single;
  if (const Term* t = locales.term("close-quote", TermForm::Long)) marks.close = t->single;
  if (const Term* t = locales.term("open-inner-quote", TermForm::Long)) marks.open_inner = t->single;
  if (const Term* t = locales.term("close-inner-quote", TermForm::Long)) marks.close_inner = t->single;
  OutputNodes out;
  for (const bib::Segment& seg : bib::csl_rich_text(text).segments) {
    OutputText t{seg.kind == bib::Segment::Kind::Text ? typographic_quotes(seg.text, marks, 0) : seg.text, {}};
    if (seg.marks & bib::Segment::Italic) t.formatting.font_style = FontStyle::Italic;
    if (seg.marks & bib::Segment::Bold) t.formatting.font_weight = FontWeight::Bold;
    if (seg.marks & bib::Segment::SmallCaps) t.formatting.font_variant = FontVariant::SmallCaps;
    if (seg.marks & bib::Segment::Sup) t.formatting.vertical_align = VerticalAlign::Sup;
    if (seg.marks & bib::Segment::Sub) t.formatting.vertical_align = VerticalAlign::Sub;
    out.push_back(OutputNode{std::move(t)});
  }
  return out;
}

// Superscript characters (ª, ², the ʳᵉ of French ordinals) as their letters, raised: fonts
// rarely have them all, and a raised run matches the other superscripts of the output.
constexpr std::pair<char32_t, char> kSuperscripts[] = {
    {U'\u00AA', 'a'}, {U'\u00B2', '2'}, {U'\u00B3', '3'}, {U'\u00B9', '1'}, {U'\u00BA', 'o'}, {U'\u02B0', 'h'},
    {U'\u02B2', 'j'}, {U'\u02B3', 'r'}, {U'\u02B7', 'w'}, {U'\u02B8', 'y'}, {U'\u02E1', 'l'}, {U'\u02E2', 's'},
    {U'\u02E3', 'x'}, {U'\u1D43', 'a'}, {U'\u1D47', 'b'}, {U'\u1D48', 'd'}, {U'\u1D49', 'e'}, {U'\u1D4D', 'g'},
    {U'\u1D4F', 'k'}, {U'\u1D50', 'm'}, {U'\u1D52', 'o'}, {U'\u1D56', 'p'}, {U'\u1D57', 't'}, {U'\u1D58', 'u'},
    {U'\u1D5B', 'v'}, {U'\u1D9C', 'c'}, {U'\u1DA0', 'f'}, {U'\u1DBB', 'z'}, {U'\u2070', '0'}, {U'\u2071', 'i'},
    {U'\u2074', '4'}, {U'\u2075', '5'}, {U'\u2076', '6'}, {U'\u2077', '7'}, {U'\u2078', '8'}, {U'\u2079', '9'},
    {U'\u207A', '+'}, {U'\u207C', '='}, {U'\u207D', '('}, {U'\u207E', ')'}, {U'\u207F', 'n'}};

// The letter a superscript character at `at` stands for, and its length in bytes; none: 0.
std::pair<char, size_t> superscript_at(std::string_view s, size_t at) {
  auto c = static_cast<unsigned char>(s[at]);
  if (c < 0xC2 || c > 0xE2) return {0, 0};
  size_t len = c < 0xE0 ? 2 : 3;
  if (at + len > s.size()) return {0, 0};
  char32_t cp = len == 2 ? ((c & 0x1F) << 6) | (s[at + 1] & 0x3F)
                         : ((c & 0x0F) << 12) | ((s[at + 1] & 0x3F) << 6) | (s[at + 2] & 0x3F);
  // Most characters here are dashes and quotes; only these ranges hold superscripts.
  bool near = (cp >= 0xAA && cp <= 0xBA) || (cp >= 0x2B0 && cp <= 0x2E3) || (cp >= 0x1D43 && cp <= 0x1DBB) ||
              (cp >= 0x2070 && cp <= 0x207F);
  if (!near) return {0, 0};
  for (const auto& [from, to] : kSuperscripts) {
    if (from == cp) return {to, len};
  }
  return {0, 0};
}

void raise_superscripts(OutputNodes& nodes) {
  for (size_t i = 0; i < nodes.size(); i++) {
    if (auto* e = std::get_if<OutputElement>(&nodes[i].node)) {
      raise_superscripts(e->children);
      continue;
    }
    auto* t = std::get_if<OutputText>(&nodes[i].node);
    if (!t) continue;
    // Output is mostly ASCII: eight bytes at a time until one has its high bit set.
    const std::string& text0 = t->text;
    size_t at = 0;
    while (at + 8 <= text0.size()) {
      uint64_t chunk;
      std::memcpy(&chunk, text0.data() + at, 8);
      if (chunk & 0x8080808080808080ull) break;
      at += 8;
    }
    bool any = false;
    for (; at < text0.size() && !any; at++) {
      auto c = static_cast<unsigned char>(text0[at]);
      if (c == 0xC2 || c == 0xCA || c == 0xCB || c == 0xE1 || c == 0xE2) any = superscript_at(text0, at).second != 0;
    }
    if (!any) continue;
    OutputNodes split;
    std::string plain;
    const OutputFormatting base = t->formatting;
    const std::string text = t->text;
    for (size_t at = 0; at < text.size();) {
      auto [letter, len] = superscript_at(text, at);
      if (!len) {
        plain += text[at++];
        continue;
      }
      if (!plain.empty()) split.push_back(OutputNode{OutputText{std::move(plain), base}});
      plain.clear();
      OutputText raised{std::string(1, letter), base};
      raised.formatting.vertical_align = VerticalAlign::Sup;
      split.push_back(OutputNode{std::move(raised)});
      at += len;
    }
    if (split.empty()) continue;
    if (!plain.empty()) split.push_back(OutputNode{OutputText{std::move(plain), base}});
    size_t count = split.size();
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i));
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(split.begin()),
                 std::make_move_iterator(split.end()));
    i += count - 1;
  }
}

bool renders_citation_number(const Element& e) {
  const auto* t = std::get_if<Text>(&e.node);
  return t && t->source == Text::Source::Variable && t->name == "citation-number";
}

}  // namespace

namespace {

// Disambiguation's bounds: names added to a list, and names given their given names, per item. Real
// styles stop after a handful; the bounds keep hostile input (10,000 names) to bounded passes.
constexpr uint32_t kMaxAddedNames = 50;
constexpr size_t kMaxGivenNames = 50;

// "a" to "z", then "aa", "ab" ...
std::string suffix_letters(size_t n) {
  std::string out;
  for (n++; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>('a' + (n - 1) % 26));
  return out;
}

bool uses_variable(const Elements& elements, std::string_view name, const Style& style, std::vector<bool>& seen) {
  for (const Element& e : elements) {
    bool found = std::visit(
        [&](const auto& node) -> bool {
          using T = std::decay_t<decltype(node)>;
          if constexpr (std::is_same_v<T, Text>) {
            if (node.source == Text::Source::Variable) return node.name == name;
            if (node.source == Text::Source::Macro && !seen[node.macro]) {
              seen[node.macro] = true;
              return uses_variable(style.macros[node.macro].children, name, style, seen);
            }
            return false;
          } else if constexpr (std::is_same_v<T, Group>) {
            return uses_variable(node.children, name, style, seen);
          } else if constexpr (std::is_same_v<T, Choose>) {
            for (const Branch& b : node.branches) {
              if (uses_variable(b.children, name, style, seen)) return true;
            }
            return false;
          } else if constexpr (std::is_same_v<T, Names>) {
            return node.substitute && uses_variable(*node.substitute, name, style, seen);
          } else {
            return false;
          }
        },
        e.node);
    if (found) return true;
  }
  return false;
}

bool style_uses(const Style& style, std::string_view name) {
  std::vector<bool> seen(style.macros.size());
  if (uses_variable(style.citation.layout.children, name, style, seen)) return true;
  return style.bibliography && uses_variable(style.bibliography->layout.children, name, style, seen);
}

// The first `n` characters of UTF-8 text.
std::string first_chars(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n && i < s.size(); k++) {
    i++;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) i++;
  }
  return std::string(s.substr(0, i));
}

// A label as BibTeX's alpha style makes one: «Knu84» for one author, the initials of two to four
// («AHU74»), three initials and «+» for more; the title's first letters without names.
std::string alpha_label(const Item& item) {
  const std::vector<NameValue>* names = nullptr;
  for (std::string_view v : {"author", "editor"}) {
    auto found = item.names.find(v);
    if (found != item.names.end() && !found->second.empty()) {
      names = &found->second;
      break;
    }
  }
  auto family = [](const NameValue& n) { return n.literal.empty() ? n.family : n.literal; };
  std::string out;
  if (!names) {
    if (const std::string* title = item.variable("title")) out = first_chars(*title, 3);
  } else if (names->size() == 1) {
    out = first_chars(family((*names)[0]), 3);
  } else {
    size_t take = names->size() > 4 ? 3 : names->size();
    for (size_t i = 0; i < take; i++) out += first_chars(family((*names)[i]), 1);
    if (names->size() > 4) out += "+";
  }
  auto issued = item.dates.find("issued");
  if (issued != item.dates.end() && issued->second.start.year != 0) {
    int year = issued->second.start.year < 0 ? -issued->second.start.year : issued->second.start.year;
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", year % 100);
    out += buf;
  }
  return out;
}

int issued_year(const Item& item) {
  auto found = item.dates.find("issued");
  return found == item.dates.end() ? 0 : found->second.start.year;
}

struct Cite {
  size_t index = 0;  // in the request
  const CitationItem* c = nullptr;
  const Item* item = nullptr;
  std::optional<size_t> number;
  Position position = Position::First;
  bool near_note = false;
  std::optional<size_t> first_note = std::nullopt;
};

// What a run settles once for all its styles: the items it lists and cites, their numbers in the
// bibliography's order, generated labels and the position of every cite.
struct Listing {
  // Items the run made from entries; a deque keeps their addresses.
  std::deque<Item> owned;
  std::map<const bib::Entry*, const Item*> entry_items;
  std::vector<const Item*> listed;
  std::vector<std::vector<Cite>> cites;  // per request, in request order
  std::vector<size_t> bib_order;
  std::map<const Item*, size_t> numbers;
  std::map<const Item*, std::string> labels;

  std::optional<size_t> number_of(const Item* item) const {
    auto found = numbers.find(item);
    if (found == numbers.end()) return std::nullopt;
    return found->second;
  }
};

const Style& style_of(const RunRequest& request, size_t k) {
  const Style* own = request.citations[k].style;
  return own ? *own : *request.bibliography.style;
}

// The chain of the style and locale asked last: a run's requests mostly share both, and building a
// chain searches the locale files.
class ChainMemo {
 public:
  LocaleChain get(const Style* style, std::string_view code) {
    if (!m_filled || style != m_style || code != m_code) {
      m_chain = locale_chain(style, code);
      m_style = style;
      m_code = std::string(code);
      m_filled = true;
    }
    return m_chain;
  }

 private:
  bool m_filled = false;
  const Style* m_style = nullptr;
  std::string m_code;
  LocaleChain m_chain;
};

// The run's shared steps, then one style run per style its requests ask for, the bibliography's
// first.
class Runner {
 public:
  explicit Runner(const RunRequest& request)
      : m_request(request),
        m_style(*request.bibliography.style),
        m_bib_locales(locale_chain(&m_style, request.bibliography.locale)) {}

  RunResult run();

 private:
  const Item* item_of(const bib::Entry* entry) {
    auto [at, fresh] = m_list.entry_items.try_emplace(entry, nullptr);
    if (fresh) at->second = &m_list.owned.emplace_back(from_entry(*entry));
    return at->second;
  }

  const Item* item_of(const CitationItem& c) {
    if (c.item) return c.item;
    return c.entry ? item_of(c.entry) : nullptr;
  }

  void list_items() {
    for (const Item* item : m_request.bibliography.items) {
      if (item) m_list.listed.push_back(item);
    }
    for (const bib::Entry* entry : m_request.bibliography.entries) {
      if (entry) m_list.listed.push_back(item_of(entry));
    }
    m_list.cites.resize(m_request.citations.size());
    for (size_t k = 0; k < m_request.citations.size(); k++) {
      const CitationRequest& r = m_request.citations[k];
      for (size_t i = 0; i < r.items.size(); i++) {
        const Item* item = item_of(r.items[i]);
        if (!item) continue;
        m_list.cites[k].push_back(Cite{i, &r.items[i], item, std::nullopt, Position::First});
      }
    }
  }

  // Generated labels for items without one; labels that collide take a, b, ... in listing order.
  void make_labels() {
    std::vector<const Item*> all = m_list.listed;
    for (const auto& cites : m_list.cites) {
      for (const Cite& c : cites) all.push_back(c.item);
    }
    std::map<std::string, std::vector<const Item*>> by_label;
    for (const Item* item : all) {
      if (item->variable("citation-label") || m_list.labels.count(item)) continue;
      std::string label = alpha_label(*item);
      m_list.labels[item] = label;
      by_label[label].push_back(item);
    }
    for (auto& [label, items] : by_label) {
      if (items.size() < 2) continue;
      for (size_t i = 0; i < items.size(); i++) m_list.labels[items[i]] = label + suffix_letters(i);
    }
  }

  // Numbers follow the bibliography's order from the starting count; a sort on citation-number
  // itself reads the order of first citation.
  void number_items() {
    m_list.bib_order.resize(m_list.listed.size());
    std::iota(m_list.bib_order.begin(), m_list.bib_order.end(), 0);
    if (m_style.bibliography) {
      std::vector<std::optional<size_t>> provisional(m_list.listed.size());
      for (size_t i = 0; i < m_list.listed.size(); i++) provisional[i] = m_request.starting_count + i + 1;
      Sorter sorter(m_style, m_bib_locales, m_request.bibliography.locale, &m_style.bibliography->names,
                    Extras{&m_list.labels, nullptr});
      m_list.bib_order = sorter.order(m_style.bibliography->sort, m_list.listed, provisional);
    }
    for (size_t pos = 0; pos < m_list.bib_order.size(); pos++)
      m_list.numbers.emplace(m_list.listed[m_list.bib_order[pos]], m_request.starting_count + pos + 1);
    for (auto& cites : m_list.cites) {
      for (Cite& c : cites) c.number = m_list.number_of(c.item);
    }
  }

  // First, subsequent or ibid, in the order of the requests. Ibid needs the cite just before to be
  // of the same item: the previous cite of the citation, or for a citation's first cite a whole
  // previous citation of only that item. Hidden cites take no part.
  void find_positions() {
    std::set<const Item*> seen;
    // Per item: the note of its first cite and of its latest.
    std::unordered_map<const Item*, std::pair<size_t, size_t>> notes;
    const Item* previous_only = nullptr;  // the item the previous citation cited alone
    const CitationItem* previous_cite = nullptr;
    std::optional<size_t> last_note;
    const Item* note_only = nullptr;
    bool note_mixed = false;
    for (size_t k = 0; k < m_list.cites.size(); k++) {
      std::vector<Cite>& cites = m_list.cites[k];
      const Cite* before = nullptr;
      const Item* only = nullptr;
      bool mixed = false;
      // In the order the citation prints its cites.
      for (size_t index : sorted(k)) {
        Cite& c = cites[index];
        if (c.c->hidden) continue;
        // Cites outside notes need no note bookkeeping, which most runs never use.
        if (std::optional<size_t> note = m_request.citations[k].note) {
          auto [at, fresh] = notes.try_emplace(c.item, *note, *note);
          if (!fresh) {
            c.first_note = at->second.first;
            size_t distance = style_of(m_request, k).citation.near_note_distance;
            c.near_note = *note >= at->second.second && *note - at->second.second <= distance;
            at->second.second = *note;
          }
        }
        const CitationItem* prev = before ? before->c : (previous_only == c.item ? previous_cite : nullptr);
        bool same = before ? before->item == c.item : previous_only == c.item;
        if (!seen.insert(c.item).second) {
          c.position = Position::Subsequent;
          if (same && prev) {
            if (c.c->locator && (!prev->locator || prev->locator_hash != c.c->locator_hash)) {
              c.position = Position::IbidWithLocator;
            } else if (!c.c->locator && prev->locator) {
              c.position = Position::Subsequent;
            } else {
              c.position = Position::Ibid;
            }
          }
        }
        if (only && only != c.item) mixed = true;
        only = c.item;
        before = &c;
      }
      if (!before) continue;
      // Citations that share a note count as one: ibid. follows a note of a single item.
      std::optional<size_t> note = m_request.citations[k].note;
      if (!note || note != last_note) {
        note_only = nullptr;
        note_mixed = false;
      }
      note_mixed = note_mixed || mixed || (note_only && note_only != only);
      note_only = only;
      last_note = note;
      previous_only = note_mixed ? nullptr : only;
      previous_cite = before->c;
    }
  }

  // The citation's sort as positions see it (before disambiguation, which sorts alike but for
  // year suffixes).
  std::vector<size_t> sorted(size_t k) const {
    const CitationRequest& req = m_request.citations[k];
    std::vector<const Item*> items;
    std::vector<std::optional<size_t>> numbers;
    for (const Cite& c : m_list.cites[k]) {
      items.push_back(c.item);
      numbers.push_back(c.number);
    }
    const Style& style = style_of(m_request, k);
    LocaleChain locales = m_chains.get(&style, req.locale);
    Sorter sorter(style, locales, req.locale, &style.citation.names, Extras{&m_list.labels, nullptr});
    return sorter.order(style.citation.sort, items, numbers);
  }

  const RunRequest& m_request;
  const Style& m_style;  // the bibliography's
  LocaleChain m_bib_locales;
  Listing m_list;
  mutable ChainMemo m_chains;
};

// One style's rendering over the run's listing: the citations that ask for the style and, for the
// bibliography's style, the references. Disambiguation compares every cite of the run, whatever
// its style, so that year suffixes agree with the list and across styles.
class StyleRun {
 public:
  StyleRun(const RunRequest& request, const Style& style, const Listing& list)
      : m_request(request), m_style(style), m_list(list), m_explicit_suffix(style_uses(style, "year-suffix")) {}

  RenderRequest render_request(const Item* item, const LocaleChain& locales, std::string_view locale,
                               const NameOptions* names) const {
    RenderRequest r{&m_style, &locales, item, std::nullopt, m_list.number_of(item), locale.rfind("en", 0) == 0, names};
    if (auto found = m_list.labels.find(item); found != m_list.labels.end()) r.citation_label = &found->second;
    if (auto found = m_disambiguation.find(item); found != m_disambiguation.end()) r.disambiguation = &found->second;
    r.explicit_year_suffix = m_explicit_suffix;
    return r;
  }

  // The cite as disambiguation compares it: first position unless asked, no supplement.
  std::string compare_text(const Item* item, const Disambiguation& d, const LocaleChain& locales,
                           std::string_view locale, Position position = Position::First) const {
    RenderRequest r = render_request(item, locales, locale, &m_style.citation.names);
    r.disambiguation = &d;
    r.position = position;
    r.comparing = true;
    std::string out;
    for (const OutputNodes& part : render_each(r, m_style.citation.layout.children)) out += plain_text(part);
    return out;
  }

  // Items whose text another item shares; returns the groups of such items, each in bibliography
  // order.
  std::vector<std::vector<const Item*>> ambiguous(const std::vector<const Item*>& items, const LocaleChain& locales,
                                                  std::string_view locale, Position position = Position::First) const {
    std::unordered_map<std::string, std::vector<const Item*>> by_text;
    std::vector<std::string> order;
    for (const Item* item : items) {
      std::string text = compare_text(item, m_disambiguation.at(item), locales, locale, position);
      auto [at, fresh] = by_text.try_emplace(text);
      if (fresh) order.push_back(text);
      at->second.push_back(item);
    }
    std::vector<std::vector<const Item*>> out;
    for (const std::string& text : order) {
      if (by_text[text].size() > 1) out.push_back(std::move(by_text[text]));
    }
    return out;
  }

  const std::vector<NameValue>* first_names(const Item* item) const {
    for (const Names* ns : m_names_elements) {
      for (const std::string& v : ns->variables) {
        auto found = item->names.find(v);
        if (found != item->names.end() && !found->second.empty()) return &found->second;
      }
    }
    for (std::string_view v : {"author", "editor", "translator"}) {
      auto found = item->names.find(v);
      if (found != item->names.end() && !found->second.empty()) return &found->second;
    }
    return nullptr;
  }

  // Within one ambiguous group, each member tries `steps` changes in turn and keeps the first that
  // makes its text unique in the group. A member that no step makes unique keeps the first state
  // that left it the fewest look-alikes, so it tells apart whom it can; with none fewer than at
  // the start it keeps its old state.
  template <typename Step>
  void resolve_group(const std::vector<const Item*>& group, size_t steps, const LocaleChain& locales,
                     std::string_view locale, Step step) {
    std::vector<bool> done(group.size());
    std::vector<size_t> fewest(group.size(), group.size());
    std::vector<std::optional<Disambiguation>> best(group.size());
    for (size_t s = 0; s < steps; s++) {
      std::vector<Disambiguation> trial(group.size());
      std::unordered_map<std::string, size_t> count;
      std::vector<std::string> texts(group.size());
      bool any = false;
      for (size_t i = 0; i < group.size(); i++) {
        trial[i] = m_disambiguation[group[i]];
        if (!done[i]) any |= step(group[i], s, trial[i]);
        texts[i] = compare_text(group[i], trial[i], locales, locale);
        count[texts[i]]++;
      }
      if (!any) break;
      for (size_t i = 0; i < group.size(); i++) {
        if (done[i]) continue;
        size_t alike = count[texts[i]];
        if (alike > 1) {
          if (alike < fewest[i]) {
            fewest[i] = alike;
            best[i] = trial[i];
          }
          continue;
        }
        m_disambiguation[group[i]] = trial[i];
        done[i] = true;
      }
      if (std::find(done.begin(), done.end(), false) == done.end()) break;
    }
    for (size_t i = 0; i < group.size(); i++) {
      if (!done[i] && best[i]) m_disambiguation[group[i]] = *best[i];
    }
  }

  void disambiguate() {
    const Citation& c = m_style.citation;
    bool condition = style_uses_disambiguate();
    if (!c.disambiguate_add_names && !c.disambiguate_add_givenname && !c.disambiguate_add_year_suffix && !condition)
      return;
    // Every cited or listed item, in bibliography order (unlisted ones after): an entry the list
    // shows uncited still takes its year suffix there.
    std::vector<const Item*> items;
    std::set<const Item*> have;
    std::set<const Item*> cited(m_list.listed.begin(), m_list.listed.end());
    for (const auto& cites : m_list.cites) {
      for (const Cite& cite : cites) {
        if (!cite.c->hidden) cited.insert(cite.item);
      }
    }
    for (size_t index : m_list.bib_order) {
      const Item* item = m_list.listed[index];
      if (cited.count(item) && have.insert(item).second) items.push_back(item);
    }
    for (const auto& cites : m_list.cites) {
      for (const Cite& cite : cites) {
        if (cited.count(cite.item) && have.insert(cite.item).second) items.push_back(cite.item);
      }
    }
    if (items.empty()) return;
    collect_names_elements();
    for (const Item* item : items) m_disambiguation[item];
    // The locale of the style's first citation; a style only the list uses takes the list's.
    std::string locale = m_request.bibliography.locale;
    for (size_t k = 0; k < m_request.citations.size(); k++) {
      if (&style_of(m_request, k) != &m_style) continue;
      locale = m_request.citations[k].locale;
      break;
    }
    LocaleChain locales = locale_chain(&m_style, locale);

    // Given names by a global rule: a name whose family name another cited name shares with a
    // different given name shows its initials, or its given name when initials do not tell them
    // apart.
    if (c.disambiguate_add_givenname && c.givenname_rule != GivennameRule::ByCite) {
      bool primary =
          c.givenname_rule == GivennameRule::PrimaryName || c.givenname_rule == GivennameRule::PrimaryNameWithInitials;
      bool initials_only = c.givenname_rule == GivennameRule::AllNamesWithInitials ||
                           c.givenname_rule == GivennameRule::PrimaryNameWithInitials;
      std::map<std::string, std::set<std::string>> given_of;
      auto key = [](const NameValue& n) { return n.non_dropping_particle + " " + n.family; };
      auto initial = [](const std::string& g) { return first_chars(g, 1); };
      // "J. J." and "J.J." are one given name written two ways.
      auto spelled = [](std::string g) {
        std::erase_if(g, [](char ch) { return ch == ' ' || ch == '.'; });
        return g;
      };
      for (const Item* item : items) {
        const std::vector<NameValue>* names = first_names(item);
        if (!names) continue;
        size_t take = primary ? 1 : std::min(names->size(), kMaxGivenNames);
        for (size_t i = 0; i < take; i++) {
          if ((*names)[i].literal.empty()) given_of[key((*names)[i])].insert(spelled((*names)[i].given));
        }
      }
      for (const Item* item : items) {
        const std::vector<NameValue>* names = first_names(item);
        if (!names) continue;
        size_t take = primary ? 1 : std::min(names->size(), kMaxGivenNames);
        Disambiguation& d = m_disambiguation[item];
        for (size_t i = 0; i < take; i++) {
          const NameValue& n = (*names)[i];
          if (!n.literal.empty()) continue;
          const std::set<std::string>& givens = given_of[key(n)];
          if (givens.size() < 2) continue;
          size_t same_initial = 0;
          for (const std::string& g : givens) same_initial += initial(g) == initial(spelled(n.given)) ? 1 : 0;
          // Initials that another name shares help only where whole given names may be shown.
          if (same_initial > 1 && initials_only) continue;
          if (d.given.size() <= i) d.given.resize(i + 1);
          d.given[i] = same_initial > 1 ? 2 : 1;
        }
      }
    }

    // After the first pass only the members of ambiguous groups change, so only they are compared
    // again; every pass renders each of them once.
    std::vector<std::vector<const Item*>> groups = ambiguous(items, locales, locale);
    auto members = [&] {
      std::vector<const Item*> out;
      for (const auto& group : groups) out.insert(out.end(), group.begin(), group.end());
      return out;
    };
    // What the groups' members had before names were added: by-cite given names start again from
    // this.
    std::map<const Item*, Disambiguation> before, with_names;
    for (const Item* item : members()) before[item] = m_disambiguation[item];
    bool by_cite = c.disambiguate_add_givenname && c.givenname_rule == GivennameRule::ByCite;
    if (c.disambiguate_add_names) {
      for (const auto& group : groups) {
        size_t most = 0;
        for (const Item* item : group) {
          if (const std::vector<NameValue>* names = first_names(item)) most = std::max(most, names->size());
        }
        resolve_group(group, std::min<size_t>(most, kMaxAddedNames), locales, locale,
                      [&](const Item* item, size_t s, Disambiguation& d) {
                        const std::vector<NameValue>* names = first_names(item);
                        if (!names || s + 1 > names->size()) return false;
                        d.min_names = std::max<uint32_t>(d.min_names, static_cast<uint32_t>(s + 1));
                        return true;
                      });
      }
      groups = ambiguous(members(), locales, locale);
      // What added names alone did not tell apart starts again for the given names.
      if (by_cite) {
        for (const Item* item : members()) {
          with_names[item] = m_disambiguation[item];
          m_disambiguation[item] = before[item];
        }
      }
    }
    if (by_cite) {
      for (const auto& group : groups) {
        size_t most = 0;
        for (const Item* item : group) {
          if (const std::vector<NameValue>* names = first_names(item)) most = std::max(most, names->size());
        }
        // Step s: name s / 2 gets its initials, then its whole given name, shown even past et al.
        resolve_group(group, 2 * std::min(most, kMaxGivenNames), locales, locale,
                      [&](const Item* item, size_t s, Disambiguation& d) {
                        const std::vector<NameValue>* names = first_names(item);
                        size_t name = s / 2;
                        if (!names || name >= names->size()) return false;
                        // Without add-names only the names shown anyway may change.
                        if (!c.disambiguate_add_names && name >= std::max<size_t>(shown(*names), d.min_names))
                          return false;
                        if (d.given.size() <= name) d.given.resize(name + 1);
                        d.min_names = std::max<uint32_t>(d.min_names, static_cast<uint32_t>(name + 1));
                        d.given[name] = std::max<uint8_t>(d.given[name], static_cast<uint8_t>(s % 2 + 1));
                        return true;
                      });
      }
      groups = ambiguous(members(), locales, locale);
      // A member that given names did not change keeps the names added for its set, which told
      // the set's other members apart.
      bool restored = false;
      for (const Item* item : members()) {
        auto added = with_names.find(item);
        const Disambiguation& now = m_disambiguation[item];
        const Disambiguation& was = before[item];
        if (added == with_names.end() || now.min_names != was.min_names || now.given != was.given) continue;
        restored = restored || added->second.min_names != was.min_names || added->second.given != was.given;
        m_disambiguation[item] = added->second;
      }
      if (restored) groups = ambiguous(members(), locales, locale);
    }
    if (c.disambiguate_add_year_suffix) {
      // Suffixes follow the bibliography's order within each group; a group keeps the suffixes
      // also where only some of its members stay alike.
      for (const auto& group : groups) {
        for (size_t i = 0; i < group.size(); i++) m_disambiguation[group[i]].year_suffix = suffix_letters(i);
      }
      groups = ambiguous(members(), locales, locale);
    }
    if (condition) {
      // The condition also answers for a later cite whose shorter form ("Doe") another item shares.
      std::set<const Item*> later;
      std::vector<std::vector<const Item*>> later_groups;
      if (items.size() > 1 && subsequent_form_differs()) {
        for (const auto& cites : m_list.cites) {
          for (const Cite& cite : cites) {
            if (cite.position == Position::Subsequent && !cite.c->hidden) later.insert(cite.item);
          }
        }
        if (!later.empty()) later_groups = ambiguous(items, locales, locale, Position::Subsequent);
      }
      for (const auto& group : groups) {
        for (const Item* item : group) m_disambiguation[item].disambiguate = true;
      }
      for (const auto& group : later_groups) {
        for (const Item* item : group) {
          if (later.count(item)) m_disambiguation[item].disambiguate = true;
        }
      }
    }
  }

  // How many names of a list the citation shows before "et al.", by its own and the style's options.
  size_t shown(const std::vector<NameValue>& names) const {
    std::optional<uint32_t> min = m_style.citation.names.et_al_min, use_first = m_style.citation.names.et_al_use_first;
    if (!min) min = m_style.names.et_al_min;
    if (!use_first) use_first = m_style.names.et_al_use_first;
    for (const Names* ns : m_names_elements) {
      if (!ns->name) continue;
      if (ns->name->options.et_al_min) min = ns->name->options.et_al_min;
      if (ns->name->options.et_al_use_first) use_first = ns->name->options.et_al_use_first;
      break;
    }
    if (min && use_first && names.size() >= *min)
      return std::min<size_t>(std::max<uint32_t>(*use_first, 1), names.size());
    return names.size();
  }

  void collect_names_elements() {
    std::vector<bool> seen(m_style.macros.size());
    collect_names(m_style.citation.layout.children, seen);
  }

  void collect_names(const Elements& elements, std::vector<bool>& seen) {
    for (const Element& e : elements) {
      if (const auto* n = std::get_if<Names>(&e.node)) m_names_elements.push_back(n);
      if (const auto* t = std::get_if<Text>(&e.node)) {
        if (t->source == Text::Source::Macro && !seen[t->macro]) {
          seen[t->macro] = true;
          collect_names(m_style.macros[t->macro].children, seen);
        }
      }
      if (const auto* g = std::get_if<Group>(&e.node)) collect_names(g->children, seen);
      if (const auto* ch = std::get_if<Choose>(&e.node)) {
        for (const Branch& b : ch->branches) collect_names(b.children, seen);
      }
    }
  }

  bool style_uses_disambiguate() const {
    std::vector<bool> seen(m_style.macros.size());
    return uses_condition(m_style.citation.layout.children, seen, Condition::Kind::Disambiguate);
  }

  // A later cite may print otherwise than the first: the citation tests the position, or its
  // names take et-al-subsequent options.
  bool subsequent_form_differs() const {
    auto subsequent = [](const NameOptions& o) { return o.et_al_subsequent_min || o.et_al_subsequent_use_first; };
    if (subsequent(m_style.citation.names) || subsequent(m_style.names)) return true;
    for (const Names* ns : m_names_elements) {
      if (ns->name && subsequent(ns->name->options)) return true;
    }
    std::vector<bool> seen(m_style.macros.size());
    return uses_condition(m_style.citation.layout.children, seen, Condition::Kind::Position);
  }

  bool uses_condition(const Elements& elements, std::vector<bool>& seen, Condition::Kind kind) const {
    for (const Element& e : elements) {
      if (const auto* t = std::get_if<Text>(&e.node)) {
        if (t->source == Text::Source::Macro && !seen[t->macro]) {
          seen[t->macro] = true;
          if (uses_condition(m_style.macros[t->macro].children, seen, kind)) return true;
        }
      }
      if (const auto* g = std::get_if<Group>(&e.node)) {
        if (uses_condition(g->children, seen, kind)) return true;
      }
      if (const auto* ch = std::get_if<Choose>(&e.node)) {
        for (const Branch& b : ch->branches) {
          for (const Condition& cond : b.conditions) {
            if (cond.kind == kind) return true;
          }
          if (uses_condition(b.children, seen, kind)) return true;
        }
      }
    }
    return false;
  }

  RenderRequest cite_request(const Cite& c, const LocaleChain& locales, std::string_view locale) const {
    RenderRequest r = render_request(c.item, locales, locale, &m_style.citation.names);
    r.position = c.position;
    r.near_note = c.near_note;
    r.first_note = c.first_note;
    if (c.c->locator_text) {
      r.locator_text = &*c.c->locator_text;
      r.locator_label = c.c->label;
    } else if (c.c->locator) {
      r.locator_citation = c.index;
    }
    return r;
  }

  OutputNodes layout_nodes(const RenderRequest& r, const Layout& layout) const {
    OutputNodes body;
    for (OutputNodes& part : render_each(r, layout.children)) append_nodes(body, std::move(part));
    return body;
  }

  OutputNodes cite_nodes(const Cite& c, const LocaleChain& locales, std::string_view locale, AuthorPart part) const {
    RenderRequest r = cite_request(c, locales, locale);
    AuthorCapture author;
    r.author = &author;
    r.author_part = part;
    return layout_nodes(r, m_style.citation.layout);
  }

  // The names the citation would print, else the bibliography's.
  OutputNodes author_nodes(const Cite& c, const LocaleChain& locales, std::string_view locale) const {
    RenderRequest r = cite_request(c, locales, locale);
    AuthorCapture author;
    r.author = &author;
    r.author_part = AuthorPart::OnlyAuthor;
    (void)layout_nodes(r, m_style.citation.layout);
    if (author.found || !m_style.bibliography) return std::move(author.nodes);
    r.names = &m_style.bibliography->names;
    (void)layout_nodes(r, m_style.bibliography->layout);
    return std::move(author.nodes);
  }

  // What grouping compares; the same for every first (and every later) cite of an item.
  std::string author_text(const Cite& c, const LocaleChain& locales, std::string_view locale) {
    auto key = std::make_pair(c.item, c.position == Position::First);
    if (auto found = m_author_texts.find(key); found != m_author_texts.end()) return found->second;
    RenderRequest r = cite_request(c, locales, locale);
    r.locator_citation.reset();
    AuthorCapture author;
    r.author = &author;
    (void)layout_nodes(r, m_style.citation.layout);
    return m_author_texts[key] = author.found ? author.text : std::string();
  }

  OutputNodes full_nodes(const Cite& c, const LocaleChain& locales, std::string_view locale) const {
    if (!m_style.bibliography) return cite_nodes(c, locales, locale, AuthorPart::All);
    const Bibliography& bib = *m_style.bibliography;
    RenderRequest r = render_request(c.item, locales, locale, &bib.names);
    OutputNodes out;
    if (!bib.layout.affixes.prefix.empty()) out.push_back(literal_node(bib.layout.affixes.prefix));
    std::vector<OutputNodes> parts = render_each(r, bib.layout.children);
    // The first field a bibliography aligns (its number or label) has no place in running text.
    bool skip = bib.second_field_align.has_value();
    for (OutputNodes& part : parts) {
      if (skip && !part.empty()) {
        skip = false;
        continue;
      }
      append_nodes(out, std::move(part));
    }
    if (!bib.layout.affixes.suffix.empty()) out.push_back(literal_node(bib.layout.affixes.suffix));
    return out;
  }

  const std::string& suffix_of(const Item* item) const {
    static const std::string none;
    auto found = m_disambiguation.find(item);
    return found == m_disambiguation.end() ? none : found->second.year_suffix;
  }

  OutputNodes purpose_nodes(const Cite& c, const LocaleChain& locales, std::string_view locale) const {
    const Layout& layout = m_style.citation.layout;
    switch (c.c->purpose) {
      case CitationPurpose::None:
        break;
      case CitationPurpose::Author:
        return author_nodes(c, locales, locale);
      case CitationPurpose::Year: {
        OutputNodes out;
        int year = issued_year(*c.item);
        if (year != 0) out.push_back(literal_node(std::to_string(year < 0 ? -year : year) + suffix_of(c.item)));
        return out;
      }
      case CitationPurpose::Full:
        return full_nodes(c, locales, locale);
      case CitationPurpose::Prose: {
        OutputNodes out = author_nodes(c, locales, locale);
        OutputNodes rest = cite_nodes(c, locales, locale, AuthorPart::SuppressAuthor);
        if (rest.empty()) return out;
        if (!out.empty()) out.push_back(literal_node(" "));
        if (!layout.affixes.prefix.empty()) out.push_back(literal_node(layout.affixes.prefix));
        append_nodes(out, std::move(rest));
        if (!layout.affixes.suffix.empty()) out.push_back(literal_node(layout.affixes.suffix));
        return out;
      }
    }
    return cite_nodes(c, locales, locale, AuthorPart::All);
  }

  OutputNode cite_element(const Cite& c, OutputNodes body, const LocaleChain& locales) {
    if (m_sentence_start) {
      m_sentence_start = false;
      if (opens_sentence(c.c->prefix)) capitalize_ibid(body, locales);
    }
    if (!c.c->prefix.empty()) {
      OutputNodes prefix = affix_nodes(c.c->prefix, locales);
      body.insert(body.begin(), prefix.begin(), prefix.end());
    }
    if (!c.c->suffix.empty()) append_nodes(body, affix_nodes(c.c->suffix, locales));
    return OutputNode{OutputElement{std::move(body), Display::None, Marker{Marker::Kind::CitedItem, c.index}}};
  }

  // Cites of the style's own form, grouped and collapsed, without the layout's affixes.
  OutputNodes plain_cites(const std::vector<const Cite*>& seg, const LocaleChain& locales, std::string_view locale) {
    const Citation& cs = m_style.citation;
    const std::string& delimiter = cs.layout.delimiter;
    bool by_year = cs.collapse == Collapse::Year || cs.collapse == Collapse::YearSuffix ||
                   cs.collapse == Collapse::YearSuffixRanged;
    bool by_author = (cs.cite_group_delimiter.has_value() || by_year) && seg.size() > 1;
    std::vector<const Cite*> cites = seg;
    std::vector<std::string> authors(cites.size());
    if (by_author) {
      // Cites of the same names come together, in the order their names first appear.
      std::map<std::string, size_t> first;
      std::vector<std::pair<size_t, size_t>> keyed;
      for (size_t i = 0; i < cites.size(); i++) {
        std::string a = author_text(*cites[i], locales, locale);
        size_t rank = a.empty() ? i : first.try_emplace(a, i).first->second;
        keyed.push_back({rank, i});
        authors[i] = std::move(a);
      }
      std::stable_sort(keyed.begin(), keyed.end(), [](auto& x, auto& y) { return x.first < y.first; });
      std::vector<const Cite*> grouped;
      std::vector<std::string> grouped_authors;
      for (const auto& [rank, i] : keyed) {
        grouped.push_back(cites[i]);
        grouped_authors.push_back(authors[i]);
      }
      cites = std::move(grouped);
      authors = std::move(grouped_authors);
    }
    OutputNodes out;
    std::string next;  // the delimiter before the next cite
    auto emit = [&](OutputNode node) {
      if (!out.empty() && !next.empty()) out.push_back(literal_node(next));
      out.push_back(std::move(node));
      next = delimiter;
    };
    std::string after_collapse = cs.after_collapse_delimiter.value_or(delimiter);
    size_t i = 0;
    while (i < cites.size()) {
      const Cite& c = *cites[i];
      if (cs.collapse == Collapse::CitationNumber && c.number && !c.c->locator) {
        // Three or more numbers in a row make a range; a cite with a supplement stays whole.
        size_t j = i;
        while (j + 1 < cites.size() && cites[j + 1]->number && !cites[j + 1]->c->locator &&
               *cites[j + 1]->number == *cites[j]->number + 1)
          j++;
        if (j - i >= 2) {
          emit(cite_element(c, cite_nodes(c, locales, locale, AuthorPart::All), locales));
          out.push_back(literal_node("\u2013"));
          out.push_back(cite_element(*cites[j], cite_nodes(*cites[j], locales, locale, AuthorPart::All), locales));
          next = after_collapse;
          i = j + 1;
          continue;
        }
      }
      if (by_author && !authors[i].empty()) {
        size_t j = i;
        while (j + 1 < cites.size() && authors[j + 1] == authors[i]) j++;
        if (j > i) {
          emit(cite_element(c, cite_nodes(c, locales, locale, AuthorPart::All), locales));
          std::string group_delimiter = cs.cite_group_delimiter.value_or(", ");
          std::string suffix_delimiter = cs.year_suffix_delimiter.value_or(delimiter);
          // After a supplement or a collapsed run of suffixes, the group goes on as after a collapse.
          bool after_run = false;
          for (size_t m = i + 1; m <= j; m++) {
            const Cite& d = *cites[m];
            const Cite& prev = *cites[m - 1];
            bool broken = after_run || (prev.c->locator && by_year);
            after_run = false;
            bool suffix_only = (cs.collapse == Collapse::YearSuffix || cs.collapse == Collapse::YearSuffixRanged) &&
                               !d.c->locator && !prev.c->locator && !suffix_of(d.item).empty() &&
                               !suffix_of(prev.item).empty() && issued_year(*d.item) == issued_year(*prev.item);
            if (suffix_only && cs.collapse == Collapse::YearSuffixRanged) {
              // Runs of three or more letters in a row become a range («a–c»).
              size_t r = m;
              auto letter = [&](size_t at) { return suffix_of(cites[at]->item); };
              while (r + 1 <= j && !cites[r + 1]->c->locator &&
                     issued_year(*cites[r + 1]->item) == issued_year(*d.item) && !letter(r + 1).empty() &&
                     letter(r + 1) == suffix_letters(letter_index(letter(r)) + 1))
                r++;
              if (r - m >= 1 && letter_index(letter(m)) == letter_index(suffix_of(prev.item)) + 1) {
                out.push_back(literal_node("\u2013"));
                OutputNodes body;
                body.push_back(literal_node(letter(r)));
                out.push_back(cite_element(*cites[r], std::move(body), locales));
                m = r;
                after_run = true;
                continue;
              }
            }
            if (suffix_only) {
              out.push_back(literal_node(suffix_delimiter));
              OutputNodes body;
              body.push_back(literal_node(suffix_of(d.item)));
              out.push_back(cite_element(d, std::move(body), locales));
              after_run = true;
              continue;
            }
            out.push_back(literal_node(broken ? after_collapse : group_delimiter));
            out.push_back(cite_element(
                d, cite_nodes(d, locales, locale, by_year ? AuthorPart::SuppressAuthor : AuthorPart::All), locales));
          }
          next = cs.collapse ? after_collapse : delimiter;
          i = j + 1;
          continue;
        }
      }
      emit(cite_element(c, cite_nodes(c, locales, locale, AuthorPart::All), locales));
      i++;
    }
    return out;
  }

  // A note starts a sentence, and so does a prefix of more than a word that ends one.
  static bool opens_sentence(std::string_view prefix) {
    size_t end = prefix.find_last_not_of(' ');
    if (end == std::string_view::npos) return true;
    char last = prefix[end];
    return (last == '.' || last == '!' || last == '?') && prefix.substr(0, end).find(' ') != std::string_view::npos;
  }

  // "ibid." that opens a note is capitalized.
  static void capitalize_ibid(OutputNodes& body, const LocaleChain& locales) {
    for (OutputNode& n : body) {
      if (auto* e = std::get_if<OutputElement>(&n.node)) {
        capitalize_ibid(e->children, locales);
        return;
      }
      auto* t = std::get_if<OutputText>(&n.node);
      if (!t) return;
      if (t->text.empty()) continue;
      for (TermForm form : {TermForm::Long, TermForm::Short}) {
        const Term* ibid = locales.term("ibid", form);
        if (ibid && !ibid->single.empty() && t->text.rfind(ibid->single, 0) == 0 && t->text[0] >= 'a' &&
            t->text[0] <= 'z') {
          t->text[0] = static_cast<char>(t->text[0] - 'a' + 'A');
          break;
        }
      }
      return;
    }
  }

  static size_t letter_index(const std::string& letters) {
    size_t n = 0;
    for (char ch : letters) n = n * 26 + static_cast<size_t>(ch - 'a' + 1);
    return n - 1;
  }

  OutputElement citation(size_t k) {
    const CitationRequest& req = m_request.citations[k];
    LocaleChain locales = m_chains.get(&m_style, req.locale);
    const std::vector<Cite>& cites = m_list.cites[k];
    std::vector<const Item*> items;
    std::vector<std::optional<size_t>> numbers;
    for (const Cite& c : cites) {
      items.push_back(c.item);
      numbers.push_back(c.number);
    }
    Sorter sorter(m_style, locales, req.locale, &m_style.citation.names, Extras{&m_list.labels, &m_disambiguation});
    std::vector<size_t> order = sorter.order(m_style.citation.sort, items, numbers);
    const Layout& layout = m_style.citation.layout;
    OutputElement out;
    std::vector<const Cite*> run;
    m_sentence_start = m_style.class_ == StyleClass::Note && layout.affixes.prefix.empty();
    // The style's own cites take the layout's affixes; a cite with a purpose stands on its own.
    auto flush = [&] {
      if (run.empty()) return;
      OutputNodes body = plain_cites(run, locales, req.locale);
      run.clear();
      if (body.empty()) return;
      // The layout's formatting covers its affixes too («<sup>[1]</sup>»).
      OutputNodes whole;
      if (!layout.affixes.prefix.empty()) whole.push_back(literal_node(layout.affixes.prefix));
      append_nodes(whole, std::move(body));
      if (!layout.affixes.suffix.empty()) whole.push_back(literal_node(layout.affixes.suffix));
      format_nodes(whole, layout.formatting);
      if (!out.children.empty() && !layout.delimiter.empty()) out.children.push_back(literal_node(layout.delimiter));
      append_nodes(out.children, std::move(whole));
    };
    for (size_t index : order) {
      const Cite& c = cites[index];
      if (c.c->hidden) continue;
      if (c.c->purpose == CitationPurpose::None) {
        run.push_back(&c);
        continue;
      }
      flush();
      OutputNodes body = purpose_nodes(c, locales, req.locale);
      if (body.empty()) continue;
      if (!out.children.empty() && !layout.delimiter.empty()) out.children.push_back(literal_node(layout.delimiter));
      out.children.push_back(cite_element(c, std::move(body), locales));
    }
    flush();
    tidy_punctuation(out.children, locales.punctuation_in_quote());
    raise_superscripts(out.children);
    return out;
  }

  RenderedBibliography bibliography() {
    const Bibliography& bib = *m_style.bibliography;
    LocaleChain locales = locale_chain(&m_style, m_request.bibliography.locale);
    RenderedBibliography rendered;
    rendered.hanging_indent = bib.hanging_indent;
    rendered.second_field_align = bib.second_field_align;
    AuthorCapture previous;
    for (size_t pos = 0; pos < m_list.bib_order.size(); pos++) {
      size_t index = m_list.bib_order[pos];
      const Item* item = m_list.listed[index];
      RenderRequest r = render_request(item, locales, m_request.bibliography.locale, &bib.names);
      AuthorCapture author;
      author.previous = &previous;
      if (bib.subsequent_author_substitute) author.substitute = &*bib.subsequent_author_substitute;
      author.rule = bib.subsequent_author_substitute_rule;
      r.author = &author;
      std::vector<OutputNodes> parts = render_each(r, bib.layout.children);
      previous = std::move(author);
      previous.previous = nullptr;
      RenderedReference ref;
      ref.key = item->id;
      size_t start = 0;
      if (bib.second_field_align) {
        while (start < parts.size() && parts[start].empty()) start++;
        if (start < parts.size()) {
          std::optional<Marker> marker;
          if (renders_citation_number(bib.layout.children[start])) marker = Marker{Marker::Kind::CitationNumber, index};
          ref.first_field = OutputNode{OutputElement{std::move(parts[start]), Display::None, marker}};
          start++;
        }
      }
      OutputNodes content;
      if (!ref.first_field && !bib.layout.affixes.prefix.empty())
        content.push_back(literal_node(bib.layout.affixes.prefix));
      for (size_t i = start; i < parts.size(); i++) append_nodes(content, std::move(parts[i]));
      if (!bib.layout.affixes.suffix.empty()) content.push_back(literal_node(bib.layout.affixes.suffix));
      tidy_punctuation(content, locales.punctuation_in_quote());
      raise_superscripts(content);
      trim_end(content);
      ref.content.push_back(
          OutputNode{OutputElement{std::move(content), Display::None, Marker{Marker::Kind::CitedItem, index}}});
      rendered.references.push_back(std::move(ref));
    }
    return rendered;
  }

 private:
  const RunRequest& m_request;
  const Style& m_style;
  const Listing& m_list;
  bool m_explicit_suffix;
  std::map<const Item*, Disambiguation> m_disambiguation;
  std::vector<const Names*> m_names_elements;  // the citation's, in layout order
  std::map<std::pair<const Item*, bool>, std::string> m_author_texts;
  ChainMemo m_chains;
  bool m_sentence_start = false;  // the next cite opens a note
};

RunResult Runner::run() {
  std::vector<const Style*> styles{&m_style};
  for (size_t k = 0; k < m_request.citations.size(); k++) {
    const Style* style = &style_of(m_request, k);
    if (std::find(styles.begin(), styles.end(), style) == styles.end()) styles.push_back(style);
  }
  list_items();
  bool labels = false;
  for (const Style* style : styles) labels = labels || style_uses(*style, "citation-label");
  if (labels) make_labels();
  number_items();
  find_positions();
  RunResult result;
  result.citations.resize(m_request.citations.size());
  for (const Style* style : styles) {
    StyleRun styled(m_request, *style, m_list);
    styled.disambiguate();
    for (size_t k = 0; k < m_request.citations.size(); k++) {
      if (&style_of(m_request, k) == style) result.citations[k] = styled.citation(k);
    }
    if (style == &m_style && m_style.bibliography) result.bibliography = styled.bibliography();
  }
  return result;
}

}  // namespace

RunResult run(const RunRequest& request) {
  // A request without a locale takes its style's default-locale, else en-US.
  auto unset = [](const std::string& locale) { return locale.empty(); };
  bool defaults = unset(request.bibliography.locale);
  for (const CitationRequest& c : request.citations) defaults = defaults || unset(c.locale);
  if (!defaults) return Runner(request).run();
  auto fill = [](std::string& locale, const Style* style) {
    if (!locale.empty()) return;
    locale = style && style->default_locale && !style->default_locale->empty() ? *style->default_locale : "en-US";
  };
  RunRequest resolved = request;
  fill(resolved.bibliography.locale, resolved.bibliography.style);
  for (CitationRequest& c : resolved.citations) fill(c.locale, c.style ? c.style : resolved.bibliography.style);
  return Runner(resolved).run();
}

}  // namespace runel::csl
