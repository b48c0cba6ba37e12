/*
 * Turns the text of a YAML bibliography into a list of entries, or into one error that points at
 * the node at fault. The text is parsed into a tree first; EntryReader then tells two layouts
 * apart, a mapping from keys to entries and a list whose items carry an id, and hands both to the
 * same per-entry reader. That one sends a field to the text, name or date reader by its variable
 * kind. The first failure ends the reading, so a caller gets the whole list or none of it. Field
 * text passes through csl_rich_text, which turns tags and dollar signs into marked segments.
 */
#include "runel/bib/yaml_bibliography.h"

#include <cmath>
#include <cstring>

#include "runel/formats/yaml_tree.h"

namespace runel::bib {

namespace {

using formats::YamlNode;
using formats::YamlTree;
using Kind = YamlNode::Kind;

// Bounds the nesting the YAML parser accepts. The reader below walks fixed shapes without
// recursion, so it needs no limit of its own.
constexpr size_t kMaxDepth = 256;

struct Tag {
  const char* open;
  const char* close;
  uint8_t mark;
};

// The marks are combined with OR when tags nest, so each must be a bit of its own. No opening tag
// is a prefix of another, so the order of the rows does not matter.
constexpr Tag kTags[] = {
    {"<i>", "</i>", Segment::Italic},      {"<b>", "</b>", Segment::Bold},
    {"<sc>", "</sc>", Segment::SmallCaps}, {"<sup>", "</sup>", Segment::Sup},
    {"<sub>", "</sub>", Segment::Sub},     {"<span class=\"nocase\">", "</span>", Segment::NoCase}};

// Keeps a view of the text and a reference to the tree, so both must outlive the reader. The text
// serves only to work out lines and columns for errors.
class EntryReader {
 public:
  EntryReader(std::string_view text, const YamlTree& tree) : m_text(text), m_tree(tree) {}

  // Only the first YAML document is read. Text without a document, or with a null root, is an
  // empty bibliography and not an error.
  Result<std::vector<Entry>, YamlBibError> run() {
    std::vector<Entry> out;
    if (m_tree.documents.empty()) return out;
    const YamlNode& root = node(m_tree.documents[0]);
    if (root.kind == Kind::Null) return out;
    const YamlNode* list = &root;
    // A mapping's children alternate key and value, so two children mean one pair. A "references"
    // key beside other keys, or one holding a mapping, is read as an ordinary entry key.
    if (root.kind == Kind::Map && root.children.size() == 2 && key_text(root.children[0]) == "references" &&
        node(root.children[1]).kind == Kind::Seq)
      list = &node(root.children[1]);
    if (list->kind == Kind::Seq) {
      // CSL-YAML: each entry carries its key.
      for (uint32_t item : list->children) {
        const YamlNode& n = node(item);
        if (n.kind != Kind::Map) return Err(wrong(n, "expected an entry mapping"));
        std::optional<uint32_t> id;
        // The id may stand anywhere in the mapping, so it is looked up before the entry is read;
        // entry() then skips it. Were there two, the last would count.
        for (size_t i = 0; i + 1 < n.children.size(); i += 2) {
          if (key_text(n.children[i]) == "id") id = n.children[i + 1];
        }
        if (!id || !node(*id).is_scalar() || node(*id).kind == Kind::Null) return Err(wrong(n, "entry without an id"));
        Entry e = RUNEL_TRY(entry(node(*id).text, n));
        out.push_back(std::move(e));
      }
      return out;
    }
    if (root.kind != Kind::Map) return Err(wrong(root, "expected a mapping from keys to entries"));
    out.reserve(root.children.size() / 2);
    for (size_t i = 0; i + 1 < root.children.size(); i += 2) {
      const YamlNode& key = node(root.children[i]);
      if (!key.is_scalar()) return Err(wrong(key, "expected a key"));
      const YamlNode& value = node(root.children[i + 1]);
      if (value.kind != Kind::Map) return Err(wrong(value, "expected an entry mapping"));
      // A null key has no text to use, so its entry gets an empty key.
      Entry e = RUNEL_TRY(entry(key.kind == Kind::Null ? std::string() : key.text, value));
      out.push_back(std::move(e));
    }
    return out;
  }

