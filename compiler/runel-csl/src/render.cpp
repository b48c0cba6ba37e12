#include "runel/csl/render.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runel/csl/number.h"
#include "runel/csl/page_range.h"
#include "runel/csl/text_case.h"
#include "quotes.h"

namespace runel::csl {

namespace {

// Elements one item may visit; real styles need a few hundred to a few thousand.
constexpr size_t kElementBudget = 100'000;

// What rendering a subtree found: its output, and whether it called a variable and whether any
// called variable had a value (a group without either of the latter vanishes).
struct Rendered {
  OutputNodes nodes;
  bool called = false;
  bool found = false;
};

bool is_numeric(std::string_view s) {
  // Digits, optionally with an affix letter, joined by ranges or lists ("12", "2a", "3-5", "1, 3").
  bool digit = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (!(c == '-' || c == ',' || c == '&' || c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return false;
    }
  }
  return digit;
}

bool has_text(const OutputNodes& nodes) {
  for (const OutputNode& n : nodes) {
    if (const auto* t = std::get_if<OutputText>(&n.node)) {
      if (!t->text.empty()) return true;
    } else if (const auto* e = std::get_if<OutputElement>(&n.node)) {
      if (has_text(e->children)) return true;
    } else {
      return true;
    }
  }
  return false;
}

void apply(OutputFormatting& out, const Formatting& f) {
  if (f.font_style) out.font_style = *f.font_style;
  if (f.font_variant) out.font_variant = *f.font_variant;
  if (f.font_weight) out.font_weight = *f.font_weight;
  if (f.text_decoration) out.text_decoration = *f.text_decoration;
  if (f.vertical_align) out.vertical_align = *f.vertical_align;
}

// Formatting set on an element applies to every text below it that does not set its own.
void format_tree(OutputNodes& nodes, const Formatting& f) {
  for (OutputNode& n : nodes) {
    if (auto* t = std::get_if<OutputText>(&n.node)) {
      OutputFormatting inner = t->formatting;
      t->formatting = OutputFormatting{};
      apply(t->formatting, f);
      // What the text set itself wins over the outer element's; italics or small caps inside the
      // same flip back to normal.
      if (inner.font_style != FontStyle::Normal || inner.style_flipped) {
        bool flip = inner.font_style == FontStyle::Italic && t->formatting.font_style == FontStyle::Italic;
        t->formatting.font_style = flip ? FontStyle::Normal : inner.font_style;
        t->formatting.style_flipped = flip || inner.style_flipped;
      }
      if (inner.font_variant != FontVariant::Normal || inner.variant_flipped) {
        bool flip =
            inner.font_variant == FontVariant::SmallCaps && t->formatting.font_variant == FontVariant::SmallCaps;
        t->formatting.font_variant = flip ? FontVariant::Normal : inner.font_variant;
        t->formatting.variant_flipped = flip || inner.variant_flipped;
      }
      if (inner.font_weight != FontWeight::Normal) t->formatting.font_weight = inner.font_weight;
      if (inner.text_decoration != TextDecoration::None) t->formatting.text_decoration = inner.text_decoration;
      if (inner.vertical_align) {
        const std::optional<VerticalAlign>& around = t->formatting.vertical_align;
        bool within = inner.vertical_align == VerticalAlign::Baseline && around && *around != VerticalAlign::Baseline;
        t->formatting.baseline_within = within ? *around : inner.baseline_within;
        t->formatting.vertical_align = inner.vertical_align;
      }
    } else if (auto* e = std::get_if<OutputElement>(&n.node)) {
      format_tree(e->children, f);
    } else if (auto* p = std::get_if<OutputPlaceholder>(&n.node)) {
      apply(p->formatting, f);
    } else if (auto* l = std::get_if<OutputLink>(&n.node)) {
      apply(l->text.formatting, f);
    }
  }
}

OutputNode text_node(std::string text) { return OutputNode{OutputText{std::move(text), {}}}; }

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

class Renderer {
 public:
  explicit Renderer(const RenderRequest& r) : m_r(r), m_english(r.english) {
    // An item in another language keeps its title's case.
    if (const std::string* language = r.item->variable("language")) {
      m_language = *language;
      m_english = language->rfind("en", 0) == 0 || language->rfind("En", 0) == 0;
    }
  }

  Rendered one(const Element& e) { return element(e); }

  Rendered children(const Elements& elements, std::string_view delimiter) {
    Rendered out;
    bool first = true;
    for (const Element& e : elements) {
      Rendered part = element(e);
      out.called |= part.called;
      out.found |= part.found;
      if (!has_text(part.nodes)) continue;
      // A single part is taken whole instead of node by node.
      if (first && out.nodes.empty()) {
        out.nodes = std::move(part.nodes);
        first = false;
        continue;
      }
      if (!first && !delimiter.empty()) out.nodes.push_back(text_node(std::string(delimiter)));
      first = false;
      for (OutputNode& n : part.nodes) out.nodes.push_back(std::move(n));
    }
    return out;
  }

 private:
  const Term* term(std::string_view name, TermForm form) const { return m_r.locales->term(name, form); }

  // Affixes outside, formatting and display inside, as CSL nests them.
  OutputNodes wrap(OutputNodes nodes, const Formatting& f, const Affixes& a, Display display, bool quotes = false) {
    if (!has_text(nodes)) return {};
    format_tree(nodes, f);
    if (quotes) {
      // Quotes inside quotes take the inner marks.
      bool inner = m_quote_depth % 2 == 1;
      const QuoteMarks& q = quote_marks(inner);
      nodes.insert(nodes.begin(), text_node(std::string(inner ? q.open_inner : q.open)));
      nodes.push_back(text_node(std::string(inner ? q.close_inner : q.close)));
    }
    // A block takes its affixes along: "[1]" stays whole in the margin.
    if (!a.prefix.empty()) nodes.insert(nodes.begin(), text_node(a.prefix));
    if (!a.suffix.empty()) nodes.push_back(text_node(a.suffix));
    if (display != Display::None) {
      OutputElement element{std::move(nodes), display, std::nullopt};
      nodes.clear();
      nodes.push_back(OutputNode{std::move(element)});
    }
    return nodes;
  }

  // The locale's quote marks, looked up on first use: the outer pair for a quoted element, all four
  // for quotes in the data.
  const QuoteMarks& quote_marks(bool inner = true) {
    if (!m_outer_quotes) {
      if (const Term* t = term("open-quote", TermForm::Long)) m_quote_marks.open = t->single;
      if (const Term* t = term("close-quote", TermForm::Long)) m_quote_marks.close = t->single;
      m_outer_quotes = true;
    }
    if (inner && !m_inner_quotes) {
      if (const Term* t = term("open-inner-quote", TermForm::Long)) m_quote_marks.open_inner = t->single;
      if (const Term* t = term("close-inner-quote", TermForm::Long)) m_quote_marks.close_inner = t->single;
      m_inner_quotes = true;
    }
    return m_quote_marks;
  }

  // Text with its straight quotes set; most text has none, and the marks are looked up once.
  std::string quoted(std::string text) {
    if (!has_quote_marks(text)) return text;
    return typographic_quotes(text, quote_marks(), m_quote_depth);
  }

  std::string finish_text(std::string s, TextCase text_case, bool strip_periods) {
    if (strip_periods) std::erase(s, '.');
    return apply_text_case(s, text_case, m_english, {}, m_language);
  }

  std::optional<std::string> variable_text(std::string_view name, bool short_form) {
    const Item& item = *m_r.item;
    if (name == "citation-number") {
      if (!m_r.citation_number) return std::nullopt;
      return std::to_string(*m_r.citation_number);
    }
    if (name == "first-reference-note-number") {
      if (!m_r.first_note || !m_r.position || *m_r.position == Position::First) return std::nullopt;
      return std::to_string(*m_r.first_note);
    }
    if (name == "year-suffix") {
      if (!m_r.disambiguation || m_r.disambiguation->year_suffix.empty()) return std::nullopt;
      m_year_suffix_done = true;
      return m_r.disambiguation->year_suffix;
    }
    if (name == "citation-label" && !item.variable(name)) {
      if (!m_r.citation_label || m_r.citation_label->empty()) return std::nullopt;
      return *m_r.citation_label;
    }
    if (short_form) {
      std::string shorter = std::string(name) + "-short";
      if (const std::string* v = item.variable(shorter)) return *v;
    }
    // A missing short form falls back to the long one; the short title's own variable
    // ("title-short") is only what the item gives.
    // The first page of a range, when the item gives only the range.
    if (name == "page-first" && !item.variable(name)) {
      const std::string* page = item.variable("page");
      if (!page) return std::nullopt;
      std::string first = page->substr(0, std::min(page->find_first_of("-,&"), page->find("\u2013")));
      while (!first.empty() && first.back() == ' ') first.pop_back();
      if (first.empty()) return std::nullopt;
      return first;
    }
    if (const std::string* v = item.variable(name)) {
      if (name == "page") {
        const Term* delimiter = term("page-range-delimiter", TermForm::Long);
        return format_page_range(*v, m_r.style->page_range_format, delimiter ? delimiter->single : "\u2013");
      }
      return *v;
    }
    return std::nullopt;
  }

