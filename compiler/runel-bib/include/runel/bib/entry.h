// A bibliography entry as the citation processor takes it: a CSL item with its key, item type and
// variables. Text variables are rich text (runs with marks, math and verbatim kept apart), names
// are split into their parts, dates are EDTF dates or literal text. Plain values; copies are deep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace runel::bib {

// A run of text with one set of marks.
struct Segment {
  enum class Kind : uint8_t { Text, Math, Verbatim };
  // Marks combine; NoCase keeps a style's case changes off the run.
  enum Mark : uint8_t { NoCase = 1, Italic = 2, Bold = 4, SmallCaps = 8, Sup = 16, Sub = 32 };
  Kind kind = Kind::Text;
  uint8_t marks = 0;
  std::string text;
  bool operator==(const Segment&) const = default;
};

struct RichText {
  std::vector<Segment> segments;

  // Appends text, joining it to the last run when kind and marks agree.
  void append(std::string_view text, uint8_t marks = 0, Segment::Kind kind = Segment::Kind::Text);
  // The runs' text joined, math with its dollar signs.
  std::string plain() const;
  bool empty() const { return segments.empty(); }
  bool operator==(const RichText&) const = default;
};

struct Name {
  std::string family, given, dropping_particle, non_dropping_particle, suffix;
  // An institution or anything else kept whole.
  std::string literal;
  bool operator==(const Name&) const = default;
};

struct NameList {
  std::vector<Name> names;
  bool and_others = false;
  bool operator==(const NameList&) const = default;
};

struct DatePart {
  int32_t year = 0;
  uint8_t month = 0;  // 1-12; 21-24 for the seasons, as EDTF writes them; 0 for none
  uint8_t day = 0;
  bool operator==(const DatePart&) const = default;
};

struct Date {
  // Unset ends of a range are open ("../2020"); a single date has only a start.
  std::optional<DatePart> start, end;
  bool range = false;
  bool approximate = false, uncertain = false;
  // Text that is no EDTF date, kept as written; the parts are then unset.
  std::string literal;
  bool operator==(const Date&) const = default;
};

// Reads EDTF level 1: years (negative too), months, days, seasons, "a/b" ranges with open ends,
// "?", "~" and "%" marks. Anything else is a literal date.
Date parse_date(std::string_view text);

// The CSL kind of a variable name: number variables are kept as text, like the others.
enum class VariableKind : uint8_t { Text, Number, Name, Date, Unknown };
VariableKind variable_kind(std::string_view csl_name);

struct Entry {
  std::string key;
  std::string type = "document";                       // a CSL item type
  std::vector<std::pair<std::string, RichText>> text;  // text and number variables, in order
  std::vector<std::pair<std::string, NameList>> names;
  std::vector<std::pair<std::string, Date>> dates;

  const RichText* find_text(std::string_view name) const;
  const NameList* find_names(std::string_view name) const;
  const Date* find_date(std::string_view name) const;
  // Sets a variable, replacing one of the same name.
  void set_text(std::string_view name, RichText value);
  void set_names(std::string_view name, NameList value);
  void set_date(std::string_view name, Date value);

  const RichText* title() const { return find_text("title"); }
  bool operator==(const Entry&) const = default;
};

// Whether `type` is a CSL item type.
bool is_item_type(std::string_view type);

}  // namespace runel::bib
