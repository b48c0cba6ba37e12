// LaTeX in field values to rich text: accents and named characters to Unicode, dashes and quotes,
// formatting commands to marks, bare brace groups to case-protected runs, $...$ to math.
#include "latex.h"

#include <cstring>
#include <vector>

namespace runel::bib {

namespace {

// One row maps an accent command's character and an ASCII base letter to the finished UTF-8 text.
// `base` is a single char, so accents on other characters cannot be listed and go through the
// combining marks.
struct Accent {
  char accent, base;
  const char* composed;
};

// Generated with Python's unicodedata: every accent and ASCII letter that compose to one character.
constexpr Accent kAccents[] = {
    {'\'', 'A', "Á"}, {'\'', 'a', "á"}, {'\'', 'C', "Ć"}, {'\'', 'c', "ć"}, {'\'', 'E', "É"}, {'\'', 'e', "é"},
    {'\'', 'G', "Ǵ"}, {'\'', 'g', "ǵ"}, {'\'', 'I', "Í"}, {'\'', 'i', "í"}, {'\'', 'K', "Ḱ"}, {'\'', 'k', "ḱ"},
    {'\'', 'L', "Ĺ"}, {'\'', 'l', "ĺ"}, {'\'', 'N', "Ń"}, {'\'', 'n', "ń"}, {'\'', 'O', "Ó"}, {'\'', 'o', "ó"},
    {'\'', 'R', "Ŕ"}, {'\'', 'r', "ŕ"}, {'\'', 'S', "Ś"}, {'\'', 's', "ś"}, {'\'', 'U', "Ú"}, {'\'', 'u', "ú"},
    {'\'', 'W', "Ẃ"}, {'\'', 'w', "ẃ"}, {'\'', 'Y', "Ý"}, {'\'', 'y', "ý"}, {'\'', 'Z', "Ź"}, {'\'', 'z', "ź"},
    {'`', 'A', "À"},  {'`', 'a', "à"},  {'`', 'E', "È"},  {'`', 'e', "è"},  {'`', 'I', "Ì"},  {'`', 'i', "ì"},
    {'`', 'N', "Ǹ"},  {'`', 'n', "ǹ"},  {'`', 'O', "Ò"},  {'`', 'o', "ò"},  {'`', 'U', "Ù"},  {'`', 'u', "ù"},
    {'`', 'W', "Ẁ"},  {'`', 'w', "ẁ"},  {'`', 'Y', "Ỳ"},  {'`', 'y', "ỳ"},  {'^', 'A', "Â"},  {'^', 'a', "â"},
    {'^', 'C', "Ĉ"},  {'^', 'c', "ĉ"},  {'^', 'E', "Ê"},  {'^', 'e', "ê"},  {'^', 'G', "Ĝ"},  {'^', 'g', "ĝ"},
    {'^', 'H', "Ĥ"},  {'^', 'h', "ĥ"},  {'^', 'I', "Î"},  {'^', 'i', "î"},  {'^', 'J', "Ĵ"},  {'^', 'j', "ĵ"},
    {'^', 'O', "Ô"},  {'^', 'o', "ô"},  {'^', 'S', "Ŝ"},  {'^', 's', "ŝ"},  {'^', 'U', "Û"},  {'^', 'u', "û"},
    {'^', 'W', "Ŵ"},  {'^', 'w', "ŵ"},  {'^', 'Y', "Ŷ"},  {'^', 'y', "ŷ"},  {'^', 'Z', "Ẑ"},  {'^', 'z', "ẑ"},
    {'"', 'A', "Ä"},  {'"', 'a', "ä"},  {'"', 'E', "Ë"},  {'"', 'e', "ë"},  {'"', 'H', "Ḧ"},  {'"', 'h', "ḧ"},
    {'"', 'I', "Ï"},  {'"', 'i', "ï"},  {'"', 'O', "Ö"},  {'"', 'o', "ö"},  {'"', 't', "ẗ"},  {'"', 'U', "Ü"},
    {'"', 'u', "ü"},  {'"', 'W', "Ẅ"},  {'"', 'w', "ẅ"},  {'"', 'Y', "Ÿ"},  {'"', 'y', "ÿ"},  {'~', 'A', "Ã"},
    {'~', 'a', "ã"},  {'~', 'E', "Ẽ"},  {'~', 'e', "ẽ"},  {'~', 'I', "Ĩ"},  {'~', 'i', "ĩ"},  {'~', 'N', "Ñ"},
    {'~', 'n', "ñ"},  {'~', 'O', "Õ"},  {'~', 'o', "õ"},  {'~', 'U', "Ũ"},  {'~', 'u', "ũ"},  {'~', 'Y', "Ỹ"},
    {'~', 'y', "ỹ"},  {'=', 'A', "Ā"},  {'=', 'a', "ā"},  {'=', 'E', "Ē"},  {'=', 'e', "ē"},  {'=', 'G', "Ḡ"},
    {'=', 'g', "ḡ"},  {'=', 'I', "Ī"},  {'=', 'i', "ī"},  {'=', 'O', "Ō"},  {'=', 'o', "ō"},  {'=', 'U', "Ū"},
    {'=', 'u', "ū"},  {'=', 'Y', "Ȳ"},  {'=', 'y', "ȳ"},  {'.', 'A', "Ȧ"},  {'.', 'a', "ȧ"},  {'.', 'C', "Ċ"},
    {'.', 'c', "ċ"},  {'.', 'D', "Ḋ"},  {'.', 'd', "ḋ"},  {'.', 'E', "Ė"},  {'.', 'e', "ė"},  {'.', 'G', "Ġ"},
    {'.', 'g', "ġ"},  {'.', 'H', "Ḣ"},  {'.', 'h', "ḣ"},  {'.', 'I', "İ"},  {'.', 'N', "Ṅ"},  {'.', 'n', "ṅ"},
    {'.', 'O', "Ȯ"},  {'.', 'o', "ȯ"},  {'.', 'R', "Ṙ"},  {'.', 'r', "ṙ"},  {'.', 'S', "Ṡ"},  {'.', 's', "ṡ"},
    {'.', 'T', "Ṫ"},  {'.', 't', "ṫ"},  {'.', 'W', "Ẇ"},  {'.', 'w', "ẇ"},  {'.', 'Y', "Ẏ"},  {'.', 'y', "ẏ"},
    {'.', 'Z', "Ż"},  {'.', 'z', "ż"},  {'u', 'A', "Ă"},  {'u', 'a', "ă"},  {'u', 'E', "Ĕ"},  {'u', 'e', "ĕ"},
    {'u', 'G', "Ğ"},  {'u', 'g', "ğ"},  {'u', 'I', "Ĭ"},  {'u', 'i', "ĭ"},  {'u', 'O', "Ŏ"},  {'u', 'o', "ŏ"},
    {'u', 'U', "Ŭ"},  {'u', 'u', "ŭ"},  {'v', 'A', "Ǎ"},  {'v', 'a', "ǎ"},  {'v', 'C', "Č"},  {'v', 'c', "č"},
    {'v', 'D', "Ď"},  {'v', 'd', "ď"},  {'v', 'E', "Ě"},  {'v', 'e', "ě"},  {'v', 'G', "Ǧ"},  {'v', 'g', "ǧ"},
    {'v', 'H', "Ȟ"},  {'v', 'h', "ȟ"},  {'v', 'I', "Ǐ"},  {'v', 'i', "ǐ"},  {'v', 'j', "ǰ"},  {'v', 'K', "Ǩ"},
    {'v', 'k', "ǩ"},  {'v', 'L', "Ľ"},  {'v', 'l', "ľ"},  {'v', 'N', "Ň"},  {'v', 'n', "ň"},  {'v', 'O', "Ǒ"},
    {'v', 'o', "ǒ"},  {'v', 'R', "Ř"},  {'v', 'r', "ř"},  {'v', 'S', "Š"},  {'v', 's', "š"},  {'v', 'T', "Ť"},
    {'v', 't', "ť"},  {'v', 'U', "Ǔ"},  {'v', 'u', "ǔ"},  {'v', 'Z', "Ž"},  {'v', 'z', "ž"},  {'H', 'O', "Ő"},
    {'H', 'o', "ő"},  {'H', 'U', "Ű"},  {'H', 'u', "ű"},  {'c', 'C', "Ç"},  {'c', 'c', "ç"},  {'c', 'D', "Ḑ"},
    {'c', 'd', "ḑ"},  {'c', 'E', "Ȩ"},  {'c', 'e', "ȩ"},  {'c', 'G', "Ģ"},  {'c', 'g', "ģ"},  {'c', 'H', "Ḩ"},
    {'c', 'h', "ḩ"},  {'c', 'K', "Ķ"},  {'c', 'k', "ķ"},  {'c', 'L', "Ļ"},  {'c', 'l', "ļ"},  {'c', 'N', "Ņ"},
    {'c', 'n', "ņ"},  {'c', 'R', "Ŗ"},  {'c', 'r', "ŗ"},  {'c', 'S', "Ş"},  {'c', 's', "ş"},  {'c', 'T', "Ţ"},
    {'c', 't', "ţ"},  {'k', 'A', "Ą"},  {'k', 'a', "ą"},  {'k', 'E', "Ę"},  {'k', 'e', "ę"},  {'k', 'I', "Į"},
    {'k', 'i', "į"},  {'k', 'O', "Ǫ"},  {'k', 'o', "ǫ"},  {'k', 'U', "Ų"},  {'k', 'u', "ų"},  {'r', 'A', "Å"},
    {'r', 'a', "å"},  {'r', 'U', "Ů"},  {'r', 'u', "ů"},  {'r', 'w', "ẘ"},  {'r', 'y', "ẙ"},  {'d', 'A', "Ạ"},
    {'d', 'a', "ạ"},  {'d', 'D', "Ḍ"},  {'d', 'd', "ḍ"},  {'d', 'E', "Ẹ"},  {'d', 'e', "ẹ"},  {'d', 'H', "Ḥ"},
    {'d', 'h', "ḥ"},  {'d', 'I', "Ị"},  {'d', 'i', "ị"},  {'d', 'K', "Ḳ"},  {'d', 'k', "ḳ"},  {'d', 'L', "Ḷ"},
    {'d', 'l', "ḷ"},  {'d', 'N', "Ṇ"},  {'d', 'n', "ṇ"},  {'d', 'O', "Ọ"},  {'d', 'o', "ọ"},  {'d', 'R', "Ṛ"},
    {'d', 'r', "ṛ"},  {'d', 'S', "Ṣ"},  {'d', 's', "ṣ"},  {'d', 'T', "Ṭ"},  {'d', 't', "ṭ"},  {'d', 'U', "Ụ"},
    {'d', 'u', "ụ"},  {'d', 'W', "Ẉ"},  {'d', 'w', "ẉ"},  {'d', 'Y', "Ỵ"},  {'d', 'y', "ỵ"},  {'d', 'Z', "Ẓ"},
    {'d', 'z', "ẓ"}};

// Combining marks for what the table lacks, in the order of `kAccentChars`.
constexpr const char* kAccentChars = "'`^\"~=.uvHckrd";
// Indexed by position in `kAccentChars`, so both must change together: "v" is at index 8, and
// "\v{x}", which has no row above, becomes "x" followed by U+030C. A new letter accent also has to
// be added to the list of letters in command().
constexpr const char* kCombining[] = {"\u0301", "\u0300", "\u0302", "\u0308", "\u0303", "\u0304", "\u0307",
                                      "\u0306", "\u030C", "\u030B", "\u0327", "\u0328", "\u030A", "\u0323"};

// `name` is written without its backslash, and `text` is UTF-8 that goes to the output
// unconverted.
struct Named {
  const char* name;
  const char* text;
};

// The whole name is compared, so the order of rows does not matter and "o" does not get in the way
// of "oe".
constexpr Named kNamed[] = {
    {"ss", "ß"},
    {"ae", "æ"},
    {"AE", "Æ"},
    {"oe", "œ"},
    {"OE", "Œ"},
    {"o", "ø"},
    {"O", "Ø"},
    {"aa", "å"},
    {"AA", "Å"},
    {"l", "ł"},
    {"L", "Ł"},
    {"i", "ı"},
    {"j", "ȷ"},
    {"dh", "ð"},
    {"DH", "Ð"},
    {"th", "þ"},
    {"TH", "Þ"},
    {"ng", "ŋ"},
    {"NG", "Ŋ"},
    {"S", "§"},
    {"P", "¶"},
    {"copyright", "©"},
    {"textregistered", "®"},
    {"texttrademark", "™"},
    {"textendash", "–"},
    {"textemdash", "—"},
    {"ldots", "…"},
    {"dots", "…"},
    {"textellipsis", "…"},
    {"LaTeX", "LaTeX"},
    {"TeX", "TeX"},
    {"textquoteleft", "‘"},
    {"textquoteright", "’"},
    {"textquotedblleft", "“"},
    {"textquotedblright", "”"},
    {"guillemotleft", "«"},
    {"guillemotright", "»"},
    {"textdegree", "°"},
    {"textasciitilde", "~"},
    {"textbackslash", "\\"},
    {"textunderscore", "_"},
    {"pounds", "£"},
    {"euro", "€"},
    {"textsection", "§"},
    {"quad", " "},
    {"qquad", " "},
};

// Used for two tables with different reach: marks from `kFormats` go to a new group, those from
// `kSwitches` to the group already open.
struct Format {
  const char* name;
  uint8_t marks;
};

// Commands whose argument takes marks; the ones with none just keep their argument's text.
constexpr Format kFormats[] = {
    {"emph", Segment::Italic},
    {"textit", Segment::Italic},
    {"textsl", Segment::Italic},
    {"textbf", Segment::Bold},
    {"textsc", Segment::SmallCaps},
    {"textsuperscript", Segment::Sup},
    {"textsubscript", Segment::Sub},
    {"textup", 0},
    {"textnormal", 0},
    {"textrm", 0},
    {"textsf", 0},
    {"texttt", 0},
    {"mbox", 0},
    {"text", 0},
    {"url", 0},
};

// Switches that mark the rest of their group, as in "{\em word}".
constexpr Format kSwitches[] = {{"em", Segment::Italic},
                                {"it", Segment::Italic},
                                {"sl", Segment::Italic},
                                {"bf", Segment::Bold},
                                {"sc", Segment::SmallCaps}};

// ASCII only, so the bytes of a UTF-8 character end a command name instead of joining it.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool latex_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// From an opening "{" at `at` to just past its matching "}", or the end.
size_t skip_group(std::string_view text, size_t at) {
  // `at` must be on a "{", so that depth is at least 1 when the first "}" is met; the counter is
  // unsigned and would wrap below zero.
  size_t depth = 0;
  for (; at < text.size(); at++) {
    // Skips the character after a backslash, so escaped braces do not count: in "{a\}b}" the group
    // ends at the last brace.
    if (text[at] == '\\') {
      at++;
      continue;
    }
    if (text[at] == '{') depth++;
    if (text[at] == '}' && --depth == 0) return at + 1;
  }
  return text.size();
}

// One argument: a group, a command or one character.
size_t skip_argument(std::string_view text, size_t at) {
  while (at < text.size() && latex_blank(text[at])) at++;
  // At the end of the text the position comes back unchanged, so asking for more arguments than
  // there are does no harm.
  if (at >= text.size()) return at;
  if (text[at] == '{') return skip_group(text, at);
  if (text[at] == '\\') {
    at++;
    // A backslash with a non-letter is a command of exactly that one character, such as "\%".
    if (at < text.size() && !is_letter(text[at])) return at + 1;
    while (at < text.size() && is_letter(text[at])) at++;
    // A command counts as its name alone, as TeX takes it: of "\foo{bar}" this passes "\foo" and
    // leaves "{bar}".
    return at;
  }
  // The loop below also passes the UTF-8 continuation bytes, so "é", two bytes long, is skipped
  // whole.
  at++;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) at++;
  return at;
}

// Walks the text once with a cursor. run() calls step() until the end, step() handles one
// construct and hands backslashes to command(), and output goes through put(), except for math and
// for pending blanks. A stack of marks follows the open braces, and blanks are held back until
// something comes after them.
class Converter {
 public:
  // Neither the text nor the macros are copied, so both must outlive the converter; `macros` may
  // be null.
  Converter(std::string_view text, const LatexMacros* macros) : m_text(text), m_macros(macros) {}