  // The locator terms, whose short forms label numbers inside a locator or a number variable.
  static constexpr std::string_view kLocatorTerms[] = {
      "act",       "appendix",   "article-locator", "book",      "canon",         "chapter", "column",
      "elocation", "equation",   "figure",          "folio",     "issue",         "line",    "note",
      "opus",      "page",       "paragraph",       "part",      "rule",          "scene",   "section",
      "sub-verbo", "supplement", "table",           "timestamp", "title-locator", "verse",   "volume"};

  // A page locator's ranges take the style's page range format; an ampersand between its numbers
  // is the locale's.
  // A locator that starts with a label's short form ("vol. 1, fol. 186") labels itself.
  bool names_own_label(std::string_view locator) const {
    if (locator.empty() || !(locator[0] >= 'a' && locator[0] <= 'z')) return false;
    for (std::string_view name : kLocatorTerms) {
      const Term* t = term(name, TermForm::Short);
      if (!t || t->form != TermForm::Short) continue;
      for (const std::string* form : {&t->single, &t->multiple}) {
        if (!form->empty() && locator.size() > form->size() && locator.compare(0, form->size(), *form) == 0 &&
            locator[form->size()] == ' ')
          return true;
      }
    }
    return false;
  }

  // `for_label`: the text a label counts numbers in, which keeps the ampersand.
  std::string locator_value(bool for_label = false) {
    std::string out = *m_r.locator_text;
    if (m_r.locator_label == "page") {
      const Term* delimiter = term("page-range-delimiter", TermForm::Long);
      out = format_page_range(out, m_r.style->page_range_format, delimiter ? delimiter->single : "\u2013");
    }
    if (for_label || out.find('&') == std::string::npos) return out;
    const Term* amp = term("and", TermForm::Symbol);
    if (!amp || amp->form != TermForm::Symbol || amp->single == "&") return out;
    std::string localized;
    for (char c : out) {
      if (c == '&') {
        localized += amp->single;
      } else {
        localized += c;
      }
    }
    return localized;
  }

  // The runs of a variable that has more than plain text, with the same fallbacks as its text.
  const bib::RichText* rich_of(std::string_view name, bool short_form) const {
    const Item& item = *m_r.item;
    if (item.rich.empty() || name == "page") return nullptr;
    auto find = [&](std::string_view n) -> const bib::RichText* {
      auto found = item.rich.find(n);
      return found == item.rich.end() ? nullptr : &found->second;
    };
    if (short_form) {
      std::string shorter = std::string(name) + "-short";
      if (item.variable(shorter)) return find(shorter);
    }
    return find(name);
  }

  // Rich text as output: each run keeps its marks as formatting, case-protected runs and math keep
  // their letters, and math becomes a math child.
  OutputNodes rich_nodes(const bib::RichText& rich, TextCase text_case, bool strip_periods) {
    std::string whole;
    std::vector<size_t> cuts;
    std::vector<formats::ByteRange> protect;
    for (const bib::Segment& seg : rich.segments) {
      if (&seg != &rich.segments.front()) cuts.push_back(whole.size());
      size_t start = whole.size();
      whole += seg.text;
      if (seg.kind != bib::Segment::Kind::Text || (seg.marks & bib::Segment::NoCase))
        protect.push_back(formats::ByteRange{start, whole.size()});
    }
    std::vector<std::string> parts = apply_text_case_split(whole, text_case, m_english, protect, cuts, m_language);
    // Quotes pair across the runs: a quote may open in plain text and close after a bold word.
    bool any_quote = false;
    for (size_t i = 0; i < rich.segments.size(); i++)
      any_quote = any_quote || (rich.segments[i].kind == bib::Segment::Kind::Text && has_quote_marks(parts[i]));
    if (any_quote) {
      std::vector<std::string_view> views(parts.size());
      for (size_t i = 0; i < rich.segments.size(); i++) {
        if (rich.segments[i].kind == bib::Segment::Kind::Text) views[i] = parts[i];
      }
      std::vector<std::string> curled = typographic_quotes_split(views, quote_marks(), m_quote_depth);
      for (size_t i = 0; i < rich.segments.size(); i++) {
        if (rich.segments[i].kind == bib::Segment::Kind::Text) parts[i] = std::move(curled[i]);
      }
    }
    OutputNodes out;
    for (size_t i = 0; i < rich.segments.size(); i++) {
      const bib::Segment& seg = rich.segments[i];
      if (seg.kind == bib::Segment::Kind::Math) {
        out.push_back(OutputNode{OutputMath{seg.text}});
        continue;
      }
      std::string text = std::move(parts[i]);
      if (strip_periods && seg.kind == bib::Segment::Kind::Text) std::erase(text, '.');
      OutputText t{std::move(text), {}};
      if (seg.marks & bib::Segment::Italic) t.formatting.font_style = FontStyle::Italic;
      if (seg.marks & bib::Segment::Bold) t.formatting.font_weight = FontWeight::Bold;
      if (seg.marks & bib::Segment::SmallCaps) t.formatting.font_variant = FontVariant::SmallCaps;
      if (seg.marks & bib::Segment::Sup) t.formatting.vertical_align = VerticalAlign::Sup;
      if (seg.marks & bib::Segment::Sub) t.formatting.vertical_align = VerticalAlign::Sub;
      out.push_back(OutputNode{std::move(t)});
    }
    return out;
  }

  Rendered text(const Text& t) {
    // What a quoted element holds sits one level deeper in quotes.
    m_quote_depth += t.quotes ? 1 : 0;
    std::optional<Affixes> affixes;
    Rendered out = text_content(t, affixes);
    m_quote_depth -= t.quotes ? 1 : 0;
    out.nodes = wrap(std::move(out.nodes), t.formatting, affixes ? *affixes : t.affixes, t.display, t.quotes);
    return out;
  }

  // `affixes`: set where they differ from the element's (a DOI link takes the resolver out of the
  // prefix).
  Rendered text_content(const Text& t, std::optional<Affixes>& affixes) {
    Rendered out;
    OutputNodes nodes;
    switch (t.source) {
      case Text::Source::Value:
        nodes.push_back(
            text_node(finish_text(quoted(t.name), t.text_case, t.strip_periods)));
        break;
      case Text::Source::Term: {
        const Term* found = term(t.name, t.term_form);
        if (found)
          nodes.push_back(
              text_node(finish_text(t.plural ? found->multiple : found->single, t.text_case, t.strip_periods)));
        break;
      }
      case Text::Source::Macro: {
        Rendered inner = children(m_r.style->macros[t.macro].children, "");
        out.called = inner.called;
        out.found = inner.found;
        // A macro that calls variables and finds none prints nothing, as a group would: its terms
        // and text alone say nothing (", in ," for a missing container).
        if (inner.called && !inner.found) break;
        nodes = std::move(inner.nodes);
        break;
      }
      case Text::Source::Variable: {
        // A year suffix is there only where disambiguation put one; its absence empties no group
        // ("n.d." with a suffix after it stays when there is none).
        out.called = t.name != "year-suffix" || (m_r.disambiguation && !m_r.disambiguation->year_suffix.empty());
        if (m_suppressed.count(t.name)) break;
        if (t.name == "locator") {
          if (m_r.locator_text) {
            out.found = true;
            nodes.push_back(text_node(finish_text(quoted(locator_value()), t.text_case, t.strip_periods)));
          } else if (m_r.locator_citation) {
            out.found = true;
            nodes.push_back(OutputNode{OutputPlaceholder{*m_r.locator_citation, {}}});
          }
          break;
        }
        std::optional<std::string> value = variable_text(t.name, t.short_form);
        if (!value) break;
        out.found = true;
        if (m_used) m_used->push_back(t.name);
        if (t.name != "URL" && t.name != "DOI") {
          if (const bib::RichText* rich = rich_of(t.name, t.short_form)) {
            nodes = rich_nodes(*rich, t.text_case, t.strip_periods);
            break;
          }
        }
        if (t.name != "URL" && t.name != "DOI") *value = quoted(std::move(*value));
        std::string s = finish_text(std::move(*value), t.text_case, t.strip_periods);
        if (t.name == "URL") {
          nodes.push_back(OutputNode{OutputLink{OutputText{s, {}}, s}});
        } else if (t.name == "DOI") {
          // A style that writes the resolver itself («https://doi.org/» as prefix) links it too.
          for (std::string_view resolver : {"https://doi.org/", "http://dx.doi.org/", "https://dx.doi.org/"}) {
            if (!ends_with(t.affixes.prefix, resolver)) continue;
            affixes = t.affixes;
            affixes->prefix.resize(t.affixes.prefix.size() - resolver.size());
            out.nodes.push_back(
                OutputNode{OutputLink{OutputText{std::string(resolver) + s, {}}, std::string(resolver) + s}});
            return out;
          }
          nodes.push_back(OutputNode{OutputLink{OutputText{s, {}}, "https://doi.org/" + s}});
        } else {
          nodes.push_back(text_node(std::move(s)));
        }
        break;
      }
    }
    out.nodes = std::move(nodes);
    return out;
  }

