/*
 * Parses CSL styles and locales from XML text into the typed structures the library works with.
 * The text is first read into a node tree, then a recursive reader walks that tree, checking
 * element order, attributes and values as it fills the result. The first error ends the reading
 * and carries a position in the text where one is known. Macro names are collected before any
 * macro body is read, because references are resolved to indexes on sight, and the calls noted on
 * the way are checked for cycles at the end.
 */
#include "runel/csl/read.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runel/formats/xml.h"

namespace runel::csl {

namespace {

using formats::kNoNode;
using formats::XmlDoc;
using formats::XmlNode;

// Elements are recognised by comparing their namespace with this string; nothing is fetched from
// it.
constexpr std::string_view kCslNs = "http://purl.org/net/xbiblio/csl";
// Deeper nesting is refused, so that reading, rendering and destroying a style never recurse
// without bound; real styles stay below 20 levels.
constexpr int kMaxDepth = 200;
// A style of ten megabytes has well under a million nodes.
constexpr size_t kNodeLimit = 4'000'000;

// A value or the first error. RUNEL_TRY hands an error straight to the caller, so a half-filled
// structure is never returned as a success.
template <class T>
using Read = Result<T, CslError>;

// Ties an attribute's spelling to its value. pick() searches such a table in order and lists its
// names in that order in the error message, so the order of rows is visible to users.
template <class E>
struct Choice {
  std::string_view name;
  E value;
};

constexpr Choice<FontStyle> kFontStyles[] = {
    {"normal", FontStyle::Normal}, {"italic", FontStyle::Italic}, {"oblique", FontStyle::Oblique}};
constexpr Choice<FontVariant> kFontVariants[] = {{"normal", FontVariant::Normal},
                                                 {"small-caps", FontVariant::SmallCaps}};
constexpr Choice<FontWeight> kFontWeights[] = {
    {"normal", FontWeight::Normal}, {"bold", FontWeight::Bold}, {"light", FontWeight::Light}};
constexpr Choice<TextDecoration> kDecorations[] = {{"none", TextDecoration::None},
                                                   {"underline", TextDecoration::Underline}};
constexpr Choice<VerticalAlign> kAligns[] = {
    {"baseline", VerticalAlign::Baseline}, {"sup", VerticalAlign::Sup}, {"sub", VerticalAlign::Sub}};
constexpr Choice<Display> kDisplays[] = {{"block", Display::Block},
                                         {"left-margin", Display::LeftMargin},
                                         {"right-inline", Display::RightInline},
                                         {"indent", Display::Indent}};
constexpr Choice<TextCase> kTextCases[] = {{"lowercase", TextCase::Lowercase},
                                           {"uppercase", TextCase::Uppercase},
                                           {"capitalize-first", TextCase::CapitalizeFirst},
                                           {"capitalize-all", TextCase::CapitalizeAll},
                                           {"sentence", TextCase::Sentence},
                                           {"title", TextCase::Title}};
constexpr Choice<TermForm> kTermForms[] = {{"long", TermForm::Long},
                                           {"short", TermForm::Short},
                                           {"verb", TermForm::Verb},
                                           {"verb-short", TermForm::VerbShort},
                                           {"symbol", TermForm::Symbol}};
constexpr Choice<Gender> kGenders[] = {{"masculine", Gender::Masculine}, {"feminine", Gender::Feminine}};
constexpr Choice<OrdinalMatch> kOrdinalMatches[] = {{"last-digit", OrdinalMatch::LastDigit},
                                                    {"last-two-digits", OrdinalMatch::LastTwoDigits},
                                                    {"whole-number", OrdinalMatch::WholeNumber}};
constexpr Choice<DatePartName> kDatePartNames[] = {
    {"day", DatePartName::Day}, {"month", DatePartName::Month}, {"year", DatePartName::Year}};
// Day, month and year each have a table of their own because they accept different forms:
// `ordinal` is valid for a day but refused for a month.
constexpr Choice<DatePartForm> kDayForms[] = {{"numeric", DatePartForm::Numeric},
                                              {"numeric-leading-zeros", DatePartForm::NumericLeadingZeros},
                                              {"ordinal", DatePartForm::Ordinal}};
constexpr Choice<DatePartForm> kMonthForms[] = {{"long", DatePartForm::Long},
                                                {"short", DatePartForm::Short},
                                                {"numeric", DatePartForm::Numeric},
                                                {"numeric-leading-zeros", DatePartForm::NumericLeadingZeros}};
constexpr Choice<DatePartForm> kYearForms[] = {{"long", DatePartForm::Long}, {"short", DatePartForm::Short}};
// True stands for the text form, so the picked value can be stored directly in a date's
// `localized_text` or a locale date's `text_form`.
constexpr Choice<bool> kDateForms[] = {{"text", true}, {"numeric", false}};
constexpr Choice<DateParts> kDatePartsAttr[] = {
    {"year-month-day", DateParts::YearMonthDay}, {"year-month", DateParts::YearMonth}, {"year", DateParts::Year}};
constexpr Choice<NumberForm> kNumberForms[] = {{"numeric", NumberForm::Numeric},
                                               {"ordinal", NumberForm::Ordinal},
                                               {"long-ordinal", NumberForm::LongOrdinal},
                                               {"roman", NumberForm::Roman}};
constexpr Choice<Plural> kPlurals[] = {
    {"contextual", Plural::Contextual}, {"always", Plural::Always}, {"never", Plural::Never}};
constexpr Choice<NameAnd> kAnds[] = {{"text", NameAnd::Text}, {"symbol", NameAnd::Symbol}};
constexpr Choice<DelimiterBehavior> kDelimiterBehaviors[] = {
    {"contextual", DelimiterBehavior::Contextual},
    {"after-inverted-name", DelimiterBehavior::AfterInvertedName},
    {"always", DelimiterBehavior::Always},
    {"never", DelimiterBehavior::Never}};
constexpr Choice<NameForm> kNameForms[] = {
    {"long", NameForm::Long}, {"short", NameForm::Short}, {"count", NameForm::Count}};
constexpr Choice<NameAsSortOrder> kSortOrders[] = {{"first", NameAsSortOrder::First}, {"all", NameAsSortOrder::All}};
// True selects the family part and false the given part; name() uses the value to choose which
// member to fill.
constexpr Choice<bool> kNamePartNames[] = {{"family", true}, {"given", false}};
// Spelling and value are the same here; the table exists to refuse other terms.
constexpr Choice<std::string_view> kEtAlTerms[] = {{"et-al", "et-al"}, {"and others", "and others"}};
constexpr Choice<Match> kMatches[] = {{"all", Match::All}, {"any", Match::Any}, {"none", Match::None}};
// True means ascending, as SortKey's `ascending` expects.
constexpr Choice<bool> kSortDirections[] = {{"ascending", true}, {"descending", false}};
constexpr Choice<Collapse> kCollapses[] = {{"citation-number", Collapse::CitationNumber},
                                           {"year", Collapse::Year},
                                           {"year-suffix", Collapse::YearSuffix},
                                           {"year-suffix-ranged", Collapse::YearSuffixRanged}};
constexpr Choice<GivennameRule> kGivennameRules[] = {
    {"all-names", GivennameRule::AllNames},
    {"all-names-with-initials", GivennameRule::AllNamesWithInitials},
    {"primary-name", GivennameRule::PrimaryName},
    {"primary-name-with-initials", GivennameRule::PrimaryNameWithInitials},
    {"by-cite", GivennameRule::ByCite}};
constexpr Choice<SecondFieldAlign> kFieldAligns[] = {{"flush", SecondFieldAlign::Flush},
                                                     {"margin", SecondFieldAlign::Margin}};
constexpr Choice<SubsequentAuthorRule> kSubstituteRules[] = {{"complete-all", SubsequentAuthorRule::CompleteAll},
                                                             {"complete-each", SubsequentAuthorRule::CompleteEach},
                                                             {"partial-each", SubsequentAuthorRule::PartialEach},
                                                             {"partial-first", SubsequentAuthorRule::PartialFirst}};
constexpr Choice<StyleClass> kClasses[] = {{"in-text", StyleClass::InText}, {"note", StyleClass::Note}};
constexpr Choice<DemoteParticle> kDemotes[] = {{"never", DemoteParticle::Never},
                                               {"sort-only", DemoteParticle::SortOnly},
                                               {"display-and-sort", DemoteParticle::DisplayAndSort}};
// "chicago" is the older name of chicago-15.
constexpr Choice<PageRangeFormat> kPageRanges[] = {
    {"chicago", PageRangeFormat::Chicago15},    {"chicago-15", PageRangeFormat::Chicago15},
    {"chicago-16", PageRangeFormat::Chicago16}, {"expanded", PageRangeFormat::Expanded},
    {"minimal", PageRangeFormat::Minimal},      {"minimal-two", PageRangeFormat::MinimalTwo}};

// Which of the shared attributes an element accepts.
constexpr uint32_t kAffixes = 1, kFormatting = 2, kDisplay = 4, kTextCase = 8, kQuotes = 16, kStripPeriods = 32,
                   kDelimiter = 64;

// Holding place for the attributes several elements have in common. shared() fills it, and each
// caller then copies over the members its element supports. `delimiter` is optional so that an
// absent one can be told from an empty one.
struct SharedAttrs {
  Formatting formatting;
  Affixes affixes;
  Display display = Display::None;
  TextCase text_case = TextCase::None;
  bool quotes = false, strip_periods = false;
  std::optional<std::string> delimiter;
};

// One attribute as views into strings owned elsewhere, usually the document tree, so it must not
// outlive them.
struct Attr {
  std::string_view key, value;
};

// Splits a list at white space. Runs of it count as one break, so " author  editor " gives two
// tokens, and an empty or blank string gives none; callers treat that as a missing value.
std::vector<std::string> tokens(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) i++;
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r') i++;
    // After trailing white space `start` equals `i`, and this test keeps an empty token out.
    if (i > start) out.emplace_back(s.substr(start, i - start));
  }
  return out;
}

