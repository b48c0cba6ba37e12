#include "runel/csl/run.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <string>
#include <utility>

#include "runel/csl/archive.h"
#include "runel/csl/collation.h"
#include "runel/csl/render.h"

namespace runel::csl {

namespace {

// A sort key's value: empty keys sort last whatever the direction.
struct Key {
  bool empty = true;
  bool numeric = false;
  double number = 0;
  std::string text;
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

class Sorter {
 public:
  Sorter(const Style& style, const LocaleChain& locales, std::string_view locale, const NameOptions* names)
      : m_style(style), m_locales(locales), m_collator(Collator::for_locale(locale)), m_names(names) {}

  Key key(const SortKey& k, const Item& item, std::optional<size_t> number) const {
    Key out;
    if (k.macro != kNoMacro) {
      RenderRequest r{&m_style, &m_locales, &item, std::nullopt, number, false, m_names, true};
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
      out.empty = false;
      return out;
    }
    if (auto date = item.dates.find(k.variable); date != item.dates.end()) {
      const DateValueParts& d = date->second.start;
      if (d.year == 0 && date->second.literal.empty()) return out;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%06d%02d%02d", d.year + 100000, d.month, d.day);
      return Key{false, false, 0, buf};
    }
    const std::string* v = item.variable(k.variable);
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
      c = m_collator.compare(a.text, b.text);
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
  const Style& m_style;
  const LocaleChain& m_locales;
  const Collator& m_collator;
  const NameOptions* m_names;
};

void append_nodes(OutputNodes& into, OutputNodes more) {
  for (OutputNode& n : more) into.push_back(std::move(n));
}

OutputNode literal_node(std::string text) { return OutputNode{OutputText{std::move(text), {}}}; }

bool renders_citation_number(const Element& e) {
  const auto* t = std::get_if<Text>(&e.node);
  return t && t->source == Text::Source::Variable && t->name == "citation-number";
}

}  // namespace

RunResult run(const RunRequest& request) {
  const Style& style = *request.style;
  RunResult result;

  // Numbers follow the bibliography's order; a sort on citation-number itself reads the order of
  // first citation.
  const std::vector<const Item*>& listed = request.bibliography.items;
  LocaleChain bib_locales = locale_chain(&style, request.bibliography.locale);
  std::vector<size_t> bib_order(listed.size());
  std::iota(bib_order.begin(), bib_order.end(), 0);
  if (style.bibliography) {
    std::vector<std::optional<size_t>> provisional(listed.size());
    for (size_t i = 0; i < listed.size(); i++) provisional[i] = request.starting_count + i + 1;
    Sorter sorter(style, bib_locales, request.bibliography.locale, &style.bibliography->names);
    bib_order = sorter.order(style.bibliography->sort, listed, provisional);
  }
  std::map<const Item*, size_t> numbers;
  for (size_t pos = 0; pos < bib_order.size(); pos++)
    numbers.emplace(listed[bib_order[pos]], request.starting_count + pos + 1);
  auto number_of = [&](const Item* item) -> std::optional<size_t> {
    auto found = numbers.find(item);
    if (found == numbers.end()) return std::nullopt;
    return found->second;
  };

  for (const CitationRequest& cite : request.citations) {
    LocaleChain locales = locale_chain(&style, cite.locale);
    std::vector<const Item*> items;
    std::vector<std::optional<size_t>> nums;
    for (const CitationItem& c : cite.items) {
      items.push_back(c.item);
      nums.push_back(number_of(c.item));
    }
    Sorter sorter(style, locales, cite.locale, &style.citation.names);
    std::vector<size_t> order = sorter.order(style.citation.sort, items, nums);
    OutputElement out;
    bool first = true;
    for (size_t index : order) {
      const CitationItem& c = cite.items[index];
      if (c.hidden) continue;
      RenderRequest r{&style,
                      &locales,
                      c.item,
                      c.locator ? std::optional<size_t>(index) : std::nullopt,
                      nums[index],
                      cite.locale.rfind("en", 0) == 0,
                      &style.citation.names};
      OutputNodes body;
      for (OutputNodes& part : render_each(r, style.citation.layout.children)) append_nodes(body, std::move(part));
      if (body.empty()) continue;
      if (!first && !style.citation.layout.delimiter.empty())
        out.children.push_back(literal_node(style.citation.layout.delimiter));
      first = false;
      out.children.push_back(
          OutputNode{OutputElement{std::move(body), Display::None, Marker{Marker::Kind::CitedItem, index}}});
    }
    if (!out.children.empty()) {
      OutputNodes whole = std::move(out.children);
      out.children.clear();
      if (!style.citation.layout.affixes.prefix.empty())
        out.children.push_back(literal_node(style.citation.layout.affixes.prefix));
      append_nodes(out.children, std::move(whole));
      if (!style.citation.layout.affixes.suffix.empty())
        out.children.push_back(literal_node(style.citation.layout.affixes.suffix));
    }
    tidy_punctuation(out.children, locales.punctuation_in_quote());
    result.citations.push_back(std::move(out));
  }

  if (!style.bibliography) return result;
  const Bibliography& bib = *style.bibliography;
  RenderedBibliography rendered;
  rendered.hanging_indent = bib.hanging_indent;
  for (size_t pos = 0; pos < bib_order.size(); pos++) {
    size_t index = bib_order[pos];
    const Item* item = listed[index];
    RenderRequest r{&style,       &bib_locales,    item,
                    std::nullopt, number_of(item), request.bibliography.locale.rfind("en", 0) == 0,
                    &bib.names};
    std::vector<OutputNodes> parts = render_each(r, bib.layout.children);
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
    if (!ref.first_field && !bib.layout.affixes.prefix.empty()) content.push_back(literal_node(bib.layout.affixes.prefix));
    for (size_t i = start; i < parts.size(); i++) append_nodes(content, std::move(parts[i]));
    if (!bib.layout.affixes.suffix.empty()) content.push_back(literal_node(bib.layout.affixes.suffix));
    tidy_punctuation(content, bib_locales.punctuation_in_quote());
    ref.content.push_back(
        OutputNode{OutputElement{std::move(content), Display::None, Marker{Marker::Kind::CitedItem, index}}});
    rendered.references.push_back(std::move(ref));
  }
  result.bibliography = std::move(rendered);
  return result;
}

}  // namespace runel::csl