  // A number with a locator label in it ("7, p. 3-8"): the leading number takes the form, the
  // label's numbers stay as written with ranges dashed, and the label counts them. Anything else
  // in the text leaves it as written.
  std::optional<std::string> labelled_number(std::string_view s, const Number& n) {
    std::string out;
    bool labelled = false;
    size_t i = 0;
    while (i < s.size()) {
      char c = s[i];
      if (c >= '0' && c <= '9') {
        size_t end = s.find_first_not_of("0123456789", i);
        if (end == std::string_view::npos) end = s.size();
        std::string digits(s.substr(i, end - i));
        if (!labelled && digits.size() < 18) {
          int64_t v = std::stoll(digits);
          std::optional<Gender> gender = noun_gender(*m_r.locales, n.variable);
          if (n.form == NumberForm::Ordinal) digits = ordinal(*m_r.locales, v, gender);
          if (n.form == NumberForm::LongOrdinal) digits = long_ordinal(*m_r.locales, v, gender);
          if (n.form == NumberForm::Roman) digits = roman(v);
        }
        out += digits;
        i = end;
      } else if (c == '-' && labelled) {
        out += "\u2013";
        i++;
      } else if (c == ',' || c == ' ' || c == '&' || c == '-') {
        out += c;
        i++;
      } else {
        size_t end = s.find(' ', i);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view word = s.substr(i, end - i);
        const Term* found = nullptr;
        for (std::string_view name : kLocatorTerms) {
          const Term* t = term(name, TermForm::Short);
          if (t && t->form == TermForm::Short && (t->single == word || t->multiple == word)) found = t;
          if (found) break;
        }
        if (!found) return std::nullopt;
        size_t next = s.find(',', end);
        std::string_view numbers = s.substr(end, next == std::string_view::npos ? s.npos : next - end);
        bool plural = numbers.find_first_of("-&") != std::string_view::npos;
        out += plural ? found->multiple : found->single;
        labelled = true;
        i = end;
      }
    }
    if (!labelled) return std::nullopt;
    return out;
  }

  Rendered number(const Number& n) {
    Rendered out{{}, true, false};
    std::optional<std::string> value = variable_text(n.variable, false);
    if (!value) return out;
    out.found = true;
    std::string s = *value;
    bool plain = !s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() < 18;
    if (!plain && n.form != NumberForm::Numeric) {
      if (std::optional<std::string> labelled = labelled_number(s, n)) s = std::move(*labelled);
    }
    if (plain && n.form != NumberForm::Numeric) {
      int64_t v = std::stoll(s);
      std::optional<Gender> gender = noun_gender(*m_r.locales, n.variable);
      if (n.form == NumberForm::Ordinal) s = ordinal(*m_r.locales, v, gender);
      if (n.form == NumberForm::LongOrdinal) s = long_ordinal(*m_r.locales, v, gender);
      if (n.form == NumberForm::Roman) s = roman(v);
    }
    OutputNodes nodes;
    nodes.push_back(text_node(apply_text_case(s, n.text_case, m_english, {}, m_language)));
    out.nodes = wrap(std::move(nodes), n.formatting, n.affixes, n.display);
    return out;
  }

  Rendered label(const Label& l) {
    Rendered out;
    // The words of an opaque locator come with its supplement.
    if (l.variable == "locator" && !m_r.locator_text) return out;
    if (l.variable == "locator" && names_own_label(*m_r.locator_text)) return out;
    std::optional<std::string> value =
        l.variable == "locator" ? std::optional<std::string>(locator_value(true)) : variable_text(l.variable, false);
    if (!value) return out;
    bool plural = false;
    switch (l.plural) {
      case Plural::Always:
        plural = true;
        break;
      case Plural::Never:
        plural = false;
        break;
      case Plural::Contextual:
        if (l.variable == "number-of-pages" || l.variable == "number-of-volumes") {
          plural = value->find_first_not_of("0123456789") == std::string::npos && *value != "1" && !value->empty();
        } else {
          plural = value->find_first_of("-,&\u2013") != std::string::npos;
        }
        break;
    }
    const Term* found = term(l.variable == "locator" ? m_r.locator_label : std::string_view(l.variable), l.form);
    // Locator labels of two words name their term with a hyphen in newer locales ("sub verbo").
    if (!found && l.variable == "locator" && m_r.locator_label.find(' ') != std::string_view::npos) {
      std::string hyphened(m_r.locator_label);
      std::replace(hyphened.begin(), hyphened.end(), ' ', '-');
      found = term(hyphened, l.form);
    }
    if (!found) return out;
    OutputNodes nodes;
    nodes.push_back(text_node(finish_text(plural ? found->multiple : found->single, l.text_case, l.strip_periods)));
    out.nodes = wrap(std::move(nodes), l.formatting, l.affixes, Display::None);
    return out;
  }

  // One part of one date, or nothing when the date lacks it.
  std::string date_part(const DatePart& part, const DateValueParts& d) {
    std::string out;
    switch (part.name) {
      case DatePartName::Year: {
        if (d.year == 0) return {};
        int year = d.year < 0 ? -d.year : d.year;
        out = part.form == DatePartForm::Short ? std::to_string(year % 100) : std::to_string(year);
        if (part.form == DatePartForm::Short && year % 100 < 10) out = "0" + out;

        // Years before the common era take "BC"; short years of it "AD".
        if (d.year < 0) {
          if (const Term* t = term("bc", TermForm::Long)) out += t->single;
        } else if (year < 1000) {
          if (const Term* t = term("ad", TermForm::Long)) out += t->single;
        }
        break;
      }
      case DatePartName::Month: {
        DatePartForm form = part.form.value_or(DatePartForm::Long);
        if (d.month < 1 || d.month > 12) {
          if (d.season < 1 || d.season > 4) return {};
          const Term* t = term("season-0" + std::to_string(d.season), TermForm::Long);
          out = t ? t->single : std::string();
          break;
        }
        if (form == DatePartForm::Numeric) {
          out = std::to_string(d.month);
        } else if (form == DatePartForm::NumericLeadingZeros) {
          out = (d.month < 10 ? "0" : "") + std::to_string(d.month);
        } else {
          std::string name = (d.month < 10 ? "month-0" : "month-") + std::to_string(d.month);
          const Term* t = term(name, form == DatePartForm::Short ? TermForm::Short : TermForm::Long);
          out = t ? t->single : std::to_string(d.month);
        }
        if (part.strip_periods) std::erase(out, '.');
        break;
      }
      case DatePartName::Day: {
        if (d.day == 0) return {};
        DatePartForm form = part.form.value_or(DatePartForm::Numeric);
        if (form == DatePartForm::NumericLeadingZeros) {
          out = (d.day < 10 ? "0" : "") + std::to_string(d.day);
        } else if (form == DatePartForm::Ordinal && (d.day == 1 || !m_r.locales->limit_day_ordinals_to_day_1())) {
          std::string month = d.month >= 1 && d.month <= 12
                                  ? (d.month < 10 ? "month-0" : "month-") + std::to_string(d.month)
                                  : std::string();
          out = ordinal(*m_r.locales, d.day, month.empty() ? std::nullopt : noun_gender(*m_r.locales, month));
        } else {
          out = std::to_string(d.day);
        }
        break;
      }
    }
    return apply_text_case(out, part.text_case, m_english, {}, m_language);
  }

