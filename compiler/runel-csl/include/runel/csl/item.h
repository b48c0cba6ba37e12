// An item the processor renders: one bibliography entry as CSL sees it, with its type and its
// variables (standard text, numbers, names and dates). Made from a bibliography entry (`from_entry`)
// or filled by hand; plain data, any thread may read a finished one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runel/bib/entry.h"

namespace runel::csl {

struct NameValue {
  std::string family, given;
  std::string non_dropping_particle, dropping_particle, suffix;
  std::string literal;  // an institution, or a name not to be split; set alone
  bool comma_suffix = false;  // "Doe, Jr." rather than "Doe Jr." in running order
};

struct DateValueParts {
  int year = 0;  // 0 is no year; negative years are BC
  int month = 0, day = 0;
  int season = 0;  // 1 to 4 when the date names a season
};

struct DateValue {
  DateValueParts start;
  std::optional<DateValueParts> end;  // a range
  bool circa = false;
  std::string literal;  // a date given as text only
};

struct Item {
  std::string id;
  std::string type = "article";  // a CSL item type ("book", "article-journal" ...)
  // Standard and number variables by their CSL names, as text.
  std::map<std::string, std::string, std::less<>> variables;
  std::map<std::string, std::vector<NameValue>, std::less<>> names;
  std::map<std::string, DateValue, std::less<>> dates;
  // Text variables that are more than plain text (marked runs, case-protected runs, math), which
  // render from these runs; `variables` holds their plain text for sorting and tests.
  std::map<std::string, bib::RichText, std::less<>> rich = {};
  // The names of a list that ended in "and others".
  std::vector<std::string> and_others = {};

  const std::string* variable(std::string_view name) const {
    auto found = variables.find(name);
    return found == variables.end() || found->second.empty() ? nullptr : &found->second;
  }
};

// The item of a bibliography entry: its key as id, its variables, plain text where the runs carry
// nothing else; seasons, approximate and uncertain dates as CSL has them.
Item from_entry(const bib::Entry& entry);

}  // namespace runel::csl