 private:
  const YamlNode& node(uint32_t id) const { return m_tree.nodes[id]; }
  // A list or mapping used as a key reads as empty text and so equals none of the names compared
  // here.
  std::string_view key_text(uint32_t id) const { return node(id).is_scalar() ? node(id).text : std::string_view(); }

  YamlBibError wrong(const YamlNode& n, std::string message) const {
    formats::LineColumn at = formats::line_column_at(m_text, n.range.start);
    YamlBibError e;
    e.message =
        std::move(message) + " at line " + std::to_string(at.line + 1) + " column " + std::to_string(at.column + 1);
    e.range = n.range;
    e.line = at.line;
    e.column = at.column;
    return e;
  }

  Result<Entry, YamlBibError> entry(std::string key, const YamlNode& map) {
    Entry e;
    e.key = std::move(key);
    for (size_t i = 0; i + 1 < map.children.size(); i += 2) {
      std::string_view name = key_text(map.children[i]);
      const YamlNode& value = node(map.children[i + 1]);
      if (name == "id") continue;
      // "date" is how people write when a work appeared; "issued", CSL's name, wins where both are.
      if (name == "date") {
        // Read even when "issued" is already there, so a malformed "date" fails the entry either
        // way.
        Date date = RUNEL_TRY(this->date(value, name));
        // Covers "issued" coming first. When it comes later, it goes through the switch below and
        // replaces the date stored here.
        if (!e.find_date("issued")) e.set_date("issued", std::move(date));
        continue;
      }
      if (name == "type") {
        if (value.kind != Kind::Text || !is_item_type(value.text))
          return Err(
              wrong(value, "unknown entry type" + (value.is_scalar() ? " '" + value.text + "'" : std::string())));
        e.type = value.text;
        continue;
      }
      switch (variable_kind(name)) {
        case VariableKind::Text:
        case VariableKind::Number: {
          // Numbers and booleans pass as well as strings, and the scalar's text is what is stored:
          // volume: 3 and volume: "3" give the same field.
          if (!value.is_scalar() || value.kind == Kind::Null)
            return Err(wrong(value, "expected text for '" + std::string(name) + "'"));
          e.set_text(name, csl_rich_text(value.text));
          break;
        }
        case VariableKind::Name: {
          NameList names = RUNEL_TRY(name_list(value, name));
          e.set_names(name, std::move(names));
          break;
        }
        case VariableKind::Date: {
          Date date = RUNEL_TRY(this->date(value, name));
          e.set_date(name, std::move(date));
          break;
        }
        // An unknown field is skipped without a look at its value, so extra data of any shape does
        // not stop the reading.
        case VariableKind::Unknown:
          break;
      }
    }
    return e;
  }

  // Text splits at its first comma: "Doe, Jane" gives family "Doe" and given "Jane". Without a
  // comma the whole text is a literal name, so "Jane Doe" is not taken apart.
  Result<Name, YamlBibError> one_name(const YamlNode& n, std::string_view field) {
    Name name;
    if (n.kind == Kind::Text) {
      std::string_view t = n.text;
      size_t comma = t.find(',');
      if (comma == std::string_view::npos) {
        name.literal = std::string(t);
        return name;
      }
      auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return std::string(s);
      };
      name.family = trim(t.substr(0, comma));
      name.given = trim(t.substr(comma + 1));
      return name;
    }
    if (n.kind != Kind::Map) return Err(wrong(n, "expected a name for '" + std::string(field) + "'"));
    for (size_t i = 0; i + 1 < n.children.size(); i += 2) {
      std::string_view part = key_text(n.children[i]);
      const YamlNode& v = node(n.children[i + 1]);
      std::string* slot = part == "family"                  ? &name.family
                          : part == "given"                 ? &name.given
                          : part == "dropping-particle"     ? &name.dropping_particle
                          : part == "non-dropping-particle" ? &name.non_dropping_particle
                          : part == "suffix"                ? &name.suffix
                          : part == "literal"               ? &name.literal
                                                            : nullptr;
      // Skipped before the value is checked, so an unknown part may hold anything, while a known
      // one must be a scalar other than null.
      if (!slot) continue;
      if (!v.is_scalar() || v.kind == Kind::Null)
        return Err(wrong(v, "expected text for a name's " + std::string(part)));
      *slot = v.text;
    }
    return name;
  }