  void push_part(OutputNodes& nodes, const DatePart& part, const DateValueParts& d, bool prefix, bool suffix) {
    std::string text = date_part(part, d);
    if (text.empty()) return;
    // A style that does not write the suffix itself gets it after the first year.
    if (part.name == DatePartName::Year && !m_r.explicit_year_suffix && !m_year_suffix_done && m_r.disambiguation &&
        !m_r.disambiguation->year_suffix.empty()) {
      text += m_r.disambiguation->year_suffix;
      m_year_suffix_done = true;
    }
    if (prefix && !part.affixes.prefix.empty()) nodes.push_back(text_node(part.affixes.prefix));
    OutputNodes one;
    one.push_back(text_node(std::move(text)));
    format_tree(one, part.formatting);
    nodes.push_back(std::move(one[0]));
    if (suffix && !part.affixes.suffix.empty()) nodes.push_back(text_node(part.affixes.suffix));
  }

  // The parts a date renders: the locale's format with the element's parts as overrides when
  // localized, else the element's own.
  std::vector<DatePart> date_parts(const Date& d) {
    if (!d.localized_text) return d.parts;
    const DateFormat* format = m_r.locales->date_format(*d.localized_text);
    if (!format) return d.parts;
    std::vector<DatePart> out;
    for (const DatePart& p : format->parts) {
      if (d.date_parts == DateParts::Year && p.name != DatePartName::Year) continue;
      if (d.date_parts == DateParts::YearMonth && p.name == DatePartName::Day) continue;
      DatePart merged = p;
      for (const DatePart& o : d.parts) {
        if (o.name != p.name) continue;
        if (o.form) merged.form = o.form;
        if (o.range_delimiter) merged.range_delimiter = o.range_delimiter;
        if (o.text_case != TextCase::None) merged.text_case = o.text_case;
        if (o.strip_periods) merged.strip_periods = true;
        apply_formatting(merged.formatting, o.formatting);
      }
      out.push_back(std::move(merged));
    }
    return out;
  }

  static void apply_formatting(Formatting& into, const Formatting& f) {
    if (f.font_style) into.font_style = f.font_style;
    if (f.font_variant) into.font_variant = f.font_variant;
    if (f.font_weight) into.font_weight = f.font_weight;
    if (f.text_decoration) into.text_decoration = f.text_decoration;
    if (f.vertical_align) into.vertical_align = f.vertical_align;
  }

  static int part_value(DatePartName name, const DateValueParts& d) {
    switch (name) {
      case DatePartName::Year:
        return d.year;
      case DatePartName::Month:
        return d.month * 10 + d.season;
      case DatePartName::Day:
        return d.day;
    }
    return 0;
  }

  Rendered date(const Date& d) {
    Rendered out{{}, true, false};
    auto found = m_r.item->dates.find(d.variable);
    if (found == m_r.item->dates.end()) return out;
    if (m_r.comparing && d.variable == "accessed") return out;
    out.found = true;
    if (m_used) m_used->push_back(d.variable);
    const DateValue& value = found->second;
    OutputNodes nodes;
    if (value.circa) {
      if (const Term* t = term("circa", TermForm::Short)) nodes.push_back(text_node(t->single + " "));
    }
    if (!value.literal.empty()) {
      nodes.push_back(text_node(value.literal));
    } else {
      std::vector<DatePart> parts = date_parts(d);
      const DateFormat* format = d.localized_text ? m_r.locales->date_format(*d.localized_text) : nullptr;
      std::string delimiter = format ? format->delimiter : d.delimiter.value_or("");
      // In a range, the parts from the largest one that differs on are written twice, joined by
      // that part's range delimiter; the others once.
      std::optional<DatePartName> differs;
      if (value.end) {
        for (DatePartName n : {DatePartName::Year, DatePartName::Month, DatePartName::Day}) {
          if (part_value(n, value.start) != part_value(n, *value.end)) {
            differs = n;
            break;
          }
        }
      }
      auto varies = [&](DatePartName n) { return differs && static_cast<int>(n) <= static_cast<int>(*differs); };
      size_t first = parts.size(), last = 0;
      for (size_t i = 0; i < parts.size(); i++) {
        // A part neither end has (the day of a season range) takes no part in the range.
        if (varies(parts[i].name) &&
            (!date_part(parts[i], value.start).empty() || !date_part(parts[i], *value.end).empty())) {
          first = std::min(first, i);
          last = i;
        }
      }
      std::string range_delimiter = "\u2013";
      for (const DatePart& p : parts) {
        if (differs && p.name == *differs && p.range_delimiter) range_delimiter = *p.range_delimiter;
      }
      bool any = false;
      auto joined = [&](const DatePart& p, const DateValueParts& v, bool prefix, bool suffix) {
        if (date_part(p, v).empty()) return;
        if (any && !delimiter.empty()) nodes.push_back(text_node(delimiter));
        push_part(nodes, p, v, prefix, suffix);
        any = true;
      };
      for (size_t i = 0; i < parts.size(); i++) {
        if (first < parts.size() && i == first) {
          for (size_t k = first; k <= last; k++) joined(parts[k], value.start, true, k != last);
          nodes.push_back(text_node(range_delimiter));
          any = false;
          for (size_t k = first; k <= last; k++) joined(parts[k], *value.end, k != first, true);
          i = last;
          continue;
        }
        joined(parts[i], value.start, true, true);
      }
    }
    for (OutputNode& n : nodes) {
      if (auto* t = std::get_if<OutputText>(&n.node))
        t->text = apply_text_case(t->text, d.text_case, m_english, {}, m_language);
    }
    // A date without the parts asked for is as good as none to the group around it.
    out.found = has_text(nodes);
    out.nodes = wrap(std::move(nodes), d.formatting, d.affixes, d.display);
    return out;
  }

  // The innermost setting of each name option: the <name>, the citation or bibliography, the style.
  NameOptions resolve(const NameOptions* inner) const {
    NameOptions out = m_r.style->names;
    auto over = [](NameOptions& o, const NameOptions& n) {
      if (n.and_) o.and_ = n.and_;
      if (n.delimiter) o.delimiter = n.delimiter;
      if (n.delimiter_precedes_et_al) o.delimiter_precedes_et_al = n.delimiter_precedes_et_al;
      if (n.delimiter_precedes_last) o.delimiter_precedes_last = n.delimiter_precedes_last;
      if (n.et_al_min) o.et_al_min = n.et_al_min;
      if (n.et_al_use_first) o.et_al_use_first = n.et_al_use_first;
      if (n.et_al_subsequent_min) o.et_al_subsequent_min = n.et_al_subsequent_min;
      if (n.et_al_subsequent_use_first) o.et_al_subsequent_use_first = n.et_al_subsequent_use_first;
      if (n.et_al_use_last) o.et_al_use_last = n.et_al_use_last;
      if (n.form) o.form = n.form;
      if (n.initialize) o.initialize = n.initialize;
      if (n.initialize_with) o.initialize_with = n.initialize_with;
      if (n.name_as_sort_order) o.name_as_sort_order = n.name_as_sort_order;
      if (n.sort_separator) o.sort_separator = n.sort_separator;
      if (n.names_delimiter) o.names_delimiter = n.names_delimiter;
    };
    if (m_r.names) over(out, *m_r.names);
    if (inner) over(out, *inner);
    if (m_r.sort_names) over(out, *m_r.sort_names);
    return out;
  }

  // "John Ronald Reuel" to "J. R. R." with initialize-with ". "; hyphenated names keep the hyphen
  // ("J.-P.") unless the style says otherwise.
  // Text wholly in the scripts from U+3000 on (CJK and Hangul), which write names without spaces.
  static bool ideographic(std::string_view s) {
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size(); i++) {
      auto c = static_cast<unsigned char>(s[i]);
      if ((c & 0xC0) == 0x80) continue;
      if (c < 0xE3 || c > 0xED) return false;
    }
    return true;
  }