// Walks one document tree and builds a Style or a Locale from it. Macro names and calls are kept
// as members while reading, so style() is meant to run once per Reader: a second run would find
// its macros already registered and report them as duplicates.
class Reader {
 public:
  // Both the text and the tree are only referred to, and must live as long as the reader does.
  Reader(std::string_view text, const XmlDoc& doc) : m_text(text), m_doc(doc) {}

  Read<Style> style(uint32_t root);
  Read<Locale> locale(uint32_t node);

  // Builds an error that covers the whole element, with line and column worked out from the start
  // of its range.
  CslError fail(uint32_t node, std::string message) const {
    CslError e{std::move(message), m_doc.nodes[node].range, {}};
    e.at = formats::line_column_at(m_text, e.range->start);
    return e;
  }
  // Narrows the error to a single attribute. When its range cannot be found in the text, the whole
  // element is marked instead.
  CslError fail_attr(uint32_t node, std::string_view key, std::string message) const {
    std::optional<formats::ByteRange> range = formats::xml_attr_range(m_text, m_doc.nodes[node], key);
    if (!range) return fail(node, std::move(message));
    CslError e{std::move(message), range, formats::line_column_at(m_text, range->start)};
    return e;
  }

 private:
  const XmlNode& at(uint32_t node) const { return m_doc.nodes[node]; }

  // The element children of `node`, in order; text between them must be white space.
  std::vector<uint32_t> children(uint32_t node) const {
    // Other node kinds are skipped, so callers see elements only and can use positions in this
    // list to check their order.
    std::vector<uint32_t> out;
    for (uint32_t c = at(node).first_child; c != kNoNode; c = at(c).next) {
      if (at(c).kind == XmlNode::Kind::Element) out.push_back(c);
    }
    return out;
  }
  std::string text_of(uint32_t node) const {
    // Joins the direct text children only; text inside nested elements is not included.
    std::string out;
    for (uint32_t c = at(node).first_child; c != kNoNode; c = at(c).next) {
      if (at(c).is_text()) out += at(c).text;
    }
    return out;
  }

  // Foreign elements are an error for the callers of this check; info() does not call it and skips
  // them instead.
  Read<void> expect_csl(uint32_t node) const {
    if (at(node).ns != kCslNs) {
      return Err(fail(node, "unknown element <" + at(node).name + "> outside the CSL namespace"));
    }
    return {};
  }