  // A value that is not a list counts as a single name. "others" has its special meaning only as a
  // list item; it sets the flag and adds no name.
  Result<NameList, YamlBibError> name_list(const YamlNode& n, std::string_view field) {
    NameList list;
    if (n.kind != Kind::Seq) {
      list.names.push_back(RUNEL_TRY(one_name(n, field)));
      return list;
    }
    for (uint32_t item : n.children) {
      const YamlNode& one = node(item);
      if (one.kind == Kind::Text && one.text == "others") {
        list.and_others = true;
        continue;
      }
      list.names.push_back(RUNEL_TRY(one_name(one, field)));
    }
    return list;
  }

  // Takes a bare year, text for parse_date, or a CSL date mapping. A month or day of 0 means that
  // it was not given.
  Result<Date, YamlBibError> date(const YamlNode& n, std::string_view field) {
    if (n.kind == Kind::Int) {
      Date d;
      // Checked on the 64-bit value, before the cast to 32 bits could change it.
      if (n.integer < -999999 || n.integer > 999999) return Err(wrong(n, "year out of range"));
      d.start = DatePart{static_cast<int32_t>(n.integer), 0, 0};
      return d;
    }
    if (n.kind == Kind::Text) return parse_date(n.text);
    if (n.kind != Kind::Map) return Err(wrong(n, "expected a date for '" + std::string(field) + "'"));
    Date d;
    for (size_t i = 0; i + 1 < n.children.size(); i += 2) {
      std::string_view part = key_text(n.children[i]);
      const YamlNode& v = node(n.children[i + 1]);
      if (part == "date-parts") {
        if (v.kind != Kind::Seq || v.children.empty() || v.children.size() > 2)
          return Err(wrong(v, "expected one or two lists of year, month and day"));
        for (size_t k = 0; k < v.children.size(); k++) {
          const YamlNode& parts = node(v.children[k]);
          if (parts.kind != Kind::Seq || parts.children.empty() || parts.children.size() > 3)
            return Err(wrong(parts, "expected a list of year, month and day"));
          DatePart p;
          int64_t values[3] = {0, 0, 0};
          for (size_t j = 0; j < parts.children.size(); j++) {
            const YamlNode& x = node(parts.children[j]);
            int64_t value = x.integer;
            if (x.kind == Kind::Text) {
              char* end = nullptr;
              value = std::strtoll(x.text.c_str(), &end, 10);
              // Empty text needs its own test, since strtoll then stops at the terminator just as
              // it does after a full number. A number too large for strtoll comes back as the
              // extreme value, which the range check below rejects.
              if (x.text.empty() || *end != '\0') return Err(wrong(x, "expected a number"));
            } else if (x.kind != Kind::Int) {
              return Err(wrong(x, "expected a number"));
            }
            static constexpr int64_t kMax[3] = {999999, 24, 31};
            // Months 1 to 12 and the season codes 13 to 16 and 21 to 24 pass; 17 to 20 do not. The
            // upper bound of 24 is left to kMax.
            bool month_ok = j != 1 || value <= 16 || value >= 21;
            if (value > kMax[j] || value < (j == 0 ? -999999 : 1) || !month_ok)
              return Err(wrong(x, "date part out of range"));
            // Some tools write the seasons as months 13 to 16.
            if (j == 1 && value >= 13 && value <= 16) value += 8;
            values[j] = value;
          }
          p.year = static_cast<int32_t>(values[0]);
          p.month = static_cast<uint8_t>(values[1]);
          p.day = static_cast<uint8_t>(values[2]);
          (k == 0 ? d.start : d.end) = p;
        }
        d.range = v.children.size() == 2;
      } else if (part == "literal" || part == "raw") {
        if (!v.is_scalar()) return Err(wrong(v, "expected text"));
        // Raw text stands for the whole date: the result of parse_date is returned at once,
        // without what other keys of the mapping gave.
        if (part == "raw") return parse_date(v.text);
        d.literal = v.text;
      } else if (part == "circa") {
        // A boolean gives its own value; any other value except null counts as true.
        d.approximate = v.kind == Kind::Bool ? v.boolean : v.kind != Kind::Null;
      } else if (part == "season" && d.start && v.kind == Kind::Int && v.integer >= 1 && v.integer <= 4) {
        // Season 2 becomes month 22, the same code that date-parts yields for a season. It is
        // written into the start date, so there must be one.
        d.start->month = static_cast<uint8_t>(20 + v.integer);
      }
    }
    // A mapping that gave neither a start nor a literal, such as one with only "circa", is no
    // date.
    if (!d.start && d.literal.empty()) return Err(wrong(n, "expected a date for '" + std::string(field) + "'"));
    return d;
  }