  // Given names as initials. Words are split at spaces, full stops and hyphens: a single letter
  // or a word written with its full stop ("Ph.") is an initial already and takes `with`; other
  // words are initialized when `initialize` says so, except lower-case ones (particles).
  std::string initials(std::string_view given, std::string_view with, bool initialize) const {
    std::string out;
    auto trim = [&] {
      while (!out.empty() && out.back() == ' ') out.pop_back();
    };
    size_t i = 0;
    bool after_hyphen = false;
    while (i < given.size()) {
      if (given[i] == ' ' || given[i] == '.') {
        i++;
        after_hyphen = false;
        continue;
      }
      size_t start = i;
      while (i < given.size() && given[i] != ' ' && given[i] != '-' && given[i] != '.') i++;
      std::string_view word = given.substr(start, i - start);
      bool stop = i < given.size() && given[i] == '.';
      if (stop) i++;
      size_t len = 1;
      while (len < word.size() && (static_cast<unsigned char>(word[len]) & 0xC0) == 0x80) len++;
      bool lower = !after_hyphen && word[0] >= 'a' && word[0] <= 'z';
      bool hyphen = i < given.size() && given[i] == '-';
      if (lower && !stop && len < word.size()) {
        if (!out.empty() && out.back() != ' ' && out.back() != '-') out += ' ';
        out += word;
        out += hyphen ? "" : " ";
      } else if (len == word.size() || stop) {
        out += apply_text_case(std::string(word.substr(0, len)), TextCase::Uppercase, true);
        out += word.substr(len);
        out += with;
      } else if (initialize) {
        out += apply_text_case(std::string(word.substr(0, len)), TextCase::Uppercase, true);
        out += with;
      } else {
        if (!out.empty() && out.back() != ' ' && out.back() != '-') out += ' ';
        out += word;
        out += hyphen ? "" : " ";
      }
      if (hyphen) {
        trim();
        if (m_r.style->initialize_with_hyphen || !initialize) out += '-';
        i++;
      }
      after_hyphen = hyphen;
    }
    trim();
    return out;
  }

  // `level` comes from disambiguation: 1 adds initials to a short name, 2 writes the whole given name.
  OutputNodes one_name(const NameValue& typed, const Name* name, const NameOptions& o, bool inverted,
                       uint8_t level = 0) {
    NameValue curly;
    auto has_apostrophe = [](const std::string& part) {
      return std::find(part.begin(), part.end(), '\'') != part.end();
    };
    bool straight = has_apostrophe(typed.family) || has_apostrophe(typed.given) ||
                    has_apostrophe(typed.non_dropping_particle) || has_apostrophe(typed.dropping_particle) ||
                    has_apostrophe(typed.suffix) || has_apostrophe(typed.literal);
    if (straight) {
      curly = typed;
      for (std::string* part : {&curly.family, &curly.given, &curly.non_dropping_particle, &curly.dropping_particle,
                                &curly.suffix, &curly.literal})
        *part = typographic_apostrophes(*part);
    }
    const NameValue& n = straight ? curly : typed;
    OutputNodes out;
    std::string given = n.given;
    bool initialize = o.initialize_with && o.initialize.value_or(true);
    if (level >= 2 || (level == 1 && !o.initialize_with)) initialize = false;
    if (level == 1 && o.initialize_with) initialize = true;
    // Without initializing, initialize-with still sets the initials the name already has.
    if (o.initialize_with && level < 2) given = initials(given, *o.initialize_with, initialize);
    auto family_nodes = [&](std::string text) {
      OutputNodes f;
      if (text.empty()) return f;
      if (name && name->family) {
        text = apply_text_case(text, name->family->text_case, m_english, {}, m_language);
        f.push_back(text_node(text));
        format_tree(f, name->family->formatting);
        if (!name->family->affixes.prefix.empty()) f.insert(f.begin(), text_node(name->family->affixes.prefix));
        if (!name->family->affixes.suffix.empty()) f.push_back(text_node(name->family->affixes.suffix));
      } else {
        f.push_back(text_node(text));
      }
      return f;
    };
    // A name kept whole (an institution) takes the family part's case and formatting.
    if (!n.literal.empty() || (n.given.empty() && n.non_dropping_particle.empty() && n.dropping_particle.empty()))
      return family_nodes(n.literal.empty() ? n.family : n.literal);
    // `particle`: a demoted non-dropping particle, which keeps the family part's case and
    // formatting inside the given part's affixes.
    auto given_nodes = [&](std::string text, std::string_view particle = {}) {
      OutputNodes g;
      if (text.empty()) return g;
      if (name && name->given) {
        text = apply_text_case(text, name->given->text_case, m_english, {}, m_language);
        g.push_back(text_node(text));
        format_tree(g, name->given->formatting);
        if (!particle.empty()) {
          OutputNodes p;
          p.push_back(text_node(name->family
                                    ? apply_text_case(particle, name->family->text_case, m_english, {}, m_language)
                                    : std::string(particle)));
          if (name->family) format_tree(p, name->family->formatting);
          g.push_back(text_node(" "));
          g.push_back(std::move(p[0]));
        }
        if (!name->given->affixes.prefix.empty()) g.insert(g.begin(), text_node(name->given->affixes.prefix));
        if (!name->given->affixes.suffix.empty()) g.push_back(text_node(name->given->affixes.suffix));
      } else {
        g.push_back(text_node(text));
      }
      return g;
    };
    auto join = [](std::initializer_list<std::string_view> parts) {
      std::string s;
      for (std::string_view p : parts) {
        if (p.empty()) continue;
        // A particle that ends in an apostrophe or a hyphen joins the name without a space; one
        // written with its space ("de’ Frinkle") brings it.
        if (!s.empty() && !ends_with(s, "\u2019") && s.back() != '-' && s.back() != ' ') s += ' ';
        s += p;
      }
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    };
    auto append = [](OutputNodes& into, OutputNodes more) {
      for (OutputNode& node : more) into.push_back(std::move(node));
    };
    // Names in Chinese, Japanese or Korean script: family name first, with no space.
    if (ideographic(n.family) && ideographic(n.given)) {
      if (o.form == NameForm::Short && level == 0) return family_nodes(n.family);
      append(out, family_nodes(n.family));
      append(out, given_nodes(given));
      return out;
    }
    bool short_form = o.form == NameForm::Short && level == 0;
    if (short_form) {
      append(out, family_nodes(join({n.non_dropping_particle, n.family})));
      return out;
    }
    if (!inverted) {
      // A particle that joins the family name ("d’Aubignac") is written with it, inside its affixes.
      if (n.non_dropping_particle.empty() &&
          (ends_with(n.dropping_particle, "\u2019") || ends_with(n.dropping_particle, "-"))) {
        append(out, given_nodes(given));
        if (!out.empty()) out.push_back(text_node(" "));
        append(out, family_nodes(join({n.dropping_particle, n.family})));
        if (!n.suffix.empty()) out.push_back(text_node((n.comma_suffix ? ", " : " ") + n.suffix));
        return out;
      }
      append(out, given_nodes(join({given, n.dropping_particle})));
      bool joined = false;
      // A given name-part whose suffix ends in a space (a no-break one, say) brings its own.
      if (name && name->given && n.dropping_particle.empty()) {
        const std::string& after = name->given->affixes.suffix;
        joined = joined || ends_with(after, " ") || ends_with(after, "\u00a0");
      }
      if (!out.empty() && !joined) out.push_back(text_node(" "));
      append(out, family_nodes(join({n.non_dropping_particle, n.family})));
      if (!n.suffix.empty()) out.push_back(text_node((n.comma_suffix ? ", " : " ") + n.suffix));
      return out;
    }
    std::string separator = o.sort_separator.value_or(", ");
    DemoteParticle mode = m_r.style->demote_non_dropping_particle;
    bool demote = mode == DemoteParticle::DisplayAndSort || (m_r.sorting && mode == DemoteParticle::SortOnly);
    append(out, family_nodes(demote ? n.family : join({n.non_dropping_particle, n.family})));
    std::string rest = join({given, n.dropping_particle});
    // A demoted particle with formatting of its own comes apart from the given name.
    bool apart = demote && !n.non_dropping_particle.empty() && !rest.empty() && name && name->given && name->family &&
                 name->family->formatting != Formatting{};
    if (demote && !apart) rest = join({rest, n.non_dropping_particle});
    if (!rest.empty()) {
      out.push_back(text_node(separator));
      append(out, given_nodes(rest, apart ? std::string_view(n.non_dropping_particle) : std::string_view()));
    }
    if (!n.suffix.empty()) out.push_back(text_node(separator + n.suffix));
    return out;
  }

