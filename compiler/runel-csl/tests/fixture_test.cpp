// The CSL processor fixtures, read from the shared conformance folder at test time: each fixture's
// style, items and citations run through the processor, the output is written in the fixtures'
// HTML-like markup and compared with the expected result. Fixtures that cannot pass yet are listed
// with their reason in fixture_known_failures.txt; a listed fixture that passes fails the test as
// much as an unlisted one that fails, so the list only shrinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "runel/bib/entry.h"
#include "runel/bib/yaml_bibliography.h"
#include "runel/csl/read.h"
#include "runel/csl/run.h"
#include "runel/formats/json.h"

namespace runel::csl {
namespace fixture_test {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored, so sections sees a byte order mark or a carriage return
// and strips it itself. A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A JSON value as the fixtures need it: numbers keep their text.
struct Json {
  enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a string, or a number's digits
  std::vector<Json> items;
  // A vector keeps the members in file order and keeps a repeated key too, in which case get
  // returns the first one.
  std::vector<std::pair<std::string, Json>> members;

  // A value that is no object has no members and so gives null. The pointer leads into this value
  // and lasts as long as it stays in place.
  const Json* get(std::string_view key) const {
    for (const auto& [k, v] : members) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  // Strings and numbers as text.
  std::optional<std::string> scalar() const {
    // Null, booleans, arrays and objects have no scalar text, which lets callers tell an
    // unsuitable value from an empty string.
    if (kind == Kind::String || kind == Kind::Number) return text;
    return std::nullopt;
  }
};

// Builds a Json tree from the reader's events with a stack of open containers. A finished value
// goes through put into the innermost open container, or becomes the root when none is open.
// m_stack and m_keys grow and shrink together, so the top key belongs to the top container.
class JsonBuilder final : public formats::DataEvents {
 public:
  bool null() override { return put(Json{}); }
  bool boolean(bool value) override {
    Json j;
    j.kind = Json::Kind::Bool;
    j.boolean = value;
    return put(std::move(j));
  }
  bool signed_int(int64_t value) override { return number(std::to_string(value)); }
  bool unsigned_int(uint64_t value) override { return number(std::to_string(value)); }
  bool signed_int128(__int128) override { return number("0"); }
  bool unsigned_int128(unsigned __int128) override { return number("0"); }
  bool float64(double value) override {
    std::ostringstream s;
    s << value;
    return number(s.str());
  }
  bool text(std::string_view value) override {
    Json j;
    j.kind = Json::Kind::String;
    j.text = std::string(value);
    return put(std::move(j));
  }
  // JSON has no byte strings, so this event is refused; it is the one handler here that returns
  // false.
  bool bytes(std::span<const uint8_t>) override { return false; }
  bool begin_seq(std::optional<size_t>) override {
    Json j;
    j.kind = Json::Kind::Array;
    m_stack.push_back(std::move(j));
    // An array has no keys, but it takes an empty slot all the same, so that close can pop both
    // stacks without asking which kind it closes.
    m_keys.emplace_back();
    return true;
  }
  bool end_seq() override { return close(); }
  bool begin_map(std::optional<size_t>) override {
    Json j;
    j.kind = Json::Kind::Object;
    m_stack.push_back(std::move(j));
    m_keys.emplace_back();
    return true;
  }
  bool key(std::string_view key) override {
    m_keys.back() = std::string(key);
    return true;
  }
  bool end_map() override { return close(); }
  // The tag is dropped, and the value that follows is stored like an untagged one.
  bool tagged(std::string_view) override { return true; }
  std::string_view error() const override { return "unexpected item"; }

  // Moves the root out, so call it once, after the reading has succeeded.
  Json take() { return std::move(m_root); }

 private:
  bool number(std::string digits) {
    Json j;
    j.kind = Json::Kind::Number;
    j.text = std::move(digits);
    return put(std::move(j));
  }
  bool put(Json j) {
    if (m_stack.empty()) {
      m_root = std::move(j);
    } else if (m_stack.back().kind == Json::Kind::Array) {
      m_stack.back().items.push_back(std::move(j));
    } else {
      // The key is the one last given to this container. A container nested under it used its own
      // slot, so the key is still there when the nested value is put.
      m_stack.back().members.emplace_back(m_keys.back(), std::move(j));
    }
    return true;
  }
  bool close() {
    // The container leaves the stack before put runs, so that put sees its parent. For {"a":[1]}
    // the end of the array leaves the object on top with the key "a", and the array is added under
    // that key.
    Json done = std::move(m_stack.back());
    m_stack.pop_back();
    m_keys.pop_back();
    return put(std::move(done));
  }