  // Good for one call, since the result is moved out at the end. The loop ends because every path
  // through step() moves the cursor by at least one byte. Groups still open at the end need no
  // closing.
  RichText run() {
    // The marks of each open group; the outermost is the value itself.
    m_groups.push_back(0);
    while (m_at < m_text.size()) step();
    return std::move(m_out);
  }

 private:
  // Relies on the stack not being empty: run() pushes the first entry and a "}" does not pop the
  // last one.
  uint8_t marks() const { return m_groups.back(); }

  // Writes the pending blank first, so that it lands between the earlier text and this piece.
  void put(std::string_view s) {
    flush_space();
    m_out.append(s, marks());
  }
  // A blank takes the marks of where it stood, not of the text after it.
  void space() {
    // A run of blanks becomes one, with the marks of the first. In "{\em a} b" the blank comes
    // after the group and is plain; in "{\em a }b" it is italic.
    if (!m_space) m_space_marks = marks();
    m_space = true;
  }
  void flush_space() {
    // With no output yet the blank is dropped, and one at the very end is never flushed, so " a  b
    // " comes out as "a b" without a separate trim.
    if (m_space && !m_out.empty()) m_out.append(" ", m_space_marks);
    m_space = false;
  }

  // The argument of an accent: a letter, "{x}", "\i" or "{\i}"; empty if none follows.
  std::string_view accent_base() {
    while (m_at < m_text.size() && m_text[m_at] == ' ') m_at++;
    if (m_at >= m_text.size()) return {};
    // Remembered so that a group which turns out to hold more than one character can be given back
    // unread.
    size_t start = m_at;
    bool braced = m_text[m_at] == '{';
    if (braced) m_at++;
    // Stays empty when a "}" comes next. Without an opening brace of its own, as in "{\'}", that
    // "}" is left for step() to close the enclosing group.
    std::string_view base;
    // The dotless i is turned back into a plain "i" because the table is keyed by ASCII letters:
    // "\'{\i}" finds the row for "í". The check on the following character keeps longer names such
    // as "\int" from matching.
    if (m_text.compare(m_at, 2, "\\i") == 0 && (m_at + 2 >= m_text.size() || !is_letter(m_text[m_at + 2]))) {
      base = "i";
      m_at += 2;
    } else if (m_at < m_text.size() && m_text[m_at] != '}') {
      // Takes a whole UTF-8 character, so that a combining mark added later follows a complete
      // one.
      size_t len = 1;
      while (m_at + len < m_text.size() && (static_cast<unsigned char>(m_text[m_at + len]) & 0xC0) == 0x80) len++;
      base = m_text.substr(m_at, len);
      m_at += len;
    }
    if (braced) {
      while (m_at < m_text.size() && m_text[m_at] == ' ') m_at++;
      // "{ab}" fails this test at the "b": the cursor returns to the brace, accent() writes
      // nothing, and the group is then read as ordinary text.
      if (m_at < m_text.size() && m_text[m_at] == '}') {
        m_at++;
      } else {
        m_at = start;  // not a simple argument: leave the group to the main loop
        return {};
      }
    }
    return base;
  }