  // `spans` gets each shown name's nodes as [begin, end) indices into the result; `first` is the
  // element's first list, which disambiguation's given names apply to.
  OutputNodes name_list(const std::vector<NameValue>& list, const Names& ns, const NameOptions& o, size_t& count,
                        bool and_others, bool first, std::vector<std::pair<size_t, size_t>>* spans) {
    OutputNodes out;
    size_t shown = list.size();
    bool et_al = and_others;
    std::optional<uint32_t> min = o.et_al_min, use_first = o.et_al_use_first;
    if (m_r.position && *m_r.position != Position::First) {
      if (o.et_al_subsequent_min) min = o.et_al_subsequent_min;
      if (o.et_al_subsequent_use_first) use_first = o.et_al_subsequent_use_first;
    }
    if (min && use_first && list.size() >= *min && *use_first < list.size()) {
      shown = std::max<size_t>(*use_first, 1);
      et_al = true;
    }
    // Disambiguation may show more names than et-al-use-first.
    if (et_al && m_r.disambiguation && m_r.disambiguation->min_names > shown) {
      shown = std::min<size_t>(m_r.disambiguation->min_names, list.size());
      et_al = and_others || shown < list.size();
    }
    const std::vector<uint8_t>* levels = first && m_r.disambiguation ? &m_r.disambiguation->given : nullptr;
    auto level = [&](size_t i) -> uint8_t { return levels && i < levels->size() ? (*levels)[i] : 0; };
    count += shown;
    std::string delimiter = o.delimiter.value_or(", ");
    std::string and_word;
    // A sort key compares the names, not the word between the last two.
    if (o.and_ == NameAnd::Symbol && !m_r.sorting) {
      and_word = "&";
    } else if (o.and_ == NameAnd::Text && !m_r.sorting) {
      const Term* t = term("and", TermForm::Long);
      and_word = t ? t->single : "and";
    }
    // A name kept whole (an institution) is never inverted.
    auto inverted = [&](size_t i) {
      if (i < list.size() && !list[i].literal.empty()) return false;
      return m_r.sorting || o.name_as_sort_order == NameAsSortOrder::All ||
             (o.name_as_sort_order == NameAsSortOrder::First && i == 0);
    };
    // Contextual: a delimiter before the last name from three names on, before "et al." from two.
    auto precedes = [&](std::optional<DelimiterBehavior> b, bool contextual, bool last_inverted) {
      switch (b.value_or(DelimiterBehavior::Contextual)) {
        case DelimiterBehavior::Always:
          return true;
        case DelimiterBehavior::Never:
          return false;
        case DelimiterBehavior::AfterInvertedName:
          return last_inverted;
        case DelimiterBehavior::Contextual:
          return contextual;
      }
      return false;
    };
    for (size_t i = 0; i < shown; i++) {
      if (i > 0) {
        bool last = i + 1 == shown && !et_al;
        if (last && !and_word.empty()) {
          if (precedes(o.delimiter_precedes_last, shown >= 3, inverted(i - 1))) {
            out.push_back(text_node(delimiter));
          } else {
            out.push_back(text_node(" "));
          }
          out.push_back(text_node(and_word + " "));
        } else {
          out.push_back(text_node(delimiter));
        }
      }
      const Name* name = ns.name ? &*ns.name : nullptr;
      size_t begin = out.size();
      for (OutputNode& node : one_name(list[i], name, o, inverted(i), level(i))) out.push_back(std::move(node));
      if (spans) spans->push_back({begin, out.size()});
    }
    if (et_al) {
      if (o.et_al_use_last.value_or(false) && list.size() > shown + 1 && !and_others) {
        out.push_back(text_node(delimiter + "\u2026 "));
        const Name* name = ns.name ? &*ns.name : nullptr;
        for (OutputNode& node : one_name(list.back(), name, o, inverted(list.size() - 1)))
          out.push_back(std::move(node));
      } else {
        std::string term_name = ns.et_al ? ns.et_al->term : "et-al";
        const Term* t = term(term_name, TermForm::Long);
        if (t && !t->single.empty()) {
          out.push_back(
              text_node(precedes(o.delimiter_precedes_et_al, shown >= 2, inverted(shown - 1)) ? delimiter : " "));
          OutputNodes e;
          e.push_back(text_node(t->single));
          if (ns.et_al) format_tree(e, ns.et_al->formatting);
          out.push_back(std::move(e[0]));
        }
      }
    }
    return out;
  }

  Rendered names(const Names& ns) {
    // The first names element that renders is the item's author: captured, substituted in a
    // bibliography, or left out of a citation whose author is given elsewhere.
    bool outer = m_r.author && !m_r.author->found && !m_author_busy;
    if (outer) m_author_busy = true;
    std::vector<std::pair<size_t, size_t>> spans;
    Rendered out = names_body(ns, outer ? &spans : nullptr);
    if (!outer) return out;
    m_author_busy = false;
    if (!has_text(out.nodes)) {
      out.nodes.clear();
      return out;
    }
    AuthorCapture& a = *m_r.author;
    a.found = true;
    a.text = plain_text(out.nodes);
    for (const auto& [begin, end] : spans) {
      OutputNodes one(out.nodes.begin() + static_cast<std::ptrdiff_t>(begin),
                      out.nodes.begin() + static_cast<std::ptrdiff_t>(end));
      a.names.push_back(plain_text(one));
    }
    if (!m_labels_apart) {
      a.names_text = a.text;
    } else {
      for (const OutputNode& n : out.nodes) {
        if (!is_label(n)) a.names_text += plain_text_of(n);
      }
    }
    if (a.substitute && a.previous && a.previous->found) substitute_author(out.nodes, spans, a);
    if (m_labels_apart) unwrap_labels(out.nodes);
    m_labels_apart = false;
    out.nodes = wrap(std::move(out.nodes), ns.formatting, ns.affixes, ns.display);
    a.nodes = out.nodes;
    if (m_r.author_part == AuthorPart::SuppressAuthor) out.nodes.clear();
    return out;
  }

  // subsequent-author-substitute: the author's names, or all of them, give way to the substitute
  // when they repeat the previous reference's.
  static void substitute_author(OutputNodes& nodes, const std::vector<std::pair<size_t, size_t>>& spans,
                                const AuthorCapture& a) {
    const AuthorCapture& prev = *a.previous;
    const std::string& with = *a.substitute;
    // A substitute for the names (a title, say) compares as a whole.
    bool by_name = !spans.empty() && a.rule != SubsequentAuthorRule::CompleteAll;
    // The names' labels stay: "Doe, John" and "Doe, John ed." are the same names.
    if (!by_name) {
      if (a.names_text != prev.names_text) return;
      OutputNodes kept;
      bool placed = with.empty();
      for (OutputNode& n : nodes) {
        if (is_label(n)) {
          kept.push_back(std::move(n));
        } else if (!placed) {
          kept.push_back(text_node(with));
          placed = true;
        }
      }
      nodes = std::move(kept);
      return;
    }
    size_t replace = 0;
    bool all = a.names == prev.names && a.names_text == prev.names_text;
    switch (a.rule) {
      case SubsequentAuthorRule::CompleteAll:
        break;
      case SubsequentAuthorRule::CompleteEach:
        replace = all ? spans.size() : 0;
        break;
      case SubsequentAuthorRule::PartialEach:
        while (replace < spans.size() && replace < prev.names.size() && a.names[replace] == prev.names[replace])
          replace++;
        break;
      case SubsequentAuthorRule::PartialFirst:
        replace = !prev.names.empty() && a.names[0] == prev.names[0] ? 1 : 0;
        break;
    }
    // Back to front, so the earlier spans keep their indices.
    for (size_t k = replace; k-- > 0;) {
      auto begin = nodes.begin() + static_cast<std::ptrdiff_t>(spans[k].first);
      auto end = nodes.begin() + static_cast<std::ptrdiff_t>(spans[k].second);
      nodes.insert(nodes.erase(begin, end), text_node(with));
    }
  }

  // A label set apart while the author is captured: the only element with neither display nor marker.
  static bool is_label(const OutputNode& n) {
    const auto* e = std::get_if<OutputElement>(&n.node);
    return e && e->display == Display::None && !e->marker;
  }

  static std::string plain_text_of(const OutputNode& n) {
    if (const auto* t = std::get_if<OutputText>(&n.node)) return t->text;
    if (const auto* e = std::get_if<OutputElement>(&n.node)) return plain_text(e->children);
    if (const auto* l = std::get_if<OutputLink>(&n.node)) return l->text.text;
    return {};
  }

  static void unwrap_labels(OutputNodes& nodes) {
    OutputNodes flat;
    for (OutputNode& n : nodes) {
      auto* e = std::get_if<OutputElement>(&n.node);
      if (e) unwrap_labels(e->children);
      if (!is_label(n)) {
        flat.push_back(std::move(n));
        continue;
      }
      for (OutputNode& c : e->children) flat.push_back(std::move(c));
    }
    nodes = std::move(flat);
  }