  std::vector<Json> m_stack;
  std::vector<std::string> m_keys;
  Json m_root;
};

// On failure the reader's message goes into error and the result is empty; on success error is
// left as it was.
std::optional<Json> parse_json(std::string_view text, std::string& error) {
  JsonBuilder builder;
  auto read = formats::read_json(text, builder, 256);
  if (!read.is_ok()) {
    error = read.error().message;
    return std::nullopt;
  }
  return builder.take();
}

// The sections of a fixture file: ">>== NAME ==>>" to "<<== NAME ==<<".
std::map<std::string, std::string> sections(const std::string& text, std::string& error) {
  std::map<std::string, std::string> out;
  // Some files open with a byte order mark.
  std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
  std::string line, name, body;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Returns the name in a marker line, or nothing. For ">>===== MODE =====>>" two characters are
    // cut from both ends, then equals signs and spaces are trimmed, which leaves "MODE".
    auto marker = [&](std::string_view open, std::string_view close) -> std::optional<std::string> {
      // Four characters is the least that holds both marks without sharing a character, so ">>" or
      // ">>>" does not count as a marker.
      if (line.rfind(open, 0) != 0 || line.size() < 2 * open.size()) return std::nullopt;
      if (line.compare(line.size() - close.size(), close.size(), close) != 0) return std::nullopt;
      std::string inner = line.substr(2, line.size() - 4);
      size_t a = inner.find_first_not_of("= ");
      size_t b = inner.find_last_not_of("= ");
      if (a == std::string::npos) return std::nullopt;
      return inner.substr(a, b - a + 1);
    };
    // Lines outside a section are skipped, so a fixture can carry free text between its sections.
    if (!inside) {
      if (auto n = marker(">>", ">>")) {
        name = *n;
        body.clear();
        inside = true;
      }
      continue;
    }
    // An end marker ends the section if it carries the section's own name; one with another name
    // is body text like the rest.
    if (auto n = marker("<<", "<<"); n && *n == name) {
      // The loop adds a newline after the last line too. Taking one off lets the body compare
      // equal to output without a final newline, while blank lines before the end marker keep
      // their own.
      if (!body.empty() && body.back() == '\n') body.pop_back();
      out[name] = body;
      inside = false;
      continue;
    }
    body += line;
    body += '\n';
  }
  // The unclosed section is not in the result, but those closed before it are.
  if (inside) error = "section " + name + " is not closed";
  return out;
}

// CSL-JSON names: particles that the input leaves inside the family or given name are split off,
// as CSL-JSON readers do unless the name says otherwise.
bool is_particle(std::string_view word) {
  if (word.empty()) return false;
  // The test is on the first byte and for ASCII letters: "von" is a particle by it and "Van" is
  // not. "D'" counts because of its closing apostrophe, whatever its case.
  unsigned char c = static_cast<unsigned char>(word[0]);
  if (c >= 'a' && c <= 'z') return true;
  return word.back() == '\'' || word == "d'" || word == "l'";
}

// Copies the name's fields, then splits in a fixed order: glued prefixes, leading words of the
// family name, quotes, trailing words of the given name, suffix. A particle that is already set,
// by the input or by an earlier step, stops the later steps from splitting for it again.
NameValue read_name(const Json& j) {
  NameValue n;
  auto field = [&](std::string_view key) -> std::string {
    const Json* v = j.get(key);
    auto s = v ? v->scalar() : std::nullopt;
    return s ? *s : std::string();
  };
  n.family = field("family");
  n.given = field("given");
  n.literal = field("literal");
  n.non_dropping_particle = field("non-dropping-particle");
  n.dropping_particle = field("dropping-particle");
  n.suffix = field("suffix");
  // A literal name is kept whole, so none of the splitting below touches it.
  if (!n.literal.empty()) return n;
  if (n.family.empty() && n.given.empty()) return n;
  const Json* parse = j.get("parse-names");
  // Splitting is on unless the input says false outright; a missing or non-boolean "parse-names"
  // leaves it on.
  bool parse_names = !parse || parse->kind != Json::Kind::Bool || parse->boolean;
  if (!parse_names) return n;
  // A hyphenated lower-case prefix ("al-One") is a particle too.
  if (n.non_dropping_particle.empty() && n.family.size() > 1 && n.family[0] >= 'a' && n.family[0] <= 'z') {
    size_t hyphen = n.family.find('-');
    // The hyphen must come before the first space and must not end the name. "al-One" gives "al-"
    // and "One", while in "von Smith-Jones" the space comes first and the name is left for the
    // word split below. Without a space, find returns the largest size_t, which also passes the
    // test.
    if (hyphen != std::string::npos && n.family.find(' ') > hyphen && hyphen + 1 < n.family.size()) {
      n.non_dropping_particle = n.family.substr(0, hyphen + 1);
      n.family = n.family.substr(hyphen + 1);
    }
  }
  // So is a lower-case one glued on with an apostrophe ("d'Aubignac").
  if (n.non_dropping_particle.empty() && n.family.size() > 3 && n.family[0] >= 'a' && n.family[0] <= 'z') {
    size_t apostrophe = n.family.find('\'');
    // A capital must follow the apostrophe: "d'Aubignac" becomes "d'" and "Aubignac", while
    // "o'neil" stays whole.
    if (apostrophe != std::string::npos && apostrophe + 1 < n.family.size() && n.family.find(' ') > apostrophe &&
        n.family[apostrophe + 1] >= 'A' && n.family[apostrophe + 1] <= 'Z') {
      n.non_dropping_particle = n.family.substr(0, apostrophe + 1);
      n.family = n.family.substr(apostrophe + 1);
    }
  }
  // Lower-case words leading the family name are its non-dropping particle.
  if (n.non_dropping_particle.empty() && !n.family.empty() && n.family.front() != '"') {
    // Walks over words that end in a space, so the last word always stays as the family name. For
    // "de la Cruz" split moves to 3 and then to 6, which gives the particle "de la" and the family
    // "Cruz".
    size_t at = 0;
    size_t split = 0;
    while (true) {
      size_t space = n.family.find(' ', at);
      if (space == std::string::npos) break;
      if (!is_particle(std::string_view(n.family).substr(at, space - at))) break;
      split = space + 1;
      at = space + 1;
    }
    if (split > 0) {
      // A particle ending in an apostrophe keeps the space written after it.
      bool spaced = n.family[split - 2] == '\'';
      n.non_dropping_particle = n.family.substr(0, spaced ? split : split - 1);
      n.family = n.family.substr(split);
    }
  }
  // Quotes protect a family name from the splits above, each of which refuses a leading quote.
  // They have done their work by now and come off: a quoted "van Beethoven" keeps both words as
  // the family name.
  if (n.family.size() > 1 && n.family.front() == '"' && n.family.back() == '"')
    n.family = n.family.substr(1, n.family.size() - 2);
  // Lower-case words ending the given name are its dropping particle.
  if (n.dropping_particle.empty() && !n.given.empty()) {
    // Walks backwards from the end. For "Ludwig van" the space at 6 sets off "van", split becomes
    // 6, and the next search finds no space, so the given name is "Ludwig" and the particle "van".
    // A given name of one word has no space and is left alone.
    size_t end = n.given.size();
    size_t split = end;
    while (true) {
      size_t space = n.given.rfind(' ', split == 0 ? 0 : split - 1);
      if (space == std::string::npos || split == 0) break;
      std::string_view word = std::string_view(n.given).substr(space + 1, split - space - 1);
      if (!is_particle(word)) break;
      split = space;
    }
    if (split < end) {
      n.dropping_particle = n.given.substr(split + 1);
      n.given = n.given.substr(0, split);
    }
  }
  // "Doe, Jr." written in the given name: the suffix follows a comma, "John,! Jr." keeps it.
  if (n.suffix.empty()) {
    // A comma that ends the given name starts no suffix and stays. "John, Jr." gives "John" and
    // "Jr."; "John,! Jr." gives the same two parts and also sets comma_suffix.
    if (size_t comma = n.given.find(','); comma != std::string::npos && comma + 1 < n.given.size()) {
      std::string rest = n.given.substr(comma + 1);
      n.given = n.given.substr(0, comma);
      if (!rest.empty() && rest[0] == '!') {
        n.comma_suffix = true;
        rest.erase(0, 1);
      }
      size_t start = rest.find_first_not_of(' ');
      n.suffix = start == std::string::npos ? std::string() : rest.substr(start);
    }
  }
  // This field can turn the comma on but not off: a false value does not undo the "!" mark found
  // above.
  if (const Json* comma = j.get("comma-suffix"))
    n.comma_suffix = n.comma_suffix || (comma->kind == Json::Kind::Bool && comma->boolean);
  return n;
}

// Missing, empty or non-numeric text gives 0. strtol stops at the first character that does not
// fit, so "12th" gives 12, and the fixed base 10 reads "08" as 8.
int to_int(const Json& j) {
  auto s = j.scalar();
  if (!s || s->empty()) return 0;
  char* end = nullptr;
  long v = std::strtol(s->c_str(), &end, 10);
  return static_cast<int>(v);
}

// Takes a string or an object; another kind gives no date, and read_item then stores none.
std::optional<DateValue> read_date(const Json& j) {
  DateValue d;
  if (j.kind == Json::Kind::String) {
    // A bare string date: EDTF, or else literal text.
    bib::Date parsed = bib::parse_date(j.text);
    // Text that the parser takes as literal, or finds no start in, is kept whole as the literal.
    if (!parsed.literal.empty() || !parsed.start) {
      d.literal = j.text;
      return d;
    }
    d.start = DateValueParts{parsed.start->year, parsed.start->month, parsed.start->day, 0};
    if (parsed.end) d.end = DateValueParts{parsed.end->year, parsed.end->month, parsed.end->day, 0};
    return d;
  }
  if (j.kind != Json::Kind::Object) return std::nullopt;
  // Takes one [year, month, day] list, which may be shorter; parts it lacks keep their defaults.
  // Elements may be numbers or strings, since to_int reads both.
  auto parts = [](const Json& p) {
    DateValueParts out;
    if (p.items.size() > 0) out.year = to_int(p.items[0]);
    if (p.items.size() > 1) out.month = to_int(p.items[1]);
    if (p.items.size() > 2) out.day = to_int(p.items[2]);
    // Months 13 to 20 and 21 to 24 are seasons.
    if (out.month > 12 && out.month <= 20) {
      // The run of four repeats: 13 to 16 give seasons 1 to 4, and 17 to 20 give them again, so 18
      // is (18 - 13) % 4 + 1 = 2. The month is cleared so that the date does not carry both.
      out.season = (out.month - 13) % 4 + 1;
      out.month = 0;
    } else if (out.month >= 21 && out.month <= 24) {
      out.season = out.month - 20;
      out.month = 0;
    }
    return out;
  };
  if (const Json* dp = j.get("date-parts"); dp && dp->kind == Json::Kind::Array) {
    if (!dp->items.empty() && dp->items[0].kind == Json::Kind::Array) d.start = parts(dp->items[0]);
    // An empty second list is no end date, so the date stays a single one and not a range.
    if (dp->items.size() > 1 && dp->items[1].kind == Json::Kind::Array && !dp->items[1].items.empty())
      d.end = parts(dp->items[1]);
  }
  if (const Json* season = j.get("season")) {
    // An explicit season replaces one taken from the month number. A value outside 1 to 4 is
    // ignored and leaves that one in place.
    if (int s = to_int(*season); s >= 1 && s <= 4) d.start.season = s;
  }
  if (const Json* circa = j.get("circa")) {
    // A boolean counts as it is and a number when it is not 0. A string counts whatever it says,
    // since circa may be written as a word.
    d.circa = circa->kind == Json::Kind::Bool ? circa->boolean : to_int(*circa) != 0 || circa->kind == Json::Kind::String;
  }
  if (const Json* literal = j.get("literal"); literal && literal->scalar()) d.literal = *literal->scalar();
  // The raw text is a fallback for a date that has neither a year nor a literal. It goes through
  // the string branch above, which does not recurse, so the nesting ends after one step.
  if (const Json* raw = j.get("raw"); raw && raw->scalar() && d.start.year == 0 && d.literal.empty()) {
    Json text;
    text.kind = Json::Kind::String;
    text.text = *raw->scalar();
    return read_date(text);
  }
  return d;
}

const std::set<std::string_view>& name_variables() {
  // The views point at string literals, which last for the whole program, so the set can hold them
  // without copies.
  static const std::set<std::string_view> names{
      "author", "chair", "collection-editor", "compiler", "composer", "container-author", "contributor",
      "curator", "director", "editor", "editorial-director", "executive-producer", "guest", "host",
      "illustrator", "interviewer", "narrator", "organizer", "original-author", "performer", "producer",
      "recipient", "reviewed-author", "script-writer", "series-creator", "translator", "editortranslator"};
  return names;
}

// CSL-JSON writes small capitals as a styled span; the rich-text reader knows them as <sc>.
std::string small_caps_tags(const std::string& text) {
  // Text without a span needs no rewriting and is returned as it came.
  if (text.find("<span") == std::string::npos) return text;
  // The match is on this exact spelling; a span written differently is copied as an ordinary one.
  static constexpr std::string_view kOpen = "<span style=\"font-variant:small-caps;\">";
  std::string out;
  // A closing tag does not say which span it closes, so the kinds of the open spans are stacked.
  // With a small-caps span around a plain one, the first "</span>" stays as it is and the second
  // becomes "</sc>".
  std::vector<bool> small_caps;  // per open span
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, kOpen.size(), kOpen) == 0) {
      out += "<sc>";
      small_caps.push_back(true);
      i += kOpen.size();
    } else if (text.compare(i, 5, "<span") == 0) {
      small_caps.push_back(false);
      // Copying the "<" is enough to move past this test; the rest of the tag follows through the
      // last branch, character by character.
      out += text[i++];
    } else if (text.compare(i, 7, "</span>") == 0 && !small_caps.empty()) {
      out += small_caps.back() ? "</sc>" : "</span>";
      small_caps.pop_back();
      i += 7;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Sorts the members by key, and the order of the tests matters: names, then dates, then numbers,
// then text. A name variable that is no array falls through to the later tests. A value that fits
// none of them, such as an array under a text variable, is left out.
Item read_item(const Json& j) {
  Item item;
  for (const auto& [key, value] : j.members) {
    if (key == "id") {
      item.id = value.scalar().value_or("");
    } else if (key == "type") {
      item.type = value.scalar().value_or("article");
    } else if (name_variables().count(key) && value.kind == Json::Kind::Array) {
      std::vector<NameValue>& names = item.names[key];
      for (const Json& n : value.items) names.push_back(read_name(n));
    } else if (bib::variable_kind(key) == bib::VariableKind::Date) {
      if (auto d = read_date(value)) item.dates[key] = std::move(*d);
    } else if (auto s = value.scalar(); s && bib::variable_kind(key) == bib::VariableKind::Number) {
      // Number variables are taken as they are, markup included.
      item.variables[key] = *s;
    } else if (auto s = value.scalar()) {
      bib::RichText rich = bib::csl_rich_text(small_caps_tags(*s));
      // The plain form is stored whether or not there is markup.
      item.variables[key] = rich.plain();
      bool plain = true;
      for (const bib::Segment& seg : rich.segments) plain = plain && seg.kind == bib::Segment::Kind::Text && !seg.marks;
      // When the rich-text reader gives no segments, the text is kept as written instead of
      // becoming empty.
      if (rich.segments.empty()) item.variables[key] = *s;
      // The rich form is kept only where it says more than the plain one, that is, where a segment
      // has marks or is not text.
      if (!plain) item.rich[key] = std::move(rich);
    }
  }
  return item;
}

// The markup of the expected results.
void escape(std::string& out, std::string_view text) {
  // The result is compared with the fixture character for character, so the numeric form of these
  // entities matters. Quotes pass through unchanged.
  for (char c : text) {
    if (c == '&') {
      out += "&#38;";
    } else if (c == '<') {
      out += "&#60;";
    } else if (c == '>') {
      out += "&#62;";
    } else {
      out += c;
    }
  }
}

// Formatting is flat in the output tree, so markup nests it in a fixed order, outermost first.
struct Atom {
  std::string text;  // escaped
  OutputFormatting formatting;
};

// Gives an atom's value at one nesting level, where 0 means no tag; this relies on 0 being the
// normal value of each enum used here. Levels 5 to 7 sit inside 0 to 4 and undo them. In an italic
// title with a flipped word, level 1 is italic for the whole title, which makes a single <i>, and
// level 5 wraps just that word in a normal span.
int level_value(const OutputFormatting& f, int level) {
  switch (level) {
    case 0: return static_cast<int>(f.font_weight);
    // Flipped text stays inside the enclosing run and sets itself apart within it.
    case 1: return static_cast<int>(f.style_flipped ? FontStyle::Italic : f.font_style);
    case 2: return static_cast<int>(f.variant_flipped ? FontVariant::SmallCaps : f.font_variant);
    case 3: return static_cast<int>(f.text_decoration);
    case 4:
      // Text on the baseline within a raised or lowered run reports the run's alignment here, so
      // it stays in one tag with its neighbours; level 7 then sets it back.
      if (f.baseline_within != VerticalAlign::Baseline) return static_cast<int>(f.baseline_within);
      return f.vertical_align ? static_cast<int>(*f.vertical_align) : 0;
    case 5: return f.style_flipped;
    case 6: return f.variant_flipped;
    default: return f.baseline_within != VerticalAlign::Baseline;
  }
}

// Called for values other than 0. Where a level has one possible tag, the value is not looked at;
// the default case serves level 4.
std::pair<std::string, std::string> level_tags(int level, int value) {
  switch (level) {
    case 0:
      if (value == static_cast<int>(FontWeight::Bold)) return {"<b>", "</b>"};
      return {"<span style=\"font-weight:light;\">", "</span>"};
    case 1:
      if (value == static_cast<int>(FontStyle::Italic)) return {"<i>", "</i>"};
      return {"<span style=\"font-style:oblique;\">", "</span>"};
    case 2: return {"<span style=\"font-variant:small-caps;\">", "</span>"};
    case 3: return {"<span style=\"text-decoration:underline;\">", "</span>"};
    case 5: return {"<span style=\"font-style:normal;\">", "</span>"};
    case 6: return {"<span style=\"font-variant:normal;\">", "</span>"};
    case 7: return {"<span style=\"baseline\">", "</span>"};
    default:
      if (value == static_cast<int>(VerticalAlign::Sup)) return {"<sup>", "</sup>"};
      if (value == static_cast<int>(VerticalAlign::Sub)) return {"<sub>", "</sub>"};
      return {"<span style=\"baseline\">", "</span>"};
  }
}

// Writes the atoms in [from, to) by cutting them into the longest runs of equal value at this
// level and writing each run one level deeper. Bold "a", bold italic "b" and plain "c" give
// <b>a<i>b</i></b>c: level 0 joins the first two, and level 1 sets "b" apart.
void markup_atoms(std::string& out, const std::vector<Atom>& atoms, size_t from, size_t to, int level) {
  // Past the last level of level_value nothing is left to nest, so the text itself is written. It
  // is already escaped.
  if (level > 7) {
    for (size_t i = from; i < to; i++) out += atoms[i].text;
    return;
  }
  size_t i = from;
  while (i < to) {
    int value = level_value(atoms[i].formatting, level);
    // The first comparison is of atom i with itself, so a run holds at least one atom and the loop
    // moves on.
    size_t j = i;
    while (j < to && level_value(atoms[j].formatting, level) == value) j++;
    if (value == 0) {
      markup_atoms(out, atoms, i, j, level + 1);
    } else {
      auto [open, close] = level_tags(level, value);
      out += open;
      markup_atoms(out, atoms, i, j, level + 1);
      out += close;
    }
    i = j;
  }
}

const char* display_class(Display d) {
  switch (d) {
    case Display::Block: return "csl-block";
    case Display::LeftMargin: return "csl-left-margin";
    case Display::RightInline: return "csl-right-inline";
    case Display::Indent: return "csl-indent";
    case Display::None: break;
  }
  return "";
}

// Collects text as atoms and turns them into markup at block borders, so that a formatting run can
// span several output nodes. An object serves for one write, because write moves its output away.
class Markup {
 public:
  std::string write(const OutputNodes& nodes) {
    walk(nodes);
    flush();
    return std::move(m_out);
  }

 private:
  void walk(const OutputNodes& nodes) {
    for (const OutputNode& n : nodes) {
      if (const auto* t = std::get_if<OutputText>(&n.node)) {
        Atom a;
        escape(a.text, t->text);
        a.formatting = t->formatting;
        m_atoms.push_back(std::move(a));
      } else if (const auto* e = std::get_if<OutputElement>(&n.node)) {
        if (e->display == Display::None) {
          // An element without a display mode adds no markup, and its text joins the atoms around
          // it, so equal formatting merges across its edges.
          walk(e->children);
          continue;
        }
        // Text gathered so far belongs before the block, so it must be written before the opening
        // tag.
        flush();
        m_out += "<div class=\"";
        m_out += display_class(e->display);
        m_out += "\">";
        walk(e->children);
        // Writes what the children gathered while the block is still open; otherwise it would land
        // after the closing tag.
        flush();
        m_out += "</div>";
      } else if (const auto* m = std::get_if<OutputMath>(&n.node)) {
        Atom a;
        escape(a.text, m->text);
        m_atoms.push_back(std::move(a));
      } else if (const auto* l = std::get_if<OutputLink>(&n.node)) {
        Atom a;
        // Only the link's text is printed, not its target.
        escape(a.text, l->text.text);
        a.formatting = l->text.formatting;
        m_atoms.push_back(std::move(a));
      } else if (const auto* p = std::get_if<OutputPlaceholder>(&n.node)) {
        m_atoms.push_back(Atom{"{locator}", p->formatting});
      }
    }
  }
  void flush() {
    markup_atoms(m_out, m_atoms, 0, m_atoms.size(), 0);
    m_atoms.clear();
  }

  std::string m_out;
  std::vector<Atom> m_atoms;
};

// Looks through elements without a display mode, at whatever depth; bibliography_markup uses the
// result to choose its line breaks.
bool has_display(const OutputNodes& nodes) {
  for (const OutputNode& n : nodes) {
    if (const auto* e = std::get_if<OutputElement>(&n.node)) {
      if (e->display != Display::None || has_display(e->children)) return true;
    }
  }
  return false;
}

// Follows just the first node at each depth, so a block after leading text does not count.
bool starts_with_display(const OutputNodes& nodes) {
  if (nodes.empty()) return false;
  const auto* e = std::get_if<OutputElement>(&nodes.front().node);
  if (!e) return false;
  return e->display != Display::None || starts_with_display(e->children);
}

std::string bibliography_markup(const RenderedBibliography& bib) {
  std::string out = "<div class=\"csl-bib-body\">\n";
  for (const RenderedReference& ref : bib.references) {
    OutputNodes entry;
    if (ref.first_field) {
      // A copy, since the rendered bibliography is const and the display mode changes below.
      // std::get throws if the first field is not an element.
      OutputElement first = std::get<OutputElement>(ref.first_field->node);
      first.display = Display::LeftMargin;
      entry.push_back(OutputNode{std::move(first)});
      entry.push_back(OutputNode{OutputElement{ref.content, Display::RightInline, std::nullopt}});
    } else {
      entry = ref.content;
    }
    out += "  <div class=\"csl-entry\">";
    // The white space is part of the compared result. An entry that opens with a block starts on
    // its own line, and one with a block anywhere closes on its own line, so an entry with text
    // before its block gets the second break alone.
    if (starts_with_display(entry)) out += "\n    ";
    out += Markup().write(entry);
    if (has_display(entry)) out += "\n  ";
    out += "</div>\n";
  }
  out += "</div>";
  return out;
}

std::string citation_markup(const OutputElement& citation) {
  // A citation that renders to nothing is shown as this message, so it is visible in the compared
  // output.
  std::string text = Markup().write(citation.children);
  if (text.empty()) return "[CSL STYLE ERROR: reference with no printed form.]";
  return text;
}

uint64_t hash_text(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  // The order of the bytes counts, since each step multiplies what came before. The cast makes the
  // result the same whether char is signed or not, and unsigned arithmetic wraps on overflow.
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

struct Fixture {
  std::string mode;
  Style style;
  // A deque, because by_id and the citations keep pointers to the items: adding at its end leaves
  // the earlier ones in place, which a vector would not promise.
  std::deque<Item> items;
  std::map<std::string, const Item*> by_id;
};

// Turns one cite object into a CitationItem that points into the fixture. An unknown id clears ok
// and leaves the item null, which the caller must test; ok is not set to true here, so one flag
// can serve a whole list.
CitationItem read_cite(const Json& j, const Fixture& f, bool& ok) {
  CitationItem c;
  std::string id = j.get("id") ? j.get("id")->scalar().value_or("") : "";
  auto found = f.by_id.find(id);
  if (found == f.by_id.end()) {
    ok = false;
    return c;
  }
  c.item = found->second;
  auto text = [&](std::string_view key) -> std::string {
    const Json* v = j.get(key);
    return v && v->scalar() ? *v->scalar() : std::string();
  };
  // A label counts only together with a locator.
  if (std::string locator = text("locator"); !locator.empty()) {
    c.locator = true;
    c.locator_text = locator;
    if (std::string label = text("label"); !label.empty()) c.label = label;
    c.locator_hash = hash_text(c.label + "\n" + locator);
  }
  c.prefix = text("prefix");
  c.suffix = text("suffix");
  auto flag = [&](std::string_view key) {
    const Json* v = j.get(key);
    // True, or a number whose text is not "0"; a string does not set the flag.
    return v && ((v->kind == Json::Kind::Bool && v->boolean) || (v->kind == Json::Kind::Number && v->text != "0"));
  };
  if (flag("author-only")) c.purpose = CitationPurpose::Author;
  return c;
}

struct Outcome {
  std::string actual;
  std::string error;  // the fixture could not be run
  std::vector<std::string> warnings = {};
};

// Runs one fixture from its text to its markup. The sections are split and checked, the style and
// items are read into a Fixture, and a request is built from CITATIONS, from CITATION-ITEMS or
// from the items alone. A problem met on the way returns early with the error set and no actual
// text.
Outcome run_fixture(const std::string& text) {
  Outcome out;
  std::string error;
  std::map<std::string, std::string> s = sections(text, error);
  if (!error.empty()) return {{}, error};
  for (const char* need : {"MODE", "CSL", "INPUT", "RESULT"}) {
    if (!s.count(need)) return {{}, std::string("no ") + need + " section"};
  }
  Fixture f;
  f.mode = s["MODE"];
  auto style = read_style(s["CSL"]);
  if (!style.is_ok()) return {{}, "style: " + style.error().message};
  f.style = std::move(style.value());
  auto input = parse_json(s["INPUT"], error);
  if (!input || input->kind != Json::Kind::Array) return {{}, "input: " + error};
  std::vector<const Item*> listed;
  for (const Json& j : input->items) {
    // The reference stays good while more items are added, so its address can go into by_id and
    // listed.
    const Item& item = f.items.emplace_back(read_item(j));
    // A second item of an id already given is dropped with a warning; the first stands.
    if (!f.by_id.emplace(item.id, &item).second) {
      out.warnings.push_back("duplicate item id `" + item.id + "`: the first item is kept");
      continue;
    }
    // Holds the distinct items in input order, which the runs without CITATIONS use.
    listed.push_back(&item);
  }
  // The processor picks the style's default-locale.
  std::string locale;
  RunRequest request;
  // The request points into f, so f has to stay in place until the run is over.
  request.bibliography.style = &f.style;
  request.bibliography.locale = locale;
  auto cite_list = [&](const Json& list, std::vector<CitationItem>& into) {
    bool ok = true;
    for (const Json& c : list.items) {
      CitationItem item = read_cite(c, f, ok);
      // A cite with an unknown id is left out, and the rest of its citation still runs.
      if (item.item) into.push_back(std::move(item));
    }
    return ok;
  };
  // CITATIONS comes before the other forms: this branch returns on every path, so CITATION-ITEMS
  // is not read when both are present.
  if (s.count("CITATIONS")) {
    auto citations = parse_json(s["CITATIONS"], error);
    if (!citations || citations->kind != Json::Kind::Array) return {{}, "citations: " + error};
    for (const Json& step : citations->items) {
      // Checking the steps up front is what lets the code below use items[0] and its citationID
      // without testing them again.
      if (step.kind != Json::Kind::Array || step.items.empty() || !step.items[0].get("citationID"))
        return {{}, "citations: a step is no [citation, before, after]"};
    }
    // Each step inserts or replaces one citation, between the citations it names before and after;
    // the result shows them all after the last step, those the last step changed marked ">>".
    struct State {
      // The three lists run in parallel: the same index means the same citation in order, texts
      // and notes.
      std::vector<std::string> order;
      std::vector<std::string> texts;
      std::vector<std::optional<size_t>> notes;
      std::optional<RenderedBibliography> bibliography;
    };
    // Replays the first steps from nothing and runs the processor once, on the state they lead to.
    // Called with the full count and with one less, it gives the two states to compare.
    auto after_steps = [&](size_t steps) {
      std::map<std::string, std::vector<CitationItem>> by_id;
      std::map<std::string, std::optional<size_t>> notes;
      State state;
      for (size_t k = 0; k < steps; k++) {
        const Json& step = citations->items[k];
        std::string id = step.items[0].get("citationID")->scalar().value_or("");
        std::vector<CitationItem> cites;
        if (const Json* items = step.items[0].get("citationItems")) cite_list(*items, cites);
        // A step with an id seen before replaces that citation's cites.
        by_id[id] = std::move(cites);
        if (const Json* properties = step.items[0].get("properties")) {
          const Json* index = properties->get("noteIndex");
          int n = index ? to_int(*index) : 0;
          // A note index of 0, or none, means the citation stands in no note.
          notes[id] = n > 0 ? std::optional<size_t>(static_cast<size_t>(n)) : std::nullopt;
        }
        // A step lists the whole order around its citation, so the last step's order replaces the
        // earlier ones; cites and notes carry over.
        state.order.clear();
        auto ids = [&](size_t at) {
          if (step.items.size() <= at) return;
          // Each entry is [citationID, noteIndex]: the citations around it, in their notes now.
          for (const Json& p : step.items[at].items) {
            if (p.kind != Json::Kind::Array || p.items.empty()) continue;
            std::string other = p.items[0].scalar().value_or("");
            state.order.push_back(other);
            if (p.items.size() > 1) {
              int n = to_int(p.items[1]);
              notes[other] = n > 0 ? std::optional<size_t>(static_cast<size_t>(n)) : std::nullopt;
            }
          }
        };
        // Element 1 holds the citations before this one and element 2 those after it, so the order
        // of these three statements is the document order.
        ids(1);
        state.order.push_back(id);
        ids(2);
      }
      RunRequest r = request;
      std::set<const Item*> seen;
      for (const std::string& cid : state.order) {
        state.notes.push_back(notes[cid]);
        r.citations.push_back(CitationRequest{by_id[cid], locale, nullptr, notes[cid]});
        for (const CitationItem& ci : by_id[cid]) {
          // The bibliography gets an item once, at its first citation. Comparing pointers is
          // enough, since an id leads to a single item.
          if (seen.insert(ci.item).second) r.bibliography.items.push_back(ci.item);
        }
      }
      RunResult result = run(r);
      for (const OutputElement& e : result.citations) state.texts.push_back(citation_markup(e));
      state.bibliography = std::move(result.bibliography);
      return state;
    };
    size_t steps = citations->items.size();
    State now = after_steps(steps);
    if (f.mode == "bibliography") {
      if (now.bibliography) out.actual = bibliography_markup(*now.bibliography);
      return out;
    }
    // A citation changed when its text or its note did.
    std::map<std::string, std::pair<std::string, std::optional<size_t>>> previous;
    // With a single step there is no earlier state, previous stays empty, and the citations shown
    // count as changed.
    if (steps > 1) {
      State then = after_steps(steps - 1);
      for (size_t i = 0; i < then.order.size(); i++) previous[then.order[i]] = {then.texts[i], then.notes[i]};
    }
    std::string last = citations->items.back().items[0].get("citationID")->scalar().value_or("");
    for (size_t i = 0; i < now.order.size(); i++) {
      auto p = previous.find(now.order[i]);
      // The test for a missing entry must come before those that read p->second.
      bool changed = now.order[i] == last || p == previous.end() || p->second.first != now.texts[i] ||
                     p->second.second != now.notes[i];
      // Two citations of which the second changed print as "..[0] text" and ">>[1] text", joined
      // by a newline, with none at the end.
      out.actual += (i ? "\n" : "") + std::string(changed ? ">>" : "..") + "[" + std::to_string(i) + "] " + now.texts[i];
    }
    return out;
  }
  // Without CITATIONS the bibliography takes the listed items whether or not they are cited.
  request.bibliography.items = listed;
  if (s.count("CITATION-ITEMS")) {
    auto citations = parse_json(s["CITATION-ITEMS"], error);
    if (!citations || citations->kind != Json::Kind::Array) return {{}, "citation items: " + error};
    // Each inner list becomes one citation, printed on its own line.
    for (const Json& list : citations->items) {
      CitationRequest c{{}, locale};
      cite_list(list, c.items);
      request.citations.push_back(std::move(c));
    }
  } else if (f.mode == "citation") {
    // With no citations given, citation mode cites the listed items together, in input order, in a
    // single citation.
    CitationRequest c{{}, locale};
    for (const Item* item : listed) {
      CitationItem ci;
      ci.item = item;
      c.items.push_back(ci);
    }
    request.citations.push_back(std::move(c));
  }
  RunResult result = run(request);
  if (f.mode == "bibliography") {
    if (result.bibliography) out.actual = bibliography_markup(*result.bibliography);
    return out;
  }
  for (size_t i = 0; i < result.citations.size(); i++)
    out.actual += (i ? "\n" : "") + citation_markup(result.citations[i]);
  return out;
}

// The list of fixtures expected to fail: "name  reason" per line, "#" comments.
std::map<std::string, std::string> known_failures() {
  std::map<std::string, std::string> out;
  // A list that cannot be read gives an empty map, so failing fixtures then count as unlisted.
  std::istringstream in(read_file(RUNEL_CSL_KNOWN_FAILURES));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find_first_of(" \t");
    // Without a space the name is the whole line, because substr stops at the end, and the reason
    // is empty.
    std::string name = line.substr(0, space);
    std::string reason = space == std::string::npos ? std::string() : line.substr(line.find_first_not_of(" \t", space));
    out[name] = reason;
  }
  return out;
}

TEST(CslFixtures, EveryFixtureMatchesOrIsListed) {
  fs::path folder = fs::path(RUNEL_CSL_FIXTURES) / "humans";
  ASSERT_TRUE(fs::is_directory(folder)) << "the CSL fixtures are missing: " << folder;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".txt") files.push_back(e.path());
  }
  // Directory order is unspecified; sorting keeps the reports in the same order from run to run.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no fixtures in " << folder;
  std::map<std::string, std::string> known = known_failures();
  std::set<std::string> names;
  size_t passed = 0;
  // Names one fixture, by file name without extension, to run alone.
  const char* only = std::getenv("RUNEL_CSL_FIXTURE");
  // Being set is enough, whatever the value; listed failures are then reported with their texts
  // too, and so fail the test.
  const bool verbose = std::getenv("RUNEL_CSL_FIXTURE_VERBOSE") != nullptr;
  for (const fs::path& file : files) {
    std::string name = file.stem().string();
    if (only && name != only) continue;
    names.insert(name);
    std::string text = read_file(file);
    std::string error;
    // The error is not looked at here, since run_fixture splits the same text again and reports
    // it.
    std::string expected = sections(text, error)["RESULT"];
    Outcome outcome = run_fixture(text);
    for (const std::string& w : outcome.warnings) std::printf("%s: warning: %s\n", name.c_str(), w.c_str());
    // A fixture that could not run has an empty actual text, so the error must be tested too, or
    // an empty expected result would pass.
    bool pass = outcome.error.empty() && outcome.actual == expected;
    passed += pass ? 1 : 0;
    bool listed = known.count(name) > 0;
    if (pass && listed) ADD_FAILURE() << name << " passes now: take it off the known failures";
    if (!pass && (!listed || verbose)) {
      ADD_FAILURE() << name << (outcome.error.empty() ? "" : " could not run: " + outcome.error)
                    << "\nexpected:\n" << expected << "\nactual:\n" << outcome.actual;
    }
  }
  // When one fixture is run alone, names holds at most that one, and the other listed names would
  // wrongly seem to be gone.
  if (!only) {
    for (const auto& [name, reason] : known) {
      if (!names.count(name)) ADD_FAILURE() << name << " is listed as failing but there is no such fixture";
    }
  }
  std::printf("CSL fixtures: %zu of %zu pass\n", passed, names.size());
}

}  // namespace fixture_test
}  // namespace runel::csl