  // Turns an attribute's value into its table entry by exact, case-sensitive comparison.
  template <class E, size_t N>
  Read<E> pick(uint32_t node, Attr a, const Choice<E> (&choices)[N]) const {
    for (const Choice<E>& c : choices) {
      if (c.name == a.value) return c.value;
    }
    std::string expected;
    // Joins the names for the message: three choices read "a, b or c", with " or " before the last
    // one only.
    for (size_t i = 0; i < N; i++) {
      expected += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(choices[i].name);
    }
    return Err(fail_attr(node, a.key,
                         "invalid value `" + std::string(a.value) + "` of attribute `" + std::string(a.key) +
                             "`: expected " + expected));
  }
  // Only the two lowercase words are accepted; "1" and "0" fail.
  Read<bool> boolean(uint32_t node, Attr a) const {
    if (a.value == "true") return true;
    if (a.value == "false") return false;
    return Err(
        fail_attr(node, a.key, "invalid value of attribute `" + std::string(a.key) + "`: expected true or false"));
  }
  // Non-negative integers; larger ones than 32 bits hold are clamped, since a count that large
  // already means "all" wherever CSL counts. White space around the digits is allowed, as XML
  // Schema's integers allow it.
  Read<uint32_t> count(uint32_t node, Attr a) const {
    std::string_view v = a.value;
    constexpr std::string_view kSpace = " \t\n\r";
    // Trims both ends: for " 12 " `begin` is 1 and the last digit is at 2, so two characters
    // remain. A blank value becomes empty and fails below.
    size_t begin = v.find_first_not_of(kSpace);
    v = begin == std::string_view::npos ? std::string_view() : v.substr(begin, v.find_last_not_of(kSpace) - begin + 1);
    if (v.empty() || v.find_first_not_of("0123456789") != std::string_view::npos) {
      return Err(fail_attr(node, a.key,
                           "invalid value of attribute `" + std::string(a.key) + "`: expected a non-negative integer"));
    }
    uint64_t n = 0;
    for (char c : v) {
      n = n * 10 + static_cast<uint64_t>(c - '0');
      // Testing after each digit keeps `n` from overflowing: it is at most 4294967295 before a
      // step, and ten times that fits easily in 64 bits. "99999999999" therefore returns
      // 4294967295.
      if (n > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<uint32_t>(n);
  }
  CslError unknown_attr(uint32_t node, Attr a) const {
    return fail_attr(node, a.key, "unknown attribute `" + std::string(a.key) + "` on <" + at(node).name + ">");
  }
  CslError unknown_child(uint32_t child, uint32_t parent) const {
    return fail(child, "unknown element <" + at(child).name + "> in <" + at(parent).name + ">");
  }

  // Handles `a` when it is one of the shared attributes `allowed` names.
  Read<bool> shared(uint32_t node, Attr a, uint32_t allowed, SharedAttrs& out) const {
    std::string_view k = a.key;
    // The comma expressions below store the value and then yield true for "handled". An attribute
    // outside the `allowed` mask yields false even if its name is known, so `strip-periods` on
    // <number> ends as an unknown attribute.
    if (allowed & kAffixes) {
      if (k == "prefix") return (out.affixes.prefix = a.value, true);
      if (k == "suffix") return (out.affixes.suffix = a.value, true);
    }
    if (allowed & kFormatting) {
      if (k == "font-style") return (out.formatting.font_style = RUNEL_TRY(pick(node, a, kFontStyles)), true);
      if (k == "font-variant") return (out.formatting.font_variant = RUNEL_TRY(pick(node, a, kFontVariants)), true);
      if (k == "font-weight") return (out.formatting.font_weight = RUNEL_TRY(pick(node, a, kFontWeights)), true);
      if (k == "text-decoration") {
        return (out.formatting.text_decoration = RUNEL_TRY(pick(node, a, kDecorations)), true);
      }
      if (k == "vertical-align") return (out.formatting.vertical_align = RUNEL_TRY(pick(node, a, kAligns)), true);
    }
    if ((allowed & kDisplay) && k == "display") return (out.display = RUNEL_TRY(pick(node, a, kDisplays)), true);
    if ((allowed & kTextCase) && k == "text-case") return (out.text_case = RUNEL_TRY(pick(node, a, kTextCases)), true);
    if ((allowed & kQuotes) && k == "quotes") return (out.quotes = RUNEL_TRY(boolean(node, a)), true);
    if ((allowed & kStripPeriods) && k == "strip-periods") {
      return (out.strip_periods = RUNEL_TRY(boolean(node, a)), true);
    }
    if ((allowed & kDelimiter) && k == "delimiter") return (out.delimiter = std::string(a.value), true);
    return false;
  }

  // Reads every attribute of `node`: `own` handles the element's own ones and answers whether it
  // did; the shared ones it accepts go to `out`; anything else fails.
  template <class Own>
  Read<void> attrs(uint32_t node, uint32_t allowed, SharedAttrs& out, Own&& own) const {
    // The element's own handler is asked first, so its meaning of a key comes before the shared
    // one. An error inside the handler leaves only the lambda; RUNEL_TRY here passes it further
    // up.
    for (const auto& [key, value] : at(node).attrs) {
      Attr a{key, value};
      if (RUNEL_TRY(own(a))) continue;
      if (RUNEL_TRY(shared(node, a, allowed, out))) continue;
      return Err(unknown_attr(node, a));
    }
    return {};
  }

  // The inheritable name options; `on_name` reads a <name>'s spelling (`form`, `delimiter`)
  // rather than the inherited one (`name-form`, `name-delimiter`).
  Read<bool> name_option(uint32_t node, Attr a, NameOptions& o, bool on_name) const {
    // Used for <name> itself and for the style, citation and bibliography elements, whose
    // attributes set the same options. False means the key is not a name option, which attrs()
    // goes on to report unless it is a shared one.
    std::string_view k = a.key;
    if (k == "and") return (o.and_ = RUNEL_TRY(pick(node, a, kAnds)), true);
    if (k == "delimiter-precedes-et-al") {
      return (o.delimiter_precedes_et_al = RUNEL_TRY(pick(node, a, kDelimiterBehaviors)), true);
    }
    if (k == "delimiter-precedes-last") {
      return (o.delimiter_precedes_last = RUNEL_TRY(pick(node, a, kDelimiterBehaviors)), true);
    }
    if (k == "et-al-min") return (o.et_al_min = RUNEL_TRY(count(node, a)), true);
    if (k == "et-al-use-first") return (o.et_al_use_first = RUNEL_TRY(count(node, a)), true);
    if (k == "et-al-subsequent-min") return (o.et_al_subsequent_min = RUNEL_TRY(count(node, a)), true);
    if (k == "et-al-subsequent-use-first") return (o.et_al_subsequent_use_first = RUNEL_TRY(count(node, a)), true);
    if (k == "et-al-use-last") return (o.et_al_use_last = RUNEL_TRY(boolean(node, a)), true);
    if (k == "initialize") return (o.initialize = RUNEL_TRY(boolean(node, a)), true);
    if (k == "initialize-with") return (o.initialize_with = std::string(a.value), true);
    if (k == "name-as-sort-order") return (o.name_as_sort_order = RUNEL_TRY(pick(node, a, kSortOrders)), true);
    if (k == "sort-separator") return (o.sort_separator = std::string(a.value), true);
    // The spelling depends on the element: `form` on <name>, `name-form` elsewhere. The other
    // spelling matches nothing and is refused as unknown.
    if (k == (on_name ? "form" : "name-form")) return (o.form = RUNEL_TRY(pick(node, a, kNameForms)), true);
    if (k == (on_name ? "delimiter" : "name-delimiter")) return (o.delimiter = std::string(a.value), true);
    // <name> has no such option; the delimiter between name lists belongs to <names>, or to the
    // elements around it.
    if (!on_name && k == "names-delimiter") return (o.names_delimiter = std::string(a.value), true);
    return false;
  }

  // `depth` counts nested rendering elements and is passed on by those that can hold others.
  // Methods without it read elements that cannot contain rendering elements, or start a new count.
  Read<Elements> elements(uint32_t parent, int depth);
  Read<Element> element(uint32_t node, int depth);
  Read<Text> text(uint32_t node);
  Read<Number> number(uint32_t node);
  // With `in_names` the label belongs to a <names> element and takes its variables from there, so
  // it has none of its own.
  Read<Label> label(uint32_t node, bool in_names);
  Read<Names> names(uint32_t node, int depth);
  Read<Name> name(uint32_t node);
  Read<Date> date(uint32_t node);
  // `localized` tells that the surrounding date takes its format from the locale, which limits the
  // attributes allowed.
  Read<DatePart> date_part(uint32_t node, bool localized);
  Read<Group> group(uint32_t node, int depth);
  Read<Choose> choose(uint32_t node, int depth);
  Read<Layout> layout(uint32_t node, int depth);
  Read<std::vector<SortKey>> sort(uint32_t node);
  Read<Citation> citation(uint32_t node);
  Read<Bibliography> bibliography(uint32_t node);
  Read<void> info(uint32_t node, Style& style);
  // `text_form` is an output: it tells the caller which of the locale's two date formats was read.
  Read<DateFormat> locale_date(uint32_t node, bool& text_form);
  Read<Term> term(uint32_t node);
  Read<uint32_t> macro_ref(uint32_t node, Attr a);
  Read<void> check_macro_cycles(const std::vector<uint32_t>& macro_nodes, const Style& style) const;

  std::string_view m_text;
  const XmlDoc& m_doc;
  // Macro name to its index in `Style::macros`. It is complete before any reference is resolved.
  std::unordered_map<std::string, uint32_t> m_macro_index;
  // The macros each macro calls directly, filled while its body is read.
  std::vector<std::vector<uint32_t>> m_calls;
  // The macro whose body is being read, or kNoMacro elsewhere. It decides whether macro_ref()
  // records a call.
  uint32_t m_current_macro = kNoMacro;
};

Read<uint32_t> Reader::macro_ref(uint32_t node, Attr a) {
  // The lookup works for macros defined further down as well, since style() registers all names
  // first.
  auto found = m_macro_index.find(std::string(a.value));
  if (found == m_macro_index.end()) return Err(fail_attr(node, a.key, "unknown macro `" + std::string(a.value) + "`"));
  // Calls from a sort key or a layout are not recorded: nothing calls those, so they cannot close
  // a cycle. A macro called twice is listed twice, which the cycle check tolerates.
  if (m_current_macro != kNoMacro) m_calls[m_current_macro].push_back(found->second);
  return found->second;
}

// Reads all element children in document order. Together with element() it forms the recursion
// through groups, branches and substitutes.
Read<Elements> Reader::elements(uint32_t parent, int depth) {
  Elements out;
  for (uint32_t c : children(parent)) out.push_back(RUNEL_TRY(element(c, depth)));
  return out;
}

Read<Element> Reader::element(uint32_t node, int depth) {
  RUNEL_TRY(expect_csl(node));
  // Tested on entry, before any children are read, so the recursion stops at the limit. A <choose>
  // and its branch count as one level, because choose() adds one for both.
  if (depth > kMaxDepth) return Err(fail(node, "elements nested too deeply"));
  std::string_view n = at(node).name;
  if (n == "text") return Element{RUNEL_TRY(text(node))};
  if (n == "number") return Element{RUNEL_TRY(number(node))};
  if (n == "label") return Element{RUNEL_TRY(label(node, false))};
  if (n == "names") return Element{RUNEL_TRY(names(node, depth))};
  if (n == "date") return Element{RUNEL_TRY(date(node))};
  if (n == "group") return Element{RUNEL_TRY(group(node, depth))};
  if (n == "choose") return Element{RUNEL_TRY(choose(node, depth))};
  return Err(unknown_child(node, at(node).parent));
}

Read<Text> Reader::text(uint32_t node) {
  Text t;
  SharedAttrs s;
  // Counts source attributes instead of remembering the last one, so that `variable` together with
  // `value` gives 2 and is refused, as is a <text> with none.
  int sources = 0;
  RUNEL_TRY(attrs(node, kAffixes | kFormatting | kDisplay | kTextCase | kQuotes | kStripPeriods, s,
                  [&](Attr a) -> Read<bool> {
                    if (a.key == "variable") {
                      return (t.source = Text::Source::Variable, t.name = a.value, sources++, true);
                    }
                    if (a.key == "term") return (t.source = Text::Source::Term, t.name = a.value, sources++, true);
                    if (a.key == "value") return (t.source = Text::Source::Value, t.name = a.value, sources++, true);
                    if (a.key == "macro") {
                      return (t.source = Text::Source::Macro, t.macro = RUNEL_TRY(macro_ref(node, a)), sources++, true);
                    }
                    if (a.key == "form") {
                      // The one attribute serves both kinds: variables read long or short, terms every form.
                      TermForm form = RUNEL_TRY(pick(node, a, kTermForms));
                      t.term_form = form;
                      // A variable is short only for `short`; `verb-short` and `symbol` leave this
                      // false and matter for terms alone.
                      t.short_form = form == TermForm::Short;
                      return true;
                    }
                    if (a.key == "plural") return (t.plural = RUNEL_TRY(boolean(node, a)), true);
                    return false;
                  }));
  if (sources != 1) return Err(fail(node, "<text> needs exactly one of variable, macro, term and value"));
  // The shared attributes are copied only after the count has been checked. Affixes are moved,
  // since `s` is not used again.
  t.quotes = s.quotes;
  t.strip_periods = s.strip_periods;
  t.text_case = s.text_case;
  t.display = s.display;
  t.formatting = s.formatting;
  t.affixes = std::move(s.affixes);
  if (!children(node).empty()) return Err(unknown_child(children(node)[0], node));
  return t;
}

Read<Number> Reader::number(uint32_t node) {
  Number num;
  SharedAttrs s;
  RUNEL_TRY(attrs(node, kAffixes | kFormatting | kDisplay | kTextCase, s, [&](Attr a) -> Read<bool> {
    if (a.key == "variable") return (num.variable = a.value, true);
    if (a.key == "form") return (num.form = RUNEL_TRY(pick(node, a, kNumberForms)), true);
    return false;
  }));
  // An empty `variable` attribute is treated like a missing one.
  if (num.variable.empty()) return Err(fail(node, "<number> needs a variable"));
  num.text_case = s.text_case;
  num.display = s.display;
  num.formatting = s.formatting;
  num.affixes = std::move(s.affixes);
  if (!children(node).empty()) return Err(unknown_child(children(node)[0], node));
  return num;
}

Read<Label> Reader::label(uint32_t node, bool in_names) {
  Label l;
  SharedAttrs s;
  RUNEL_TRY(attrs(node, kAffixes | kFormatting | kTextCase | kStripPeriods, s, [&](Attr a) -> Read<bool> {
    // Inside <names> this attribute is not recognised and ends as an unknown one, while outside it
    // is required.
    if (!in_names && a.key == "variable") return (l.variable = a.value, true);
    if (a.key == "form") return (l.form = RUNEL_TRY(pick(node, a, kTermForms)), true);
    if (a.key == "plural") return (l.plural = RUNEL_TRY(pick(node, a, kPlurals)), true);
    return false;
  }));
  if (!in_names && l.variable.empty()) return Err(fail(node, "<label> needs a variable"));
  l.strip_periods = s.strip_periods;
  l.text_case = s.text_case;
  l.formatting = s.formatting;
  l.affixes = std::move(s.affixes);
  if (!children(node).empty()) return Err(unknown_child(children(node)[0], node));
  return l;
}

Read<Name> Reader::name(uint32_t node) {
  Name nm;
  SharedAttrs s;
  // True selects the short spellings `form` and `delimiter`, which belong to <name> alone.
  RUNEL_TRY(attrs(node, kAffixes | kFormatting, s, [&](Attr a) { return name_option(node, a, nm.options, true); }));
  nm.formatting = s.formatting;
  nm.affixes = std::move(s.affixes);
  for (uint32_t c : children(node)) {
    RUNEL_TRY(expect_csl(c));
    if (at(c).name != "name-part") return Err(unknown_child(c, node));
    NamePart part;
    SharedAttrs ps;
    // Optional because false is a real answer, the given part; only an unset value means the
    // `name` attribute is missing.
    std::optional<bool> family;
    RUNEL_TRY(attrs(c, kAffixes | kFormatting | kTextCase, ps, [&](Attr a) -> Read<bool> {
      if (a.key == "name") return (family = RUNEL_TRY(pick(c, a, kNamePartNames)), true);
      return false;
    }));
    if (!family) return Err(fail(c, "<name-part> needs a name"));
    // The part is filled completely before it is moved into place. A second part of the same name
    // replaces the first.
    part.text_case = ps.text_case;
    part.formatting = ps.formatting;
    part.affixes = std::move(ps.affixes);
    (*family ? nm.family : nm.given) = std::move(part);
  }
  return nm;
}

Read<Names> Reader::names(uint32_t node, int depth) {
  Names ns;
  SharedAttrs s;
  RUNEL_TRY(attrs(node, kAffixes | kFormatting | kDisplay | kDelimiter, s, [&](Attr a) -> Read<bool> {
    if (a.key == "variable") return (ns.variables = tokens(a.value), true);
    return false;
  }));
  // tokens() returns nothing for a blank attribute, so this covers both a missing and a blank one.
  if (ns.variables.empty()) return Err(fail(node, "<names> needs a variable"));
  // Stays optional, unlike a group's delimiter, so that an absent one can still be told from one
  // set to nothing.
  ns.delimiter = std::move(s.delimiter);
  ns.display = s.display;
  ns.formatting = s.formatting;
  ns.affixes = std::move(s.affixes);
  for (uint32_t c : children(node)) {
    RUNEL_TRY(expect_csl(c));
    std::string_view n = at(c).name;
    if (n == "name") {
      ns.name = RUNEL_TRY(name(c));
    } else if (n == "et-al") {
      EtAl e;
      SharedAttrs es;
      // Affixes on <et-al> were allowed once; they are read and dropped.
      RUNEL_TRY(attrs(c, kAffixes | kFormatting, es, [&](Attr a) -> Read<bool> {
        if (a.key == "term") return (e.term = RUNEL_TRY(pick(c, a, kEtAlTerms)), true);
        return false;
      }));
      e.formatting = es.formatting;
      ns.et_al = std::move(e);
    } else if (n == "label") {
      ns.label = RUNEL_TRY(label(c, true));
      // Children are read in document order, so <name> is still unset here exactly when the label
      // was written before it. The result is corrected after the loop for a <names> without any
      // <name>.
      ns.label_before_name = !ns.name.has_value();
    } else if (n == "substitute") {
      // The substitutes are ordinary rendering elements, one level deeper, and count towards the
      // nesting limit.
      ns.substitute = RUNEL_TRY(elements(c, depth + 1));
    } else {
      return Err(unknown_child(c, node));
    }
  }
  // Without a <name> the names come first anyway.
  if (!ns.name) ns.label_before_name = false;
  return ns;
}

Read<DatePart> Reader::date_part(uint32_t node, bool localized) {
  DatePart p;
  SharedAttrs s;
  // The form is kept unread until all attributes are seen. Its valid values depend on `name`, and
  // attributes may come in either order: form="ordinal" before name="day" must work as well as
  // after it.
  std::optional<Attr> form;
  // The part's name has no value that means "unset", so a flag records that the attribute was
  // there.
  bool named = false;
  // Within a localized date the affixes come from the locale's own format, so here they are
  // refused as unknown attributes.
  uint32_t allowed = kFormatting | kTextCase | kStripPeriods | (localized ? 0u : kAffixes);
  RUNEL_TRY(attrs(node, allowed, s, [&](Attr a) -> Read<bool> {
    if (a.key == "name") return (p.name = RUNEL_TRY(pick(node, a, kDatePartNames)), named = true, true);
    if (a.key == "form") return (form = a, true);
    if (a.key == "range-delimiter") return (p.range_delimiter = std::string(a.value), true);
    return false;
  }));
  if (!named) return Err(fail(node, "<date-part> needs a name"));
  // Without the attribute the part keeps its default form.
  if (form) {
    switch (p.name) {
      case DatePartName::Day:
        p.form = RUNEL_TRY(pick(node, *form, kDayForms));
        break;
      case DatePartName::Month:
        p.form = RUNEL_TRY(pick(node, *form, kMonthForms));
        break;
      case DatePartName::Year:
        p.form = RUNEL_TRY(pick(node, *form, kYearForms));
        break;
    }
  }
  p.strip_periods = s.strip_periods;
  p.text_case = s.text_case;
  p.formatting = s.formatting;
  p.affixes = std::move(s.affixes);
  return p;
}

Read<Date> Reader::date(uint32_t node) {
  Date d;
  SharedAttrs s;
  RUNEL_TRY(attrs(node, kAffixes | kFormatting | kDisplay | kTextCase | kDelimiter, s, [&](Attr a) -> Read<bool> {
    if (a.key == "variable") return (d.variable = a.value, true);
    // Setting this at all makes the date localized, and the value picks text or numeric. Without
    // it the date is built from its own parts.
    if (a.key == "form") return (d.localized_text = RUNEL_TRY(pick(node, a, kDateForms)), true);
    if (a.key == "date-parts") return (d.date_parts = RUNEL_TRY(pick(node, a, kDatePartsAttr)), true);
    return false;
  }));
  if (d.variable.empty()) return Err(fail(node, "<date> needs a variable"));
  d.delimiter = std::move(s.delimiter);
  d.text_case = s.text_case;
  d.display = s.display;
  d.formatting = s.formatting;
  d.affixes = std::move(s.affixes);
  for (uint32_t c : children(node)) {
    RUNEL_TRY(expect_csl(c));
    if (at(c).name != "date-part") return Err(unknown_child(c, node));
    // Attributes were read before the children, so whether the date is localized is already
    // settled here.
    d.parts.push_back(RUNEL_TRY(date_part(c, d.localized_text.has_value())));
  }
  return d;
}

Read<Group> Reader::group(uint32_t node, int depth) {
  Group g;
  SharedAttrs s;
  // The handler answers false throughout: a group has no attributes beyond the shared ones in the
  // mask.
  RUNEL_TRY(attrs(node, kAffixes | kFormatting | kDisplay | kDelimiter, s, [](Attr) -> Read<bool> { return false; }));
  // For a group an absent delimiter and an empty one mean the same.
  g.delimiter = s.delimiter.value_or("");
  g.display = s.display;
  g.formatting = s.formatting;
  g.affixes = std::move(s.affixes);
  g.children = RUNEL_TRY(elements(node, depth + 1));
  return g;
}

// Reads the branches in order and keeps that order. A final <else> becomes a branch without
// conditions.
Read<Choose> Reader::choose(uint32_t node, int depth) {
  Choose ch;
  std::vector<uint32_t> kids = children(node);
  SharedAttrs none;
  RUNEL_TRY(attrs(node, 0, none, [](Attr) -> Read<bool> { return false; }));
  for (size_t i = 0; i < kids.size(); i++) {
    uint32_t c = kids[i];
    RUNEL_TRY(expect_csl(c));
    std::string_view n = at(c).name;
    bool first = i == 0, last = i + 1 == kids.size();
    // Allowed are one <if> in first place, any number of <else-if> after it, and one <else> in
    // last place. An <else> followed by <else-if> fails because it is not last, and an <else> on
    // its own fails because it is first.
    if (!(n == "if" && first) && !(n == "else-if" && !first) && !(n == "else" && !first && last)) {
      // A known branch in the wrong place gets a message about order; anything else is reported as
      // an unknown element.
      if (n == "if" || n == "else-if" || n == "else") {
        return Err(fail(c, "<" + std::string(n) + "> out of order in <choose>"));
      }
      return Err(unknown_child(c, node));
    }
    Branch b;
    RUNEL_TRY(attrs(c, 0, none, [&](Attr a) -> Read<bool> {
      // <else> accepts no attributes at all, not even `match`.
      if (n == "else") return false;
      if (a.key == "match") return (b.match = RUNEL_TRY(pick(c, a, kMatches)), true);
      static constexpr Choice<Condition::Kind> kinds[] = {{"disambiguate", Condition::Kind::Disambiguate},
                                                          {"is-numeric", Condition::Kind::IsNumeric},
                                                          {"is-uncertain-date", Condition::Kind::IsUncertainDate},
                                                          {"locator", Condition::Kind::Locator},
                                                          {"position", Condition::Kind::Position},
                                                          {"type", Condition::Kind::Type},
                                                          {"variable", Condition::Kind::Variable}};
      for (const auto& kind : kinds) {
        if (kind.name != a.key) continue;
        // One attribute makes one condition, however many values it lists: type="book chapter"
        // gives a single condition with two values.
        Condition cond{kind.value, tokens(a.value)};
        if (cond.values.empty()) return Err(fail_attr(c, a.key, "empty condition `" + std::string(a.key) + "`"));
        // Only checks that the value is true or false; the condition keeps the word itself.
        if (kind.value == Condition::Kind::Disambiguate) (void)RUNEL_TRY(boolean(c, a));
        if (kind.value == Condition::Kind::Position) {
          // The numbers are placeholders that pick() needs for its table; only the spellings are
          // checked, and the condition keeps the strings.
          static constexpr Choice<int> positions[] = {
              {"first", 0}, {"subsequent", 1}, {"ibid", 2}, {"ibid-with-locator", 3}, {"near-note", 4}};
          // Each value is wrapped as an attribute of its own under the original key, so a wrong
          // one is named by itself while the error still points at the whole attribute.
          for (const std::string& v : cond.values) (void)RUNEL_TRY(pick(c, Attr{a.key, v}, positions));
        }
        b.conditions.push_back(std::move(cond));
        return true;
      }
      return false;
    }));
    // Only <else> may go without conditions, so `match` alone is not enough for the others.
    if (n != "else" && b.conditions.empty()) return Err(fail(c, "<" + std::string(n) + "> needs a condition"));
    b.children = RUNEL_TRY(elements(c, depth + 1));
    ch.branches.push_back(std::move(b));
  }
  // An empty <choose> passes through the loop above untouched, so it has to be caught here.
  if (kids.empty()) return Err(fail(node, "<choose> needs an <if>"));
  return ch;
}

// Reads the layout of a citation or a bibliography. An absent delimiter becomes an empty one, as
// for a group.
Read<Layout> Reader::layout(uint32_t node, int depth) {
  Layout l;
  SharedAttrs s;
  RUNEL_TRY(attrs(node, kAffixes | kFormatting | kDelimiter, s, [](Attr) -> Read<bool> { return false; }));
  l.delimiter = s.delimiter.value_or("");
  l.formatting = s.formatting;
  l.affixes = std::move(s.affixes);
  l.children = RUNEL_TRY(elements(node, depth + 1));
  return l;
}

// Returns the keys in document order. An empty <sort> is accepted and gives no keys.
Read<std::vector<SortKey>> Reader::sort(uint32_t node) {
  std::vector<SortKey> keys;
  SharedAttrs none;
  RUNEL_TRY(attrs(node, 0, none, [](Attr) -> Read<bool> { return false; }));
  for (uint32_t c : children(node)) {
    RUNEL_TRY(expect_csl(c));
    if (at(c).name != "key") return Err(unknown_child(c, node));
    SortKey k;
    RUNEL_TRY(attrs(c, 0, none, [&](Attr a) -> Read<bool> {
      if (a.key == "variable") return (k.variable = a.value, true);
      // The name is checked like any macro reference, but no call is recorded, since no macro body
      // is being read at this point.
      if (a.key == "macro") return (k.macro = RUNEL_TRY(macro_ref(c, a)), true);
      if (a.key == "names-min") return (k.names_min = RUNEL_TRY(count(c, a)), true);
      if (a.key == "names-use-first") return (k.names_use_first = RUNEL_TRY(count(c, a)), true);
      if (a.key == "names-use-last") return (k.names_use_last = RUNEL_TRY(boolean(c, a)), true);
      if (a.key == "sort") return (k.ascending = RUNEL_TRY(pick(c, a, kSortDirections)), true);
      return false;
    }));
    // Exactly one must be given. With neither, both sides are true; with both, both are false;
    // either way they are equal and the key is refused.
    if (k.variable.empty() == (k.macro == kNoMacro)) return Err(fail(c, "<key> needs one of variable and macro"));
    keys.push_back(std::move(k));
  }
  return keys;
}

Read<Citation> Reader::citation(uint32_t node) {
  Citation cit;
  SharedAttrs none;
  RUNEL_TRY(attrs(node, 0, none, [&](Attr a) -> Read<bool> {
    std::string_view k = a.key;
    if (k == "disambiguate-add-names") return (cit.disambiguate_add_names = RUNEL_TRY(boolean(node, a)), true);
    if (k == "disambiguate-add-givenname") return (cit.disambiguate_add_givenname = RUNEL_TRY(boolean(node, a)), true);
    if (k == "disambiguate-add-year-suffix") {
      return (cit.disambiguate_add_year_suffix = RUNEL_TRY(boolean(node, a)), true);
    }
    if (k == "givenname-disambiguation-rule") {
      return (cit.givenname_rule = RUNEL_TRY(pick(node, a, kGivennameRules)), true);
    }
    if (k == "collapse") return (cit.collapse = RUNEL_TRY(pick(node, a, kCollapses)), true);
    if (k == "cite-group-delimiter") return (cit.cite_group_delimiter = std::string(a.value), true);
    if (k == "year-suffix-delimiter") return (cit.year_suffix_delimiter = std::string(a.value), true);
    if (k == "after-collapse-delimiter") return (cit.after_collapse_delimiter = std::string(a.value), true);
    if (k == "near-note-distance") return (cit.near_note_distance = RUNEL_TRY(count(node, a)), true);
    // Anything that is not a citation option may still be a name option in its inherited spelling.
    // If it is neither, attrs() refuses it.
    return name_option(node, a, cit.names, false);
  }));
  bool has_layout = false;
  for (uint32_t c : children(node)) {
    RUNEL_TRY(expect_csl(c));
    if (at(c).name == "sort") {
      cit.sort = RUNEL_TRY(sort(c));
    } else if (at(c).name == "layout" && !has_layout) {
      // The count starts at 1 for the layout itself, so its children are read at level 2.
      cit.layout = RUNEL_TRY(layout(c, 1));
      has_layout = true;
    } else {
      return Err(unknown_child(c, node));
    }
  }
  if (!has_layout) return Err(fail(node, "<citation> needs a <layout>"));
  return cit;
}

// Built like citation(), with its own set of options and the same name options behind them.
// Exactly one <layout> is required here too.
Read<Bibliography> Reader::bibliography(uint32_t node) {
  Bibliography bib;
  SharedAttrs none;
  RUNEL_TRY(attrs(node, 0, none, [&](Attr a) -> Read<bool> {
    std::string_view k = a.key;
    if (k == "hanging-indent") return (bib.hanging_indent = RUNEL_TRY(boolean(node, a)), true);
    if (k == "second-field-align") return (bib.second_field_align = RUNEL_TRY(pick(node, a, kFieldAligns)), true);
    // Both spacings go through count(), so negative or fractional values are refused and very
    // large ones are clamped.
    if (k == "line-spacing") return (bib.line_spacing = RUNEL_TRY(count(node, a)), true);
    if (k == "entry-spacing") return (bib.entry_spacing = RUNEL_TRY(count(node, a)), true);
    if (k == "subsequent-author-substitute") return (bib.subsequent_author_substitute = std::string(a.value), true);
    if (k == "subsequent-author-substitute-rule") {
      return (bib.subsequent_author_substitute_rule = RUNEL_TRY(pick(node, a, kSubstituteRules)), true);
    }
    return name_option(node, a, bib.names, false);
  }));
  bool has_layout = false;
  for (uint32_t c : children(node)) {
    RUNEL_TRY(expect_csl(c));
    if (at(c).name == "sort") {
      bib.sort = RUNEL_TRY(sort(c));
    } else if (at(c).name == "layout" && !has_layout) {
      bib.layout = RUNEL_TRY(layout(c, 1));
      has_layout = true;
    } else {
      return Err(unknown_child(c, node));
    }
  }
  if (!has_layout) return Err(fail(node, "<bibliography> needs a <layout>"));
  return bib;
}

// Only the title, the id and whether the style depends on another are read; the rest (authors,
// categories, rights) is for people.
Read<void> Reader::info(uint32_t node, Style& style) {
  for (uint32_t c : children(node)) {
    // Elements of other namespaces are allowed within <info> and passed over, and unrecognised CSL
    // elements are ignored as well.
    if (at(c).ns != kCslNs) continue;
    std::string_view n = at(c).name;
    if (n == "title") style.title = text_of(c);
    if (n == "id") style.id = text_of(c);
    if (n == "link") {
      const std::string* rel = at(c).attr("rel");
      // A style with this link only points to another one and has nothing to render itself. It is
      // refused here with a message that says so, rather than later for a missing part.
      if (rel && *rel == "independent-parent") {
        return Err(fail(c, "a dependent style (it only names its parent style), not an independent one"));
      }
    }
  }
  return {};
}

Read<DateFormat> Reader::locale_date(uint32_t node, bool& text_form) {
  DateFormat f;
  SharedAttrs s;
  // `text_form` is false both before reading and for a numeric date, so a separate flag shows
  // whether the attribute was present.
  bool has_form = false;
  RUNEL_TRY(attrs(node, kAffixes | kFormatting | kTextCase | kDelimiter, s, [&](Attr a) -> Read<bool> {
    if (a.key == "form") return (text_form = RUNEL_TRY(pick(node, a, kDateForms)), has_form = true, true);
    return false;
  }));
  if (!has_form) return Err(fail(node, "a locale's <date> needs a form"));
  f.delimiter = s.delimiter.value_or("");
  f.text_case = s.text_case;
  f.formatting = s.formatting;
  f.affixes = std::move(s.affixes);
  for (uint32_t c : children(node)) {
    RUNEL_TRY(expect_csl(c));
    if (at(c).name != "date-part") return Err(unknown_child(c, node));
    // This is the locale's own definition of the format, so its parts may carry affixes; hence
    // false.
    f.parts.push_back(RUNEL_TRY(date_part(c, false)));
  }
  return f;
}

Read<Term> Reader::term(uint32_t node) {
  Term t;
  SharedAttrs none;
  RUNEL_TRY(attrs(node, 0, none, [&](Attr a) -> Read<bool> {
    if (a.key == "name") return (t.name = a.value, true);
    if (a.key == "form") return (t.form = RUNEL_TRY(pick(node, a, kTermForms)), true);
    if (a.key == "gender") return (t.gender = RUNEL_TRY(pick(node, a, kGenders)), true);
    if (a.key == "gender-form") return (t.gender_form = RUNEL_TRY(pick(node, a, kGenders)), true);
    if (a.key == "match") return (t.match = RUNEL_TRY(pick(node, a, kOrdinalMatches)), true);
    return false;
  }));
  if (t.name.empty()) return Err(fail(node, "<term> needs a name"));
  std::vector<uint32_t> kids = children(node);
  // A term without child elements is plain text that serves for both singular and plural.
  if (kids.empty()) {
    t.single = t.multiple = text_of(node);
    return t;
  }
  // The flags record presence, not content: an empty <multiple> is a deliberate empty plural and
  // must not be overwritten below. They also refuse a second element of either kind.
  bool single = false, multiple = false;
  for (uint32_t c : kids) {
    RUNEL_TRY(expect_csl(c));
    if (at(c).name == "single" && !single) {
      t.single = text_of(c);
      single = true;
    } else if (at(c).name == "multiple" && !multiple) {
      t.multiple = text_of(c);
      multiple = true;
    } else {
      return Err(unknown_child(c, node));
    }
  }
  // With only one of the two given, it stands in for the other. At least one is set here, because
  // a term without children has returned already and other children are errors.
  if (!single) t.single = t.multiple;
  if (!multiple) t.multiple = t.single;
  return t;
}

// Reads a <locale> element, either the root of a locale file or one within a style. The caller has
// checked its name.
Read<Locale> Reader::locale(uint32_t node) {
  Locale loc;
  SharedAttrs none;
  RUNEL_TRY(attrs(node, 0, none, [&](Attr a) -> Read<bool> {
    if (a.key == "lang") return (loc.lang = std::string(a.value), true);
    // Accepted so that it is not reported as unknown; the value is neither checked nor kept.
    if (a.key == "version") return true;
    return false;
  }));
  for (uint32_t c : children(node)) {
    RUNEL_TRY(expect_csl(c));
    std::string_view n = at(c).name;
    if (n == "info") continue;
    if (n == "style-options") {
      // This handler reads the child's attributes, so it passes `c` on, and errors point at
      // <style-options> instead of the whole locale.
      RUNEL_TRY(attrs(c, 0, none, [&](Attr a) -> Read<bool> {
        if (a.key == "punctuation-in-quote") return (loc.punctuation_in_quote = RUNEL_TRY(boolean(c, a)), true);
        if (a.key == "limit-day-ordinals-to-day-1") {
          return (loc.limit_day_ordinals_to_day_1 = RUNEL_TRY(boolean(c, a)), true);
        }
        return false;
      }));
    } else if (n == "date") {
      // The two date formats have separate slots, so a locale can define either or both. A second
      // <date> of the same form replaces the first.
      bool text_form = false;
      DateFormat f = RUNEL_TRY(locale_date(c, text_form));
      (text_form ? loc.date_text : loc.date_numeric) = std::move(f);
    } else if (n == "terms") {
      for (uint32_t t : children(c)) {
        RUNEL_TRY(expect_csl(t));
        if (at(t).name != "term") return Err(unknown_child(t, c));
        // Terms are appended in document order, also across several <terms> elements. The order
        // matters, since lookups take the first term that fits.
        loc.terms.push_back(RUNEL_TRY(term(t)));
      }
    } else {
      return Err(unknown_child(c, node));
    }
  }
  return loc;
}

// Walks the call graph without recursion, since a style may chain 100,000 macros.
Read<void> Reader::check_macro_cycles(const std::vector<uint32_t>& macro_nodes, const Style& style) const {
  // A macro is on the path from its first visit until all its calls are followed. Meeting one on
  // the path again means a cycle, while meeting a finished one only means that two macros share
  // it.
  enum : uint8_t { kUnseen, kOnPath, kDone };
  std::vector<uint8_t> state(m_calls.size(), kUnseen);
  std::vector<std::pair<uint32_t, size_t>> stack;  // macro, next call to follow
  // Starting from each macro in turn also covers those that nothing calls.
  for (uint32_t start = 0; start < m_calls.size(); start++) {
    if (state[start] != kUnseen) continue;
    stack.push_back({start, 0});
    state[start] = kOnPath;
    while (!stack.empty()) {
      // These refer into the stack, so they must not be used after the push_back() below, which
      // may move its storage.
      auto& [macro, next] = stack.back();
      if (next == m_calls[macro].size()) {
        state[macro] = kDone;
        stack.pop_back();
        continue;
      }
      // `next` moves on before the callee is pushed, so that the walk resumes with the following
      // call once the callee is done.
      uint32_t callee = m_calls[macro][next++];
      if (state[callee] == kOnPath) {
        std::string message = "macro `" + style.macros[callee].name + "` calls itself";
        // For a calls b and b calls a, the walk from a reaches b and finds a on the path: "macro
        // `a` calls itself through `b`". In a longer cycle only the last macro before the return
        // is named; a direct self-call names none.
        if (callee != macro) message += " through `" + style.macros[macro].name + "`";
        return Err(fail(macro_nodes[callee], std::move(message)));
      }
      if (state[callee] == kUnseen) {
        state[callee] = kOnPath;
        stack.push_back({callee, 0});
      }
    }
  }
  return {};
}

Read<Style> Reader::style(uint32_t root) {
  const XmlNode& node = at(root);
  // Handing in a locale file gets a message of its own, ahead of the general check of the root
  // element.
  if (node.ns == kCslNs && node.name == "locale") return Err(fail(root, "a locale file, not a style"));
  if (node.ns != kCslNs || node.name != "style") return Err(fail(root, "expected a CSL <style> as the root element"));
  Style style;
  SharedAttrs none;
  // The class is required, and a flag records that it was given.
  bool has_class = false;
  RUNEL_TRY(attrs(root, 0, none, [&](Attr a) -> Read<bool> {
    std::string_view k = a.key;
    if (k == "class") return (style.class_ = RUNEL_TRY(pick(root, a, kClasses)), has_class = true, true);
    if (k == "version") {
      // The attribute may be absent, but when present it must be one of these three strings
      // exactly.
      if (a.value != "1.0" && a.value != "1.0.1" && a.value != "1.0.2") {
        return Err(fail_attr(root, k, "unsupported CSL version " + std::string(a.value)));
      }
      return true;
    }
    if (k == "default-locale") return (style.default_locale = std::string(a.value), true);
    if (k == "demote-non-dropping-particle") {
      return (style.demote_non_dropping_particle = RUNEL_TRY(pick(root, a, kDemotes)), true);
    }
    if (k == "initialize-with-hyphen") return (style.initialize_with_hyphen = RUNEL_TRY(boolean(root, a)), true);
    if (k == "page-range-format") return (style.page_range_format = RUNEL_TRY(pick(root, a, kPageRanges)), true);
    // Name options on the root are read in their inherited spelling into the style's own set.
    return name_option(root, a, style.names, false);
  }));
  if (!has_class) return Err(fail(root, "<style> needs a class"));

  std::vector<uint32_t> kids = children(root);
  // The first pass over the children registers macro names only. Bodies are read in the second, so
  // a macro, a sort key or a layout can refer to a macro defined after it.
  std::vector<uint32_t> macro_nodes;
  for (uint32_t c : kids) {
    if (at(c).ns != kCslNs || at(c).name != "macro") continue;
    const std::string* name = at(c).attr("name");
    if (!name) return Err(fail(c, "<macro> needs a name"));
    // The index is taken before the push below. It stays the same in `macro_nodes`, `style.macros`
    // and `m_calls`, and the rest of the reader relies on that.
    if (!m_macro_index.emplace(*name, static_cast<uint32_t>(macro_nodes.size())).second) {
      return Err(fail_attr(c, "name", "duplicate macro `" + *name + "`"));
    }
    macro_nodes.push_back(c);
    // The body stays empty until the second pass fills it in.
    style.macros.push_back(Macro{*name, {}});
  }
  // Needed before any body is read, because macro_ref() writes to the current macro's list without
  // growing the vector.
  m_calls.resize(macro_nodes.size());

  bool has_info = false, has_citation = false;
  // The second pass reads everything in document order. Foreign elements, skipped in the first,
  // are refused here.
  for (uint32_t c : kids) {
    RUNEL_TRY(expect_csl(c));
    std::string_view n = at(c).name;
    if (n == "info" && !has_info) {
      RUNEL_TRY(info(c, style));
      has_info = true;
    } else if (n == "locale") {
      style.locales.push_back(RUNEL_TRY(locale(c)));
    } else if (n == "macro") {
      // The name was taken in the first pass; this refuses any other attribute.
      RUNEL_TRY(attrs(c, 0, none, [](Attr a) -> Read<bool> { return a.key == "name"; }));
      // Both lookups succeed here, since the first pass has registered each macro and refused
      // those without a name.
      m_current_macro = m_macro_index.at(*at(c).attr("name"));
      style.macros[m_current_macro].children = RUNEL_TRY(elements(c, 1));
      // Without this reset, macro references in a citation or bibliography read later would be
      // recorded as calls of this macro.
      m_current_macro = kNoMacro;
    } else if (n == "citation" && !has_citation) {
      style.citation = RUNEL_TRY(citation(c));
      has_citation = true;
    } else if (n == "bibliography" && !style.bibliography) {
      style.bibliography = RUNEL_TRY(bibliography(c));
    } else {
      return Err(unknown_child(c, root));
    }
  }
  if (!has_info) return Err(fail(root, "<style> needs an <info>"));
  if (!has_citation) return Err(fail(root, "<style> needs a <citation>"));
  // Runs last, when the calls of all macros are known. A style returned from here has no macro
  // that reaches itself.
  RUNEL_TRY(check_macro_cycles(macro_nodes, style));
  return style;
}

// Given to the XML reader as an option. It names exactly the elements on which text_of() is used,
// and the two must be kept in step when another element's text is needed.
bool reads_text(std::string_view name) {
  return name == "title" || name == "id" || name == "term" || name == "single" || name == "multiple";
}

// Builds the node tree and rewords the XML reader's errors as CslError. A document that breaks
// XML's rules fails here, before any CSL check is made.
Read<XmlDoc> parse(std::string_view text) {
  auto doc = formats::read_xml(text, formats::XmlOptions{.node_limit = kNodeLimit, .reads_text = reads_text});
  if (doc.is_ok()) return doc.release_value();
  const formats::XmlReadError& e = doc.error();
  std::string message;
  switch (e.kind) {
    case formats::XmlReadError::Kind::UnexpectedCloseTag:
      message = "found closing tag '" + e.found + "' instead of '" + e.expected + "'";
      break;
    case formats::XmlReadError::Kind::UnknownEntity:
      message = "unknown entity '" + e.found + "'";
      break;
    case formats::XmlReadError::Kind::DuplicateAttribute:
      message = "duplicate attribute '" + e.found + "'";
      break;
    case formats::XmlReadError::Kind::NoRootElement:
      message = "missing root node";
      break;
    case formats::XmlReadError::Kind::Other:
      message = e.text;
      break;
  }
  // The position is lowered by one, so row 3, column 1 becomes 2 and 0, and a 0 stays 0. Such an
  // error has a position only, no byte range.
  CslError out{std::move(message), std::nullopt,
               formats::LineColumn{e.row > 0 ? e.row - 1 : 0, e.column > 0 ? e.column - 1 : 0}};
  return Err(std::move(out));
}

uint32_t root_of(const XmlDoc& doc) {
  // Other kinds of node may come before the root at the top level, so the first element is
  // searched for instead of taking the first node.
  for (uint32_t id : doc.top) {
    if (doc.nodes[id].kind == XmlNode::Kind::Element) return id;
  }
  return kNoNode;
}

}  // namespace

Result<Style, CslError> read_style(std::string_view text) {
  XmlDoc doc = RUNEL_TRY(parse(text));
  uint32_t root = root_of(doc);
  // Has to be tested before a Reader is used, since the reader takes the root as an index into the
  // nodes. There is no element to point at, so the error has no position.
  if (root == kNoNode) return Err(CslError{"missing root node", std::nullopt, std::nullopt});
  // `doc` lives until the reading is done, as the reader's reference to it requires.
  return Reader(text, doc).style(root);
}

Result<Locale, CslError> read_locale(std::string_view text) {
  XmlDoc doc = RUNEL_TRY(parse(text));
  uint32_t root = root_of(doc);
  if (root == kNoNode) return Err(CslError{"missing root node", std::nullopt, std::nullopt});
  Reader reader(text, doc);
  // The root is checked here and not in locale(), which also reads the <locale> elements within a
  // style.
  if (doc.nodes[root].ns != kCslNs || doc.nodes[root].name != "locale") {
    return Err(reader.fail(root, "expected a CSL <locale> as the root element"));
  }
  return reader.locale(root);
}

}  // namespace runel::csl