  Rendered names_body(const Names& given, std::vector<std::pair<size_t, size_t>>* spans) {
    Names inherited;
    bool bare = !given.name && !given.et_al && !given.label;
    if (bare && m_substituting) {
      inherited = given;
      inherited.name = m_substituting->name;
      inherited.et_al = m_substituting->et_al;
      inherited.label = m_substituting->label;
      inherited.label_before_name = m_substituting->label_before_name;
    }
    const Names& ns = bare && m_substituting ? inherited : given;
    // The names below render for themselves, not as a substitute.
    const Names* outer_names = m_substituting;
    m_substituting = nullptr;
    Rendered out = names_inner(ns, spans);
    m_substituting = outer_names;
    return out;
  }

  Rendered names_inner(const Names& ns, std::vector<std::pair<size_t, size_t>>* spans) {
    Rendered out{{}, true, false};
    NameOptions o = resolve(ns.name ? &ns.name->options : nullptr);
    std::vector<std::pair<std::string, const std::vector<NameValue>*>> lists;
    for (const std::string& v : ns.variables) {
      if (m_suppressed.count(v)) continue;
      auto found = m_r.item->names.find(v);
      if (found == m_r.item->names.end() || found->second.empty()) continue;
      lists.push_back({v, &found->second});
    }
    // An editor who is also the translator is named once, as "editortranslator".
    // A locale that leaves the combined label empty keeps the two apart.
    auto merges = [&] {
      const Term* combined = ns.label ? term("editortranslator", ns.label->form) : nullptr;
      return !ns.label || (combined && !combined->single.empty());
    };
    if (lists.size() == 2 && lists[0].first == "editor" && lists[1].first == "translator" && merges()) {
      const auto& a = *lists[0].second;
      const auto& b = *lists[1].second;
      bool same = a.size() == b.size();
      for (size_t i = 0; same && i < a.size(); i++) {
        same = a[i].family == b[i].family && a[i].given == b[i].given && a[i].literal == b[i].literal;
      }
      if (same) {
        lists.pop_back();
        lists[0].first = "editortranslator";
      }
    }
    if (lists.empty()) {
      if (!ns.substitute) return out;
      for (const Element& e : *ns.substitute) {
        // A bare <names> in a substitute, also inside a choose, takes the name, et-al and label
        // of the one it stands in for.
        const Names* outer_names = m_substituting;
        std::vector<std::string>* outer_used = m_used;
        std::vector<std::string> used;
        m_substituting = &ns;
        m_used = &used;
        Rendered sub = element(e);
        m_substituting = outer_names;
        m_used = outer_used;
        if (outer_used) outer_used->insert(outer_used->end(), used.begin(), used.end());
        if (!has_text(sub.nodes)) continue;
        // What stood in for the names is not rendered again in this item.
        for (const std::string& v : used) m_suppressed.insert(v);
        sub.called = true;
        if (!spans) sub.nodes = wrap(std::move(sub.nodes), ns.formatting, ns.affixes, ns.display);
        return sub;
      }
      return out;
    }
    out.found = true;
    // Names render again where a style asks twice; only what stood in as a substitute is left out later.
    for (const auto& [v, list] : lists) {
      if (!m_used) continue;
      m_used->push_back(v == "editortranslator" ? "editor" : v);
      if (v == "editortranslator") m_used->push_back("translator");
    }
    OutputNodes nodes;
    size_t count = 0;
    std::string between = ns.delimiter.value_or(o.names_delimiter.value_or(""));
    for (size_t k = 0; k < lists.size(); k++) {
      if (k > 0) nodes.push_back(text_node(between));
      const std::string& v = lists[k].first;
      bool and_others = std::find(m_r.item->and_others.begin(), m_r.item->and_others.end(),
                                  v == "editortranslator" ? "editor" : v) != m_r.item->and_others.end();
      std::vector<std::pair<size_t, size_t>> list_spans;
      OutputNodes one = name_list(*lists[k].second, ns, o, count, and_others, k == 0, &list_spans);
      // Only the first list's names count for substitution; their spans shift by what precedes.
      size_t shift = nodes.size();
      size_t offset = 0;
      // The name's affixes and formatting belong to the names; the label comes outside them.
      if (ns.name) {
        format_tree(one, ns.name->formatting);
        if (!ns.name->affixes.prefix.empty()) {
          offset++;
          one.insert(one.begin(), text_node(ns.name->affixes.prefix));
        }
        if (!ns.name->affixes.suffix.empty()) one.push_back(text_node(ns.name->affixes.suffix));
      }
      // A sort key compares the names alone.
      if (ns.label && !m_r.sorting) {
        const Term* t = term(lists[k].first, ns.label->form);
        if (t) {
          bool plural = ns.label->plural == Plural::Always ||
                        (ns.label->plural == Plural::Contextual && lists[k].second->size() > 1);
          OutputNodes label;
          label.push_back(
              text_node(finish_text(plural ? t->multiple : t->single, ns.label->text_case, ns.label->strip_periods)));
          label = wrap(std::move(label), ns.label->formatting, ns.label->affixes, Display::None);
          // The author's label is set apart until subsequent-author-substitute has compared.
          if (m_author_busy && !label.empty()) {
            OutputNode apart{OutputElement{std::move(label), Display::None, std::nullopt}};
            label.clear();
            label.push_back(std::move(apart));
            m_labels_apart = true;
          }
          if (ns.label_before_name) {
            offset += label.size();
            one.insert(one.begin(), label.begin(), label.end());
          } else {
            for (OutputNode& n : label) one.push_back(std::move(n));
          }
        }
      }
      if (k == 0 && spans) {
        for (const auto& [b, e] : list_spans) spans->push_back({shift + offset + b, shift + offset + e});
      }
      for (OutputNode& n : one) nodes.push_back(std::move(n));
    }
    if (o.form == NameForm::Count) {
      nodes.clear();
      nodes.push_back(text_node(std::to_string(count)));
      if (spans) spans->clear();
    }
    out.nodes = spans ? std::move(nodes) : wrap(std::move(nodes), ns.formatting, ns.affixes, ns.display);
    return out;
  }

  Rendered group(const Group& g) {
    Rendered inner = children(g.children, g.delimiter);
    Rendered out;
    // A group that called variables and found none vanishes with its affixes and terms.
    if (inner.called && !inner.found) return out;
    out.called = inner.called;
    out.found = inner.found;
    out.nodes = wrap(std::move(inner.nodes), g.formatting, g.affixes, g.display);
    return out;
  }

  bool condition(const Condition& c, Match match) {
    auto test = [&](const std::string& v) -> bool {
      switch (c.kind) {
        case Condition::Kind::Type:
          return m_r.item->type == v;
        case Condition::Kind::Variable:
          if (v == "locator") return m_r.locator_citation.has_value() || m_r.locator_text;
          return variable_text(v, false).has_value() || m_r.item->names.count(v) > 0 || m_r.item->dates.count(v) > 0;
        case Condition::Kind::IsNumeric: {
          std::optional<std::string> value =
              v == "locator" && m_r.locator_text ? std::optional<std::string>(*m_r.locator_text) : variable_text(v, false);
          return value && is_numeric(*value);
        }
        case Condition::Kind::IsUncertainDate: {
          auto found = m_r.item->dates.find(v);
          return found != m_r.item->dates.end() && found->second.circa;
        }
        case Condition::Kind::Position: {
          if (!m_r.position) return false;
          Position p = *m_r.position;
          if (v == "first") return p == Position::First;
          if (v == "subsequent") return p != Position::First;
          if (v == "ibid") return p == Position::Ibid || p == Position::IbidWithLocator;
          if (v == "ibid-with-locator") return p == Position::IbidWithLocator;
          if (v == "near-note") return m_r.near_note;
          return false;
        }
        case Condition::Kind::Disambiguate:
          return m_r.disambiguation && m_r.disambiguation->disambiguate;
        case Condition::Kind::Locator:
          return m_r.locator_text && m_r.locator_label == v;
      }
      return false;
    };
    size_t hits = 0;
    for (const std::string& v : c.values) hits += test(v) ? 1 : 0;
    switch (match) {
      case Match::All:
        return hits == c.values.size();
      case Match::Any:
        return hits > 0;
      case Match::None:
        return hits == 0;
    }
    return false;
  }

