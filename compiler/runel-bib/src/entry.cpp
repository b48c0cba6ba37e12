/*
 * Holds the data side of a bibliography entry: styled text built from segments, named fields in
 * flat lists, and the fixed vocabularies that say which names are numbers, dates, names, text or
 * item types. Field access goes through two templates that scan a list of pairs, so text, names
 * and dates share one lookup and one replace-or-append rule. Dates are read by splitting off a
 * range and handing each side to a parser for one date, and input that does not fit is kept as
 * literal text instead of being rejected. Classifying a name and storing a value are separate
 * steps, and the setters do not check one against the other.
 */
#include "runel/bib/entry.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <unordered_map>

namespace runel::bib {

// Adjacent text with equal marks grows the last segment, so a value fed in many small pieces still
// ends up as few segments: "Ha" and then "mlet", both with no marks, give one segment "Hamlet".
void RichText::append(std::string_view text, uint8_t marks, Segment::Kind kind) {
  // Keeps empty segments out, so a caller may pass an empty piece without checking it first.
  if (text.empty()) return;
  // Math is excluded from merging because each math segment stands for one formula with its own
  // pair of dollars. Formulas "a" and "b" in a row come out of plain() as "$a$$b$", where a merge
  // would give "$ab$".
  if (!segments.empty() && segments.back().kind == kind && segments.back().marks == marks &&
      kind == Segment::Kind::Text) {
    segments.back().text.append(text);
    return;
  }
  // The text is copied, so the view passed in may end after the call.
  segments.push_back(Segment{kind, marks, std::string(text)});
}

// Marks are lost here, but math gets its dollars back, so a formula can still be told from the
// words around it.
std::string RichText::plain() const {
  std::string out;
  for (const Segment& s : segments) {
    if (s.kind == Segment::Kind::Math) {
      out += '$';
      out += s.text;
      out += '$';
    } else {
      out += s.text;
    }
  }
  return out;
}

namespace {

// The strings in these tables are compared byte for byte, so case and punctuation count: "DOI" is
// not "doi", and hyphens and underscores both occur, as in "archive_location" and "archive-place".
constexpr std::string_view kNumbers[] = {"chapter-number",
                                         "citation-number",
                                         "collection-number",
                                         "edition",
                                         "first-reference-note-number",
                                         "issue",
                                         "locator",
                                         "number",
                                         "number-of-pages",
                                         "number-of-volumes",
                                         "page",
                                         "page-first",
                                         "part-number",
                                         "printing-number",
                                         "section",
                                         "supplement-number",
                                         "version",
                                         "volume"};

// A name added here must not also stand in the numbers table, since variable_kind() loads that one
// first and the earlier entry stays.
constexpr std::string_view kDates[] = {"accessed", "available-date", "event-date",
                                       "issued",   "original-date",  "submitted"};

constexpr std::string_view kNames[] = {"author",
                                       "chair",
                                       "collection-editor",
                                       "compiler",
                                       "composer",
                                       "container-author",
                                       "contributor",
                                       "curator",
                                       "director",
                                       "editor",
                                       "editorial-director",
                                       "editor-translator",
                                       "executive-producer",
                                       "guest",
                                       "host",
                                       "illustrator",
                                       "interviewer",
                                       "narrator",
                                       "organizer",
                                       "original-author",
                                       "performer",
                                       "producer",
                                       "recipient",
                                       "reviewed-author",
                                       "script-writer",
                                       "series-creator",
                                       "translator"};

constexpr std::string_view kText[] = {"abstract",
                                      "annote",
                                      "archive",
                                      "archive_collection",
                                      "archive_location",
                                      "archive-place",
                                      "authority",
                                      "call-number",
                                      "citation-key",
                                      "citation-label",
                                      "collection-title",
                                      "container-title",
                                      "container-title-short",
                                      "dimensions",
                                      "division",
                                      "DOI",
                                      "event",
                                      "event-title",
                                      "event-place",
                                      "genre",
                                      "ISBN",
                                      "ISSN",
                                      "jurisdiction",
                                      "keyword",
                                      "language",
                                      "license",
                                      "medium",
                                      "note",
                                      "original-publisher",
                                      "original-publisher-place",
                                      "original-title",
                                      "part-title",
                                      "PMCID",
                                      "PMID",
                                      "publisher",
                                      "publisher-place",
                                      "references",
                                      "reviewed-genre",
                                      "reviewed-title",
                                      "scale",
                                      "source",
                                      "status",
                                      "title",
                                      "title-short",
                                      "URL",
                                      "volume-title",
                                      "year-suffix"};

// Item types are a vocabulary apart from the variables above, and the two may overlap: "event" is
// a text variable and also an item type. This table therefore stays out of the map in
// variable_kind().
constexpr std::string_view kTypes[] = {"article",
                                       "article-journal",
                                       "article-magazine",
                                       "article-newspaper",
                                       "bill",
                                       "book",
                                       "broadcast",
                                       "chapter",
                                       "classic",
                                       "collection",
                                       "dataset",
                                       "document",
                                       "entry",
                                       "entry-dictionary",
                                       "entry-encyclopedia",
                                       "event",
                                       "figure",
                                       "graphic",
                                       "hearing",
                                       "interview",
                                       "legal_case",
                                       "legislation",
                                       "manuscript",
                                       "map",
                                       "motion_picture",
                                       "musical_score",
                                       "pamphlet",
                                       "paper-conference",
                                       "patent",
                                       "performance",
                                       "periodical",
                                       "personal_communication",
                                       "post",
                                       "post-weblog",
                                       "regulation",
                                       "report",
                                       "review",
                                       "review-book",
                                       "software",
                                       "song",
                                       "speech",
                                       "standard",
                                       "thesis",
                                       "treaty",
                                       "webpage"};

// The array length is deduced from the argument, so a table can gain or lose rows without a count
// to update elsewhere.
template <size_t N>
bool among(const std::string_view (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// The result points into the vector itself. It is null when the name is absent, and a later
// set_in() that appends a new name may move the elements and leave the pointer dangling.
template <class T>
const T* find_in(const std::vector<std::pair<std::string, T>>& list, std::string_view name) {
  for (const auto& [key, value] : list)
    if (key == name) return &value;
  return nullptr;
}

// Replacing in place keeps a field at its first position and keeps names unique as long as
// additions come through here. The name is copied into an owned string for a new entry, so the
// view passed in need not outlive the call.
template <class T>
void set_in(std::vector<std::pair<std::string, T>>& list, std::string_view name, T value) {
  for (auto& [key, old] : list) {
    if (key == name) {
      old = std::move(value);
      return;
    }
  }
  list.emplace_back(std::string(name), std::move(value));
}

// One EDTF date without a range: [-]YYYY[-MM[-DD]] with optional marks behind it.
bool parse_one(std::string_view text, DatePart& part, bool& approximate, bool& uncertain) {
  // Marks are stripped from the end until none is left, and the flags are only ever turned on.
  // "2004?~" sets both of them, as does "2004%", and both leave "2004" to parse.
  while (!text.empty() && (text.back() == '?' || text.back() == '~' || text.back() == '%')) {
    char mark = text.back();
    approximate |= mark == '~' || mark == '%';
    uncertain |= mark == '?' || mark == '%';
    text.remove_suffix(1);
  }
  // The sign has to go before the search for dashes, or the leading "-" of "-0044" would be taken
  // for the separator after the year. That input gives year -44.
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  auto number = [](std::string_view digits, int& out) {
    // Nine digits at most fit a 32-bit int, so the conversion cannot overflow there. Comparing the
    // end pointer below rejects trailing rubbish such as "19x4", which from_chars would otherwise
    // accept as 19.
    if (digits.empty() || digits.size() > 9) return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return ec == std::errc() && end == digits.data() + digits.size();
  };
  size_t dash = text.find('-');
  std::string_view year = text.substr(0, dash);
  // At least four digits are needed, so "99" or "800" fails here and the caller keeps it as
  // literal text, while "0800" is year 800.
  if (year.size() < 4) return false;
  int y = 0;
  if (!number(year, y)) return false;
  part.year = negative ? -y : y;
  if (dash == std::string_view::npos) return true;
  text.remove_prefix(dash + 1);
  dash = text.find('-');
  int month = 0;
  if (text.substr(0, dash).size() != 2 || !number(text.substr(0, dash), month)) return false;
  // Besides the months 1 to 12, the codes 21 to 24 are let through; EDTF uses them for the
  // seasons. "2001-21" is stored with month 21, so readers of the field must expect values above
  // 12.
  if (!((month >= 1 && month <= 12) || (month >= 21 && month <= 24))) return false;
  part.month = static_cast<uint8_t>(month);
  if (dash == std::string_view::npos) return true;
  int day = 0;
  std::string_view d = text.substr(dash + 1);
  // A season takes no day, so "2001-21-05" fails. The lower bound also matters for signs: in
  // "2020-01--5" the last piece is "-5", two characters that convert to -5, and the test for day <
  // 1 turns it away.
  if (month > 12 || d.size() != 2 || !number(d, day) || day < 1 || day > 31) return false;
  part.day = static_cast<uint8_t>(day);
  return true;
}

}  // namespace

// Parsing does not fail from the caller's view: the result holds either a parsed date or range, or
// the trimmed input in `literal`. Blank input skips both branches and takes the literal path too.
Date parse_date(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  Date date;
  bool ok = !text.empty();
  size_t slash = text.find('/');
  if (ok && slash == std::string_view::npos) {
    DatePart part;
    // The two flags belong to the whole Date, not to one end, so "2001~/2003" marks the entire
    // range as approximate.
    ok = parse_one(text, part, date.approximate, date.uncertain);
    date.start = part;
  } else if (ok) {
    date.range = true;
    std::string_view from = text.substr(0, slash), to = text.substr(slash + 1);
    // Both pairs must have the same type to form one initializer list, so `start` and `end` have
    // to be declared alike.
    for (auto [side, slot] : {std::pair{from, &date.start}, std::pair{to, &date.end}}) {
      // An open side leaves its slot unset: "1995/.." gets a start and no end, and "/1995" the
      // reverse.
      if (side == ".." || side.empty()) continue;
      DatePart part;
      // Once one side has failed the other is no longer parsed. A second slash fails here as well:
      // for "2001/2002/2003" the right side is "2002/2003", which is not a number.
      ok = ok && parse_one(side, part, date.approximate, date.uncertain);
      *slot = part;
    }
    // A range open at both ends, such as "../..", carries no date and is kept as literal text.
    ok = ok && (date.start || date.end);
  }
  if (ok) return date;
  // Starts from a fresh Date because the failed attempt may have left traces. In "2004~/spring"
  // the left side has already set the approximate flag and the start before the right side fails.
  Date literal;
  literal.literal = std::string(text);
  return literal;
}

VariableKind variable_kind(std::string_view name) {
  // Every field of every entry asks: one lookup in place of four list scans. The first list a
  // name is in wins, as the scans had it.
  static const std::unordered_map<std::string_view, VariableKind> kinds = [] {
    // The keys are views of the string literals in the tables, which last for the whole program,
    // so nothing is copied. The static is initialized once, on the first call, and C++ makes that
    // initialization thread-safe.
    std::unordered_map<std::string_view, VariableKind> map;
    // emplace() leaves a key that is already present alone, so the order of these four loops sets
    // the precedence.
    for (std::string_view n : kNumbers) map.emplace(n, VariableKind::Number);
    for (std::string_view n : kDates) map.emplace(n, VariableKind::Date);
    for (std::string_view n : kNames) map.emplace(n, VariableKind::Name);
    for (std::string_view n : kText) map.emplace(n, VariableKind::Text);
    return map;
  }();
  auto it = kinds.find(name);
  return it == kinds.end() ? VariableKind::Unknown : it->second;
}

bool is_item_type(std::string_view type) { return among(kTypes, type); }

// Text, names and dates live in separate lists, so one name may hold a value in each, and asking
// the wrong list gives null even when another has it.
const RichText* Entry::find_text(std::string_view name) const { return find_in(text, name); }
const NameList* Entry::find_names(std::string_view name) const { return find_in(names, name); }
const Date* Entry::find_date(std::string_view name) const { return find_in(dates, name); }
// The value is taken by copy or move at the call and moved on into the list, so a caller that is
// done with it can pass it with std::move.
void Entry::set_text(std::string_view name, RichText value) { set_in(text, name, std::move(value)); }
void Entry::set_names(std::string_view name, NameList value) { set_in(names, name, std::move(value)); }
void Entry::set_date(std::string_view name, Date value) { set_in(dates, name, std::move(value)); }

}  // namespace runel::bib