  void accent(char mark) {
    std::string_view base = accent_base();
    if (base.empty()) return;
    // The table covers one-byte bases only, so longer ones skip the scan.
    if (base.size() == 1) {
      for (const Accent& a : kAccents) {
        if (a.accent == mark && a.base == base[0]) {
          put(a.composed);
          return;
        }
      }
    }
    std::string combined(base);
    // `mark` must occur in `kAccentChars`, or strchr() returns null and the index is meaningless.
    // Both calls in command() check this first.
    combined += kCombining[std::strchr(kAccentChars, mark) - kAccentChars];
    put(combined);
  }

  // Tries the meanings of a name in a fixed order: accent, macro that drops its arguments, named
  // character, switch, then format. The first four return at once, so an earlier meaning hides a
  // later one.
  void command() {
    m_at++;  // the backslash
    // A lone backslash at the end of the value produces nothing.
    if (m_at >= m_text.size()) return;
    char c = m_text[m_at];
    if (!is_letter(c)) {
      m_at++;
      // strchr() also finds the terminating zero, hence the test for '\0'. Letters are already
      // excluded here, so only the punctuation accents can match.
      if (c != '\0' && std::strchr(kAccentChars, c)) return accent(c);
      // The line break and the spacing commands count as ordinary blanks, so they collapse with
      // the blanks around them.
      if (c == '\\' || c == ' ' || c == ',' || c == ';') return space();
      return put(std::string_view(&m_text[m_at - 1], 1));  // \& \% \$ \# \_ \{ \} and the like
    }
    size_t start = m_at;
    while (m_at < m_text.size() && is_letter(m_text[m_at])) m_at++;
    std::string_view name = m_text.substr(start, m_at - start);
    // The blanks after a command's name end it and are not text.
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\t')) m_at++;
    if (name.size() == 1 && std::strchr("uvHckrd", name[0])) return accent(name[0]);
    // With no macros the count is 0 and the name falls through to the tables. After
    // "\newcommand{\noopsort}[1]{}", the text "\noopsort{1973}Smith" gives "Smith".
    if (int n = m_macros ? m_macros->dropped(name) : 0; n > 0) {
      for (int k = 0; k < n; k++) m_at = skip_argument(m_text, m_at);
      return;
    }
    for (const Named& n : kNamed) {
      if (name == n.name) {
        // The blanks after the name are already gone, so "Stra\ss e" joins up as "Straße".
        put(n.text);
        // "\ss{}" and "\o{}" end with an empty group.
        if (m_text.compare(m_at, 2, "{}") == 0) m_at += 2;
        return;
      }
    }
    for (const Format& f : kSwitches) {
      if (name == f.name) {
        // Changes the top of the stack in place, so the marks last until that group's "}" pops
        // them, or to the end of the value outside any group. Switches add up: bold followed by
        // italic gives both.
        m_groups.back() |= f.marks;
        return;
      }
    }
    // Stays 0 for an unknown command, which is thus treated like the formats listed with no marks.
    uint8_t add = 0;
    for (const Format& f : kFormats) {
      if (name == f.name) add = f.marks;
    }
    // A command's argument is a group that protects no case; an unknown command leaves its
    // argument's text.
    if (m_at < m_text.size() && m_text[m_at] == '{') {
      m_at++;
      // The new entry starts from the enclosing marks, so "\emph{DNA}" is italic without case
      // protection, yet keeps the protection if it stands inside a bare group.
      m_groups.push_back(static_cast<uint8_t>(marks() | add));
    }
  }