  Rendered choose(const Choose& ch) {
    for (const Branch& b : ch.branches) {
      bool taken = true;
      if (!b.conditions.empty()) {
        size_t hits = 0;
        for (const Condition& c : b.conditions) hits += condition(c, b.match) ? 1 : 0;
        switch (b.match) {
          case Match::All:
          case Match::None:
            taken = hits == b.conditions.size();
            break;
          case Match::Any:
            taken = hits > 0;
            break;
        }
      }
      if (taken) return children(b.children, "");
    }
    return {};
  }

  Rendered element(const Element& e) {
    // Macros may call each other twice over on every level, which doubles the work per level; past
    // the budget an item renders nothing more, so a hostile style costs bounded time.
    if (++m_steps > kElementBudget) return Rendered{};
    return std::visit(
        [&](const auto& node) -> Rendered {
          using T = std::decay_t<decltype(node)>;
          if constexpr (std::is_same_v<T, Text>) {
            return text(node);
          } else if constexpr (std::is_same_v<T, Number>) {
            return number(node);
          } else if constexpr (std::is_same_v<T, Label>) {
            return label(node);
          } else if constexpr (std::is_same_v<T, Group>) {
            return group(node);
          } else if constexpr (std::is_same_v<T, Choose>) {
            return choose(node);
          } else if constexpr (std::is_same_v<T, Date>) {
            return date(node);
          } else {
            return names(node);
          }
        },
        e.node);
  }

  const RenderRequest& m_r;
  bool m_english;
  std::string_view m_language;  // the item's, for case mapping
  // The first names element is being rendered (its output is the item's author).
  bool m_author_busy = false;
  bool m_year_suffix_done = false;
  // The author's names hold a label set apart (see `is_label`).
  bool m_labels_apart = false;
  // Inside a substitute: the names element it stands in for, and the variables it rendered.
  const Names* m_substituting = nullptr;
  std::vector<std::string>* m_used = nullptr;
  // Variables a substitution already rendered.
  std::set<std::string, std::less<>> m_suppressed;
  int m_quote_depth = 0;
  QuoteMarks m_quote_marks;
  bool m_outer_quotes = false, m_inner_quotes = false;
  size_t m_steps = 0;
};

void dump_into(std::string& out, const OutputNodes& nodes) {
  for (const OutputNode& n : nodes) {
    if (const auto* t = std::get_if<OutputText>(&n.node)) {
      bool styled = t->formatting != OutputFormatting{};
      if (styled) out += "<";
      if (t->formatting.font_style == FontStyle::Italic) out += "i:";
      if (t->formatting.font_weight == FontWeight::Bold) out += "b:";
      if (t->formatting.font_variant == FontVariant::SmallCaps) out += "sc:";
      if (t->formatting.vertical_align == VerticalAlign::Sup) out += "sup:";
      out += t->text;
      if (styled) out += ">";
    } else if (const auto* e = std::get_if<OutputElement>(&n.node)) {
      out += "[";
      if (e->display != Display::None) out += "display:";
      if (e->marker) out += e->marker->kind == Marker::Kind::CitedItem ? "item:" : "number:";
      dump_into(out, e->children);
      out += "]";
    } else if (const auto* m = std::get_if<OutputMath>(&n.node)) {
      out += "{math " + m->text + "}";
    } else if (const auto* l = std::get_if<OutputLink>(&n.node)) {
      out += "{" + l->text.text + " -> " + l->url + "}";
    } else if (const auto* p = std::get_if<OutputPlaceholder>(&n.node)) {
      out += "{supplement " + std::to_string(p->citation) + "}";
    }
  }
}

}  // namespace

OutputNodes render_layout(const RenderRequest& request, const Layout& layout) {
  Renderer renderer(request);
  Rendered body = renderer.children(layout.children, "");
  if (!has_text(body.nodes)) return {};
  format_tree(body.nodes, layout.formatting);
  if (!layout.affixes.prefix.empty()) body.nodes.insert(body.nodes.begin(), text_node(layout.affixes.prefix));
  if (!layout.affixes.suffix.empty()) body.nodes.push_back(text_node(layout.affixes.suffix));
  return std::move(body.nodes);
}

std::vector<OutputNodes> render_each(const RenderRequest& request, const Elements& elements) {
  Renderer renderer(request);
  std::vector<OutputNodes> out;
  out.reserve(elements.size());
  for (const Element& e : elements) {
    Rendered one = renderer.one(e);
    out.push_back(has_text(one.nodes) ? std::move(one.nodes) : OutputNodes{});
  }
  return out;
}

namespace {

// The text leaves in order; math and placeholders stand between them as null.
void text_leaves(OutputNodes& nodes, std::vector<std::string*>& out) {
  for (OutputNode& n : nodes) {
    if (auto* t = std::get_if<OutputText>(&n.node)) {
      out.push_back(&t->text);
    } else if (auto* e = std::get_if<OutputElement>(&n.node)) {
      text_leaves(e->children, out);
    } else if (auto* l = std::get_if<OutputLink>(&n.node)) {
      out.push_back(&l->text.text);
    } else {
      out.push_back(nullptr);
    }
  }
}

}  // namespace

namespace {

// Two marks that meet where one piece of output ends and the next begins: the one that stays, or
// 0 when both do (",." after an abbreviation's full stop, ".:" and the like).
char merged_mark(char before, char after) {
  switch (before) {
    case ':': case '.': case ';': case '!': case '?': case ',':
      break;
    default:
      return 0;
  }
  switch (after) {
    case ':':
      return before == ':' || before == ';' || before == '!' || before == '?' ? before : 0;
    case '.':
      return before == ',' ? 0 : before;
    case ';':
      return before == ';' ? ';' : 0;
    case '!':
      return before == ':' || before == ';' || before == '!' ? '!' : 0;
    case '?':
      return before == ':' || before == ';' || before == '?' ? '?' : 0;
    case ',':
      return before == ',' ? ',' : 0;
    default:
      return 0;
  }
}

}  // namespace

void tidy_punctuation(OutputNodes& nodes, bool punctuation_in_quote) {
  std::vector<std::string*> leaves;
  text_leaves(nodes, leaves);
  std::string* prev = nullptr;
  char before_prev = 0;  // the last byte of the text before `prev`
  for (std::string* t : leaves) {
    if (!t) {
      prev = nullptr;
      before_prev = 0;
      continue;
    }
    if (t->empty()) continue;
    if (prev) {
      char first = (*t)[0];
      char last = prev->back();
      char kept = merged_mark(last, first);
      if (kept == last) {
        t->erase(0, 1);
      } else if (kept == first) {
        prev->pop_back();
      } else if (first == ' ' && ends_with(*prev, " ")) {
        // A suffix's space and a delimiter's meet.
        t->erase(0, 1);
      } else if (punctuation_in_quote && (first == '.' || first == ',')) {
        for (std::string_view quote : {"\u201d", "\u2019", "\""}) {
          if (!ends_with(*prev, quote)) continue;
          // Inside, a full stop after the quote's own ? or ! goes.
          char inner = prev->size() > quote.size() ? (*prev)[prev->size() - quote.size() - 1] : before_prev;
          if (!(first == '.' && (inner == '?' || inner == '!' || inner == '.')))
            prev->insert(prev->size() - quote.size(), 1, first);
          t->erase(0, 1);
          break;
        }
      }
    }
    if (!t->empty()) {
      if (prev) before_prev = prev->back();
      prev = t;
    }
  }
}

void format_nodes(OutputNodes& nodes, const Formatting& formatting) { format_tree(nodes, formatting); }

void trim_end(OutputNodes& nodes) {
  while (!nodes.empty()) {
    OutputNode& last = nodes.back();
    if (auto* t = std::get_if<OutputText>(&last.node)) {
      while (!t->text.empty() && t->text.back() == ' ') t->text.pop_back();
      if (!t->text.empty()) return;
      nodes.pop_back();
      continue;
    }
    if (auto* e = std::get_if<OutputElement>(&last.node)) trim_end(e->children);
    return;
  }
}

std::string plain_text(const OutputNodes& nodes) {
  std::string out;
  for (const OutputNode& n : nodes) {
    if (const auto* t = std::get_if<OutputText>(&n.node)) out += t->text;
    if (const auto* e = std::get_if<OutputElement>(&n.node)) out += plain_text(e->children);
    if (const auto* l = std::get_if<OutputLink>(&n.node)) out += l->text.text;
  }
  return out;
}

std::string dump(const OutputNodes& nodes) {
  std::string out;
  dump_into(out, nodes);
  return out;
}

}  // namespace runel::csl