  std::string_view m_text;
  const YamlTree& m_tree;
};

}  // namespace

// Tags that match nothing stay in the text as written, and so does a dollar sign without a
// partner. Text between two dollar signs becomes a math segment, and tags inside it are not looked
// for.
RichText csl_rich_text(std::string_view text) {
  RichText out;
  // Most fields are plain text.
  if (text.find_first_of("$<") == std::string_view::npos) {
    out.append(text, 0);
    return out;
  }
  // Starts with the unmarked state and stays one longer than the stack of open tags, so back() is
  // valid even outside all tags.
  std::vector<uint8_t> marks{0};
  std::vector<const Tag*> open;
  size_t start = 0, i = 0;
  // Emits the run since the last delimiter under the current marks. It must be called before the
  // marks change, and start then has to move past the delimiter, or the delimiter would show up as
  // text.
  auto flush = [&](size_t end) { out.append(text.substr(start, end - start), marks.back()); };
  while (i < text.size()) {
    char c = text[i];
    if (c == '$') {
      size_t close = text.find('$', i + 1);
      if (close != std::string_view::npos) {
        flush(i);
        out.append(text.substr(i + 1, close - i - 1), marks.back(), Segment::Kind::Math);
        i = start = close + 1;
        continue;
      }
    }
    if (c == '<') {
      bool matched = false;
      // Only the innermost open tag can be closed here; the closing form of another one remains
      // text. The compare is cut off at the end of the text, so a tag broken off there does not
      // match.
      if (!open.empty() && text.compare(i, std::strlen(open.back()->close), open.back()->close) == 0) {
        flush(i);
        i = start = i + std::strlen(open.back()->close);
        open.pop_back();
        marks.pop_back();
        continue;
      }
      for (const Tag& tag : kTags) {
        if (text.compare(i, std::strlen(tag.open), tag.open) == 0) {
          flush(i);
          i = start = i + std::strlen(tag.open);
          open.push_back(&tag);
          marks.push_back(static_cast<uint8_t>(marks.back() | tag.mark));
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    i++;
  }
  // Emits what follows the last delimiter. A tag never closed keeps its mark up to here.
  flush(text.size());
  return out;
}

Result<std::vector<Entry>, YamlBibError> read_yaml_bibliography(std::string_view text) {
  auto tree = formats::read_yaml_tree(text, {.max_depth = kMaxDepth});
  if (tree.is_err()) {
    YamlBibError e;
    e.message = std::move(tree.error().message);
    // A parser error may come without a position; the range, line and column are then left unset.
    // With one, the range is empty and sits at the mark.
    if (tree.error().mark) {
      e.range = formats::ByteRange{tree.error().mark->byte, tree.error().mark->byte};
      e.line = tree.error().mark->line;
      e.column = tree.error().mark->column;
    }
    return Err(std::move(e));
  }
  return EntryReader(text, tree.value()).run();
}

}  // namespace runel::bib