  void step() {
    char c = m_text[m_at];
    switch (c) {
      case '{': {
        m_at++;
        // A group opening with a command, as in "{\"o}", is a character, not protection.
        bool special = m_at < m_text.size() && m_text[m_at] == '\\';
        // Nested groups inherit: in "{A {\em B}}" the inner group adds no protection itself, but
        // "B" has it from the outer one, with italic added by the switch.
        m_groups.push_back(static_cast<uint8_t>(marks() | (special ? 0 : Segment::NoCase)));
        return;
      }
      case '}':
        m_at++;
        // A stray "}" is swallowed, and the bottom entry stays so that marks() still has something
        // to read.
        if (m_groups.size() > 1) m_groups.pop_back();
        return;
      case '\\':
        return command();
      case '$': {
        // Looks for the closing dollar, passing over any that follows a backslash, so "$a\$b$" is
        // one formula.
        size_t end = m_at + 1;
        while (end < m_text.size() && !(m_text[end] == '$' && m_text[end - 1] != '\\')) end++;
        // Without a closing dollar the sign is plain text, and what follows is converted as usual.
        if (end >= m_text.size()) {
          m_at++;
          return put("$");
        }
        // Math bypasses put(), so the pending blank has to be written here, or it would turn up
        // after the formula.
        flush_space();
        // The formula is stored as written, commands included: "$\alpha^2$" yields a math segment
        // with the text "\alpha^2".
        m_out.append(m_text.substr(m_at + 1, end - m_at - 1), marks(), Segment::Kind::Math);
        m_at = end + 1;
        return;
      }
      case '~':
        m_at++;
        // Goes out as text and not through space(), so a no-break space is neither collapsed with
        // its neighbours nor dropped at the start.
        return put("\u00A0");
      case '-':
        // The longer run is tested first, since "---" also begins with "--". A single hyphen
        // leaves the switch and is written as plain text below.
        if (m_text.compare(m_at, 3, "---") == 0) {
          m_at += 3;
          return put("—");
        }
        if (m_text.compare(m_at, 2, "--") == 0) {
          m_at += 2;
          return put("–");
        }
        break;
      case '`':
        if (m_text.compare(m_at, 2, "``") == 0) {
          m_at += 2;
          return put("“");
        }
        break;
      case '\'':
        if (m_text.compare(m_at, 2, "''") == 0) {
          m_at += 2;
          return put("”");
        }
        break;
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        m_at++;
        return space();
      default:
        break;
    }
    // The first character is taken without a test because it may be one of the stop characters,
    // such as a single "-" or "'" that matched no pair. Otherwise the loop would take nothing and
    // run() would not end. In "a-b" the pieces are "a" and "-b", which append() joins again.
    size_t start = m_at++;
    while (m_at < m_text.size() && !std::strchr("{}\\$~-`' \t\n\r", m_text[m_at])) m_at++;
    put(m_text.substr(start, m_at - start));
  }

