// A CSL locale: terms, date formats and the two locale options, as read from a locale file or a
// style's <locale> override. Plain data; a finished locale may be read by any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/csl/formatting.h"

namespace runel::csl {

enum class DatePartName : uint8_t { Day, Month, Year };
// Day: numeric, numeric-leading-zeros, ordinal; month: long, short, numeric,
// numeric-leading-zeros; year: long, short.
enum class DatePartForm : uint8_t { Numeric, NumericLeadingZeros, Ordinal, Long, Short };

struct DatePart {
  DatePartName name = DatePartName::Year;
  std::optional<DatePartForm> form;
  std::optional<std::string> range_delimiter;
  bool strip_periods = false;
  TextCase text_case = TextCase::None;
  Formatting formatting;
  Affixes affixes;
};

// A localized date format (the locale's <date form="text|numeric">).
struct DateFormat {
  std::vector<DatePart> parts;
  std::string delimiter;
  TextCase text_case = TextCase::None;
  Formatting formatting;
  Affixes affixes;
};

// Which numbers an ordinal term matches: ordinal-00 to -09 look at the last digit by default,
// ordinal-10 to -99 at the last two.
enum class OrdinalMatch : uint8_t { LastDigit, LastTwoDigits, WholeNumber };

struct Term {
  std::string name;
  TermForm form = TermForm::Long;
  // The noun's gender (months, number variables), which chooses an ordinal's variant.
  std::optional<Gender> gender;
  // For ordinals: the gender this variant is for.
  std::optional<Gender> gender_form;
  std::optional<OrdinalMatch> match;
  std::string single, multiple;  // a term without the two forms has its text in both
};

struct Locale {
  std::optional<std::string> lang;  // none: a style's override for every language
  std::vector<Term> terms;
  std::optional<DateFormat> date_text, date_numeric;
  std::optional<bool> punctuation_in_quote;
  std::optional<bool> limit_day_ordinals_to_day_1;

  // The term of exactly this name, form and (for ordinals) gender variant; none without a match.
  const Term* find_term(std::string_view name, TermForm form, std::optional<Gender> gender_form = {}) const;
};

// The locales to consult, most specific first: a style's overrides, then the built-in files.
struct LocaleChain {
  std::vector<const Locale*> locales;

  // A term with the form fallbacks (verb-short, verb, long; symbol, short, long; short, long),
  // each form looked up through the whole chain before falling back.
  const Term* term(std::string_view name, TermForm form, std::optional<Gender> gender_form = {}) const;
  const DateFormat* date_format(bool text) const;
  bool punctuation_in_quote() const;
  bool limit_day_ordinals_to_day_1() const;
};

}  // namespace runel::csl
