// A parsed independent CSL style: its info, options, locale overrides, macros, citation and
// bibliography, with rendering elements as a tree of plain values. Macro calls are resolved to
// indices into `macros`, and no macro reaches itself, so a renderer may follow them without
// checking. Built by read_style; immutable afterwards, so any thread may read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runel/csl/formatting.h"
#include "runel/csl/locale.h"

namespace runel::csl {

struct Element;
using Elements = std::vector<Element>;

inline constexpr uint32_t kNoMacro = UINT32_MAX;

// <text>: exactly one of variable, macro, term or value.
struct Text {
  enum class Source : uint8_t { Variable, Macro, Term, Value };
  Source source = Source::Value;
  std::string name;           // the variable, the term, or the literal value
  uint32_t macro = kNoMacro;  // Source::Macro
  bool short_form = false;    // variable form="short"
  TermForm term_form = TermForm::Long;
  bool plural = false;
  bool quotes = false, strip_periods = false;
  TextCase text_case = TextCase::None;
  Display display = Display::None;
  Formatting formatting;
  Affixes affixes;
};

enum class NumberForm : uint8_t { Numeric, Ordinal, LongOrdinal, Roman };

struct Number {
  std::string variable;
  NumberForm form = NumberForm::Numeric;
  TextCase text_case = TextCase::None;
  Display display = Display::None;
  Formatting formatting;
  Affixes affixes;
};

enum class Plural : uint8_t { Contextual, Always, Never };

struct Label {
  std::string variable;  // empty inside <names>
  TermForm form = TermForm::Long;
  Plural plural = Plural::Contextual;
  bool strip_periods = false;
  TextCase text_case = TextCase::None;
  Formatting formatting;
  Affixes affixes;
};

enum class NameAnd : uint8_t { Text, Symbol };
enum class DelimiterBehavior : uint8_t { Contextual, AfterInvertedName, Always, Never };
enum class NameForm : uint8_t { Long, Short, Count };
enum class NameAsSortOrder : uint8_t { First, All };

// The name options a style, a citation or bibliography, and a <name> may set; a renderer takes
// each from the innermost level that sets it.
struct NameOptions {
  std::optional<NameAnd> and_;
  std::optional<std::string> delimiter;
  std::optional<DelimiterBehavior> delimiter_precedes_et_al, delimiter_precedes_last;
  std::optional<uint32_t> et_al_min, et_al_use_first, et_al_subsequent_min, et_al_subsequent_use_first;
  std::optional<bool> et_al_use_last;
  std::optional<NameForm> form;
  std::optional<bool> initialize;
  std::optional<std::string> initialize_with;
  std::optional<NameAsSortOrder> name_as_sort_order;
  std::optional<std::string> sort_separator;
  // The delimiter between the names of different variables of one <names> (names-delimiter).
  std::optional<std::string> names_delimiter;
};

struct NamePart {
  TextCase text_case = TextCase::None;
  Formatting formatting;
  Affixes affixes;
};

struct Name {
  NameOptions options;
  std::optional<NamePart> family, given;
  Formatting formatting;
  Affixes affixes;
};

struct EtAl {
  std::string term = "et-al";  // or "and others"
  Formatting formatting;
};

struct Names {
  std::vector<std::string> variables;
  std::optional<Name> name;
  std::optional<EtAl> et_al;
  std::optional<Label> label;
  bool label_before_name = false;
  std::optional<Elements> substitute;
  std::optional<std::string> delimiter;  // unset: the inherited names-delimiter
  Display display = Display::None;
  Formatting formatting;
  Affixes affixes;
};

enum class DateParts : uint8_t { YearMonthDay, YearMonth, Year };

// <date>: localized when `localized` is set (form text or numeric, with the locale's format and
// these parts as overrides), otherwise the parts themselves in order.
struct Date {
  std::string variable;
  std::optional<bool> localized_text;  // set: localized; true for form="text"
  DateParts date_parts = DateParts::YearMonthDay;
  std::vector<DatePart> parts;
  std::optional<std::string> delimiter;
  TextCase text_case = TextCase::None;
  Display display = Display::None;
  Formatting formatting;
  Affixes affixes;
};

struct Group {
  Elements children;
  std::string delimiter;
  Display display = Display::None;
  Formatting formatting;
  Affixes affixes;
};

enum class Match : uint8_t { All, Any, None };

struct Condition {
  enum class Kind : uint8_t { Disambiguate, IsNumeric, IsUncertainDate, Locator, Position, Type, Variable };
  Kind kind = Kind::Variable;
  std::vector<std::string> values;  // the attribute's space-separated tokens; Disambiguate: "true"
};

struct Branch {
  Match match = Match::All;
  std::vector<Condition> conditions;  // empty: <else>
  Elements children;
};

struct Choose {
  std::vector<Branch> branches;  // <if>, each <else-if>, then an <else> if present
};

struct Element {
  std::variant<Text, Number, Label, Names, Date, Group, Choose> node;
};

struct Macro {
  std::string name;
  Elements children;
};

struct SortKey {
  std::string variable;  // empty for a macro key
  uint32_t macro = kNoMacro;
  std::optional<uint32_t> names_min, names_use_first;
  std::optional<bool> names_use_last;
  bool ascending = true;
};

struct Layout {
  Elements children;
  std::string delimiter;
  Formatting formatting;
  Affixes affixes;
};

enum class Collapse : uint8_t { CitationNumber, Year, YearSuffix, YearSuffixRanged };
enum class GivennameRule : uint8_t { AllNames, AllNamesWithInitials, PrimaryName, PrimaryNameWithInitials, ByCite };

struct Citation {
  NameOptions names;
  std::vector<SortKey> sort;
  Layout layout;
  bool disambiguate_add_names = false, disambiguate_add_givenname = false, disambiguate_add_year_suffix = false;
  GivennameRule givenname_rule = GivennameRule::ByCite;
  std::optional<Collapse> collapse;
  std::optional<std::string> cite_group_delimiter, year_suffix_delimiter, after_collapse_delimiter;
  uint32_t near_note_distance = 5;
};

enum class SecondFieldAlign : uint8_t { Flush, Margin };
enum class SubsequentAuthorRule : uint8_t { CompleteAll, CompleteEach, PartialEach, PartialFirst };

struct Bibliography {
  NameOptions names;
  std::vector<SortKey> sort;
  Layout layout;
  bool hanging_indent = false;
  std::optional<SecondFieldAlign> second_field_align;
  uint32_t line_spacing = 1, entry_spacing = 1;
  std::optional<std::string> subsequent_author_substitute;
  SubsequentAuthorRule subsequent_author_substitute_rule = SubsequentAuthorRule::CompleteAll;
};

enum class StyleClass : uint8_t { InText, Note };
enum class DemoteParticle : uint8_t { Never, SortOnly, DisplayAndSort };
enum class PageRangeFormat : uint8_t { Chicago15, Chicago16, Expanded, Minimal, MinimalTwo };

struct Style {
  StyleClass class_ = StyleClass::InText;
  std::string title, id;
  std::optional<std::string> default_locale;
  DemoteParticle demote_non_dropping_particle = DemoteParticle::DisplayAndSort;
  bool initialize_with_hyphen = true;
  std::optional<PageRangeFormat> page_range_format;
  NameOptions names;
  std::vector<Locale> locales;  // the overrides, in document order
  std::vector<Macro> macros;
  Citation citation;
  std::optional<Bibliography> bibliography;
};

}  // namespace runel::csl