  std::string_view m_text;
  const LatexMacros* m_macros;
  size_t m_at = 0;
  // True while a blank has been read but not yet written; `m_space_marks` has meaning only then.
  bool m_space = false;
  uint8_t m_space_marks = 0;
  // Each entry holds the full marks in force for its group, not just those it added, so closing a
  // group is a plain pop.
  std::vector<uint8_t> m_groups;
  RichText m_out;
};

}  // namespace

// Zero can stand for "not listed" because latex_macros() records counts of 1 or more. If a name
// was recorded twice, the first count is used.
int LatexMacros::dropped(std::string_view name) const {
  for (const auto& [n, count] : dropping)
    if (n == name) return count;
  return 0;
}

// Collects the macros that take arguments and expand to nothing, since their arguments must not
// show up as text. The lambdas share the cursor `at` and move it as they read, so the order of the
// calls follows the order of the parts in a definition.
LatexMacros latex_macros(std::string_view text) {
  LatexMacros out;
  size_t at = 0;
  auto skip_blanks = [&] {
    while (at < text.size() && latex_blank(text[at])) at++;
  };
  // "\name" at `at`, or "{\name}"; empty if neither.
  auto defined_name = [&]() -> std::string_view {
    skip_blanks();
    bool braced = at < text.size() && text[at] == '{';
    // The braces are optional, so "\newcommand\foo[1]{}" and "\newcommand{\foo}[1]{}" give the
    // same name.
    if (braced) at++;
    skip_blanks();
    if (at >= text.size() || text[at] != '\\') return {};
    size_t start = ++at;
    while (at < text.size() && is_letter(text[at])) at++;
    std::string_view name = text.substr(start, at - start);
    if (braced) {
      skip_blanks();
      if (at >= text.size() || text[at] != '}') return {};
      at++;
    }
    return name;
  };
  // Whether a "{...}" body at `at` holds nothing but blanks; moves past it.
  auto empty_body = [&] {
    skip_blanks();
    if (at >= text.size() || text[at] != '{') return false;
    size_t end = skip_group(text, at);
    // For a closed group `end` is just past the "}", so two braces come off the length: "{ }" at 0
    // ends at 3 and leaves one blank. The condition covers a text that stops right after the "{",
    // where the subtraction would wrap.
    std::string_view inner = text.substr(at + 1, end > at + 1 ? end - at - 2 : 0);
    at = end;
    return inner.find_first_not_of(" \t\r\n") == std::string_view::npos;
  };
  // Goes from backslash to backslash, and the increment below guarantees progress even when a
  // definition is given up halfway with `continue`.
  while ((at = text.find('\\', at)) != std::string_view::npos) {
    size_t start = ++at;
    while (at < text.size() && is_letter(text[at])) at++;
    std::string_view command = text.substr(start, at - start);
    int count = 0;
    std::string_view name;
    if (command == "newcommand" || command == "renewcommand" || command == "providecommand" ||
        command == "DeclareRobustCommand") {
      if (at < text.size() && text[at] == '*') at++;
      name = defined_name();
      skip_blanks();
      // Without a "[" the macro takes no arguments, so there is nothing to drop.
      if (name.empty() || at >= text.size() || text[at] != '[') continue;
      size_t close = text.find(']', at);
      // With no "]" in the rest of the text the scan stops, keeping what it has found so far.
      if (close == std::string_view::npos) break;
      std::string_view digits = text.substr(at + 1, close - at - 1);
      at = close + 1;
      // TeX allows at most nine parameters, so one digit from 1 to 9 is the full range.
      if (digits.size() != 1 || digits[0] < '1' || digits[0] > '9') continue;
      count = digits[0] - '0';
      skip_blanks();
      if (at < text.size() && text[at] == '[') continue;  // an optional argument with a default
    } else if (command == "def") {
      name = defined_name();
      // Parameters must be numbered in sequence: "#1#2" counts to 2. In "#1#3" the count stops at
      // 1, and the "#" that follows is not a "{", so empty_body() turns the definition down.
      while (at + 1 < text.size() && text[at] == '#' && text[at + 1] == static_cast<char>('1' + count)) {
        at += 2;
        count++;
      }
      if (name.empty() || count == 0) continue;
    } else {
      continue;
    }
    // A macro with a real body is not recorded; command() then treats it as unknown and keeps the
    // text of a braced argument.
    if (empty_body()) out.dropping.emplace_back(std::string(name), count);
  }
  return out;
}

// Each call builds its own converter, so no marks or pending blanks carry over between values.
// Passing null for `macros` means that no command drops its arguments.
RichText latex_to_rich(std::string_view text, const LatexMacros* macros) { return Converter(text, macros).run(); }

}  // namespace runel::bib
