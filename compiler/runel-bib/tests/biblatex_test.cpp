/*
 * Tests reading BibTeX and BibLaTeX text at two levels. parse_raw_bib is checked for the byte
 * ranges, errors and comments it finds, and read_biblatex for finished entries, with abbreviations
 * expanded, parents inherited, LaTeX converted and names, dates and types mapped to CSL. The
 * expected values double as a record of the exact error messages and of the limits on errors and
 * expansion. Several tests feed very deep or very long input, which must end in a result rather
 * than exhaust the stack or memory. The last test covers parse_date alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "runel/bib/biblatex.h"

namespace runel::bib {
namespace biblatex_test {

// The end of a range is exclusive.
std::string slice(std::string_view text, ByteRange r) { return std::string(text.substr(r.start, r.end - r.start)); }

// Text before a block, @comment and @preamble yield no entries, and either braces or parentheses
// may enclose a block.
TEST(RawBib, EntriesAndFieldsKeepTheirBytes) {
  std::string_view text =
      "junk @String{j = \"J\"}\n"
      "@Article{ doe20,\n  title = {A {B}} ,\n  journal = j # \" x\",\n  year = 2020,\n}\n"
      "@comment{ignored {nested}} @preamble{\"p\"}\n"
      "@book(k2, title=\"T\")";
  RawBibliography raw = parse_raw_bib(text);
  ASSERT_TRUE(raw.errors.empty());
  ASSERT_EQ(raw.entries.size(), 2u);
  const RawEntry& a = raw.entries[0];
  EXPECT_EQ(a.kind, "Article");
  EXPECT_EQ(a.key, "doe20");
  EXPECT_EQ(text[a.range.start], '@');
  // An entry's range stops at its closing delimiter, so a slice of it would leave that byte out.
  EXPECT_EQ(text[a.range.end], '}');
  ASSERT_EQ(a.fields.size(), 3u);
  // A value's range runs up to the comma and so keeps the blank before it.
  EXPECT_EQ(slice(text, a.fields[0].value), "{A {B}} ");
  EXPECT_EQ(slice(text, a.fields[1].value), "j # \" x\"");
  // The abbreviation j and the quoted text are two parts, joined by "#".
  EXPECT_EQ(a.fields[1].parts.size(), 2u);
  EXPECT_EQ(slice(text, a.fields[2].value), "2020");
  EXPECT_EQ(raw.entries[1].key, "k2");
  EXPECT_EQ(text[raw.entries[1].range.end], ')');
  ASSERT_EQ(raw.strings.size(), 1u);
  EXPECT_EQ(raw.strings[0].name, "j");
}

TEST(RawBib, ErrorsHaveRangesAndReadingGoesOn) {
  // The offset is where the error's range starts. An entry that never ends is reported at its "@",
  // byte 0, and an unclosed value at its opening brace, byte 17. The last case holds a NUL byte,
  // so it passes its length of 15; without it the view would end at the NUL.
  struct Case {
    std::string_view text;
    const char* message;
    size_t at;
  } cases[] = {
      {"@book{a, title = {x}", "unexpected end of text, expected '}'", 0},
      {"@book{a, title = {x}, year 2}", "expected '='", 27},
      {"@book{a, title = {x", "unclosed brace", 17},
      {"@book{a, title = \"x}\"}", "unexpected closing brace in a quoted value", 19},
      {"@book{a, = {x}}", "expected a field name", 9},
      {"@ {a}", "expected an entry type after '@'", 0},
      {"@book a", "expected '{' or '('", 6},
      {std::string_view("@book{a, t = \0}", 15), "expected a value", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RawBibliography raw = parse_raw_bib(c.text);
    ASSERT_FALSE(raw.errors.empty());
    EXPECT_EQ(raw.errors[0].message, c.message);
    EXPECT_EQ(raw.errors[0].range.start, c.at);
  }
  // The broken entry is dropped with a single error, and the next one is still read.
  RawBibliography after = parse_raw_bib("@book{a, title = }\n@book{b, title = {ok}}");
  EXPECT_EQ(after.errors.size(), 1u);
  EXPECT_EQ(after.entries.size(), 1u);
}

TEST(RawBib, DeepAndLargeInput) {
  // One stack frame per brace could overflow the stack at this depth. The second check takes the
  // same value through the conversion to an entry as well.
  std::string deep = "@misc{a, title = " + std::string(100000, '{') + "x" + std::string(100000, '}') + "}";
  EXPECT_TRUE(parse_raw_bib(deep).errors.empty());
  EXPECT_EQ(read_biblatex(deep).entries.size(), 1u);
  std::string many;
  for (int i = 0; i < 100000; i++) many += "@misc{k" + std::to_string(i) + ", title = {T}}\n";
  BibResult all = read_biblatex(many);
  EXPECT_TRUE(all.errors.empty());
  EXPECT_EQ(all.entries.size(), 100000u);
  // Ten megabytes of "@": a hundred errors, then reading stops.
  RawBibliography junk = parse_raw_bib(std::string(10u << 20, '@'));
  EXPECT_EQ(junk.errors.size(), 100u);
}

// The placeholder turns a missing title into a readable mismatch instead of a null dereference.
std::string title(const Entry& e) { return e.title() ? e.title()->plain() : "(none)"; }

// Gives the last entry, so a case may put parents or definitions ahead of the one it tests. The
// reference points into the result, which must outlive it. EXPECT does not stop the test, and so
// an empty result needs the static entry to return.
const Entry& only(const BibResult& r) {
  EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors[0].message);
  static const Entry none;
  return r.entries.empty() ? none : r.entries.back();
}

TEST(BibLatex, AbbreviationsAndInheritance) {
  BibResult r = read_biblatex(
      "@string{j = \"J. Chem.\"}\n"
      "@article{a, journal = j # \" A\", month = mar, year = 2020}");
  const Entry& a = only(r);
  EXPECT_EQ(a.type, "article-journal");
  // The abbreviation and the quoted part are joined without a separator; the space comes from " A"
  // itself.
  EXPECT_EQ(a.find_text("container-title")->plain(), "J. Chem. A");
  ASSERT_TRUE(a.find_date("issued") && a.find_date("issued")->start);
  EXPECT_EQ(a.find_date("issued")->start->year, 2020);
  // The abbreviation "mar" works without an @string of its own.
  EXPECT_EQ(a.find_date("issued")->start->month, 3);

  // The parent stands after its child, so inheritance cannot depend on file order. Its title
  // arrives as the child's container-title, while its short title is not passed on.
  BibResult c = read_biblatex(
      "@inproceedings{p, title = {Paper}, crossref = {conf}}\n"
      "@proceedings{conf, title = {Proc}, date = {2019-05}, publisher = {ACM}, shorttitle = {P}}");
  ASSERT_TRUE(c.errors.empty());
  const Entry& p = c.entries[0];
  EXPECT_EQ(p.type, "paper-conference");
  EXPECT_EQ(title(p), "Paper");
  EXPECT_EQ(p.find_text("container-title")->plain(), "Proc");
  EXPECT_EQ(p.find_text("publisher")->plain(), "ACM");
  EXPECT_EQ(p.find_text("title-short"), nullptr);
  EXPECT_EQ(p.find_date("issued")->start->month, 5);

  BibResult x = read_biblatex("@xdata{d, publisher = {X}}\n@book{b, xdata = {d}, title = {B}}");
  // The @xdata block only lends its fields and is no entry of the result.
  ASSERT_EQ(x.entries.size(), 1u);
  EXPECT_EQ(x.entries[0].find_text("publisher")->plain(), "X");
}

TEST(BibLatex, FailuresOfTheDatabase) {
  struct Case {
    std::string_view text;
    const char* message;
  } cases[] = {
      {"@article{a, journal = nope}", "unknown abbreviation 'nope'"},
      // Strings refer only to earlier ones, so a circle names one not yet defined.
      {"@string{a = b}\n@string{b = a}\n@misc{k, title = a}", "unknown abbreviation 'b'"},
  };
  // In the second case the first error already comes from the definition of a, before the entry
  // that uses it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BibResult r = read_biblatex(c.text);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors[0].message, c.message);
  }
  // Each abbreviation twice the one before: stopped by the budget, not by memory.
  std::string doubling = "@string{s0 = \"xxxxxxxxxxxxxxxx\"}\n";
  // With 16 characters in s0, s39 would hold 16 times 2 to the 39th, which is 8 TiB.
  for (int i = 1; i < 40; i++)
    doubling +=
        "@string{s" + std::to_string(i) + " = s" + std::to_string(i - 1) + " # s" + std::to_string(i - 1) + "}\n";
  BibResult r = read_biblatex(doubling);
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors[0].message, "abbreviations expand past the limit");
}

// Text between blocks is a comment, and so is a "%" line between the fields of an entry.
TEST(RawBib, CommentsOutsideEntriesAndBetweenFields) {
  // The "@" inside the first line's address starts no entry and raises no error. The escaped
  // percent sign within braces belongs to the title, and entry b shows that an entry may begin on
  // the line where another ends.
  std::string_view text =
      "Mail me@example.org or see the list.\n"
      "% @misc{old,\n%   title = {Gone},\n% }\n"
      "  %@book{also, title = {Gone}}\n"
      "@misc{a,\n  title = {50\\%} ,\n%  note = {dropped},\n  year = 2020\n} @misc{b, title = {B}}\n";
  RawBibliography raw = parse_raw_bib(text);
  ASSERT_TRUE(raw.errors.empty()) << raw.errors[0].message;
  ASSERT_EQ(raw.entries.size(), 2u);
  const RawEntry& a = raw.entries[0];
  EXPECT_EQ(a.key, "a");
  ASSERT_EQ(a.fields.size(), 2u);
  EXPECT_EQ(slice(text, a.fields[0].value), "{50\\%} ");
  EXPECT_EQ(a.fields[1].name, "year");
  EXPECT_EQ(raw.entries[1].key, "b");
}

// A cycle loads: its entries inherit nothing from each other but still from parents outside it,
// entries below it inherit as usual, and one warning per field names every entry of a cycle.
TEST(BibLatex, InheritanceCyclesWarnAndLoad) {
  BibResult r = read_biblatex(
      "@misc{a, crossref = {b}, title = {A}}\n"
      "@misc{b, crossref = {a}, publisher = {P}, xdata = {d}}\n"
      "@misc{self, crossref = {self}, title = {S}}\n"
      "@misc{c, crossref = {b}, title = {C}}\n"
      "@xdata{d, location = {L}}\n");
  ASSERT_TRUE(r.errors.empty()) << r.errors[0].message;
  ASSERT_EQ(r.entries.size(), 4u);
  // The pair a and b and the lone self are separate cycles, yet they share one warning, placed at
  // the first entry. c only hangs below the cycle and is not named.
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].message, "crossref cycle between 'a', 'b', 'self': they inherit nothing from each other");
  EXPECT_EQ(r.warnings[0].range.start, 0u);
  const Entry& a = r.entries[0];
  // b does have a publisher, but a and b are on the same cycle. c, outside it, gets both b's
  // publisher and the location that b took from d.
  EXPECT_EQ(a.find_text("publisher"), nullptr);
  EXPECT_EQ(r.entries[1].find_text("publisher-place")->plain(), "L");
  EXPECT_EQ(title(r.entries[2]), "S");
  const Entry& c = r.entries[3];
  EXPECT_EQ(title(c), "C");
  EXPECT_EQ(c.find_text("publisher")->plain(), "P");
  EXPECT_EQ(c.find_text("publisher-place")->plain(), "L");

  // k refers into the cycle without being part of it, and still loads.
  BibResult x = read_biblatex("@xdata{x, xdata = {y}}\n@xdata{y, xdata = {x}}\n@book{k, xdata = {x}}");
  ASSERT_EQ(x.warnings.size(), 1u);
  EXPECT_EQ(x.warnings[0].message, "xdata cycle between 'x', 'y': they inherit nothing from each other");
  EXPECT_EQ(x.entries.size(), 1u);
}

// A chain of a hundred thousand crossrefs, and one long cycle, on our own stacks.
TEST(BibLatex, DeepChainsAndCycles) {
  std::string chain;
  const int n = 100000;
  for (int i = 0; i < n; i++)
    chain += "@misc{k" + std::to_string(i) + ", crossref = {k" + std::to_string(i + 1) + "}}\n";
  // The publisher sits at the far end, so k0 gets it only if it passes through all 100000 links.
  BibResult open = read_biblatex(chain + "@misc{k" + std::to_string(n) + ", publisher = {End}}\n");
  ASSERT_TRUE(open.errors.empty());
  EXPECT_TRUE(open.warnings.empty());
  EXPECT_EQ(open.entries[0].find_text("publisher")->plain(), "End");
  // The last link leads back to k0, which makes one cycle of all 100001 entries and still only one
  // warning.
  BibResult closed = read_biblatex(chain + "@misc{k" + std::to_string(n) + ", crossref = {k0}}\n");
  ASSERT_TRUE(closed.errors.empty());
  ASSERT_EQ(closed.warnings.size(), 1u);
  // n is a constant, so the compiler can check that n + 1 fits and the braces accept the
  // conversion.
  EXPECT_EQ(closed.entries.size(), size_t{n + 1});
}

// "{\noopsort{1973b}}1973" sorts as written and prints "1973" when the preamble defines the
// command to drop its argument; an undefined one keeps its argument's text.
TEST(BibLatex, PreambleCommandsThatDropTheirArguments) {
  // A command drops its arguments only if its body is empty or blank. Without braces an argument
  // is one character, so the command with two arguments takes x and y from "xy". A definition with
  // an optional argument does not count as dropping, and its argument's text stays.
  struct Case {
    std::string_view preamble;
    std::string_view title;
    const char* expected;
  } cases[] = {
      {"@preamble{ \"\\newcommand{\\noopsort}[1]{} \" }", "{\\noopsort{1973b}}1973", "1973"},
      {"@string{p = \"\\providecommand*\\sortkey[1]{ }\"}\n@preamble{p}", "\\sortkey{zz}Title", "Title"},
      {"@preamble{\"\\def\\skip#1#2{}\"}", "\\skip{a}{b}c", "c"},
      {"@preamble{\"\\newcommand{\\two}[2]{}\"}", "A\\two xy B", "A B"},
      {"@preamble{\"\\newcommand{\\keep}[1]{#1}\"}", "\\keep{x}y", "xy"},
      {"@preamble{\"\\newcommand{\\opt}[1][d]{}\"}", "\\opt{x}y", "xy"},
      {"", "{\\noopsort{1973b}}1973", "1973b1973"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string text = std::string(c.preamble) + "\n@misc{a, title = {" + std::string(c.title) + "}}";
    EXPECT_EQ(title(only(read_biblatex(text))), c.expected);
  }
  // Dropping has to work in years and names too: otherwise the sort text would end up in the year
  // or in front of the family name.
  BibResult year = read_biblatex(
      "@preamble{\"\\newcommand{\\noopsort}[1]{}\"}\n"
      "@book{a, author = {{\\noopsort{b}}Smith, John}, year = {{\\noopsort{1973b}}1973}}");
  const Entry& e = only(year);
  EXPECT_EQ(e.find_date("issued")->start, (DatePart{1973, 0, 0}));
  EXPECT_EQ(e.find_names("author")->names[0].family, "Smith");
}

TEST(BibLatex, Names) {
  // Returns the list by value, since the result it is found in ends with the call.
  auto names = [](std::string_view authors) {
    BibResult r = read_biblatex("@book{a, author = {" + std::string(authors) + "}}");
    return *only(r).find_names("author");
  };
  // The fourth member holds the particle "van". Both ways of writing the name must give this same
  // value.
  Name beethoven{"Beethoven", "Ludwig", "", "van", "", ""};
  EXPECT_EQ(names("van Beethoven, Ludwig").names, std::vector<Name>{beethoven});
  EXPECT_EQ(names("Ludwig van Beethoven").names, std::vector<Name>{beethoven});
  EXPECT_EQ(names("Doe, Jr., John").names, (std::vector<Name>{{"Doe", "John", "", "", "Jr.", ""}}));
  // The separator is recognized in any case, here "AND". Braces around a whole name keep it as one
  // literal instead of splitting it.
  NameList two = names("Doe, Jane AND {World Health Organization} and others");
  ASSERT_EQ(two.names.size(), 2u);
  EXPECT_EQ(two.names[1].literal, "World Health Organization");
  EXPECT_TRUE(two.and_others);
  EXPECT_EQ(names("M{\\\"u}ller, J{\\\"o}rg").names[0].family, "Müller");
  // The particle takes only the lowercase "de"; the capitalized "La" stays with the family name.
  EXPECT_EQ(names("Jean de La Fontaine").names, (std::vector<Name>{{"La Fontaine", "Jean", "", "de", "", ""}}));
}

TEST(BibLatex, TextDatesAndTypes) {
  // A missing variable gives empty text, so a comparison fails without a null dereference.
  auto field = [](std::string_view type, std::string_view fields, std::string_view variable) {
    BibResult r = read_biblatex("@" + std::string(type) + "{a, " + std::string(fields) + "}");
    const Entry& e = only(r);
    const RichText* t = e.find_text(variable);
    return t ? *t : RichText{};
  };
  EXPECT_EQ(field("misc", "title = {Sch{\\\"o}n \\ss{} --- \\'e{\\'\\i}}", "title").plain(), "Schön ß — éí");
  RichText dna = field("misc", "title = {The {DNA} of $E=mc^2$ \\emph{now}}", "title");
  // The six segments are "The ", "DNA", " of ", the formula, a single space and "now". Braces
  // inside the title protect case, hence the NoCase mark.
  ASSERT_EQ(dna.segments.size(), 6u);
  EXPECT_EQ(dna.segments[1], (Segment{Segment::Kind::Text, Segment::NoCase, "DNA"}));
  EXPECT_EQ(dna.segments[3], (Segment{Segment::Kind::Math, 0, "E=mc^2"}));
  EXPECT_EQ(dna.segments[5], (Segment{Segment::Kind::Text, Segment::Italic, "now"}));
  // The tie becomes a no-break space and the double hyphen an en dash.
  EXPECT_EQ(field("misc", "title = {10~\\% of 1--2}", "title").plain(), "10\u00A0% of 1–2");
  EXPECT_EQ(field("book", "location = {Berlin}", "publisher-place").plain(), "Berlin");
  EXPECT_EQ(field("phdthesis", "school = {MIT}", "genre").plain(), "PhD thesis");
  // A URL is kept as written: its tilde does not turn into a space.
  EXPECT_EQ(field("online", "url = {https://a.b/~c_d}", "URL").plain(), "https://a.b/~c_d");

  BibResult range = read_biblatex("@misc{a, date = {2020-03/2021}}");
  const Date& d = *only(range).find_date("issued");
  EXPECT_TRUE(d.range);
  EXPECT_EQ(d.start, (DatePart{2020, 3, 0}));
  EXPECT_EQ(d.end, (DatePart{2021, 0, 0}));
  // A type without a mapping of its own falls back to "document".
  struct TypeCase {
    const char* biblatex;
    const char* csl;
  } types[] = {{"incollection", "chapter"},
               {"techreport", "report"},
               {"online", "webpage"},
               {"thesis", "thesis"},
               {"whatever", "document"}};
  for (const TypeCase& t : types) {
    SCOPED_TRACE(t.biblatex);
    EXPECT_EQ(only(read_biblatex("@" + std::string(t.biblatex) + "{a}")).type, t.csl);
  }
}

// Text that does not parse is not an error: all of it is kept as the literal, without a start.
// Month 21 is a season and passes, while 13 does not, unlike in the date-parts of the YAML reader.
// "~" sets one of the two flags before the literal, "%" sets both, and ".." leaves the start open.
TEST(Dates, Edtf) {
  struct Case {
    const char* text;
    Date expected;
  } cases[] = {
      {"2020", {DatePart{2020, 0, 0}, std::nullopt, false, false, false, ""}},
      {"-0044-03-15", {DatePart{-44, 3, 15}, std::nullopt, false, false, false, ""}},
      {"2020-21", {DatePart{2020, 21, 0}, std::nullopt, false, false, false, ""}},
      {"../2021", {std::nullopt, DatePart{2021, 0, 0}, true, false, false, ""}},
      {"1990~", {DatePart{1990, 0, 0}, std::nullopt, false, true, false, ""}},
      {"1990%", {DatePart{1990, 0, 0}, std::nullopt, false, true, true, ""}},
      {"2020-13", {std::nullopt, std::nullopt, false, false, false, "2020-13"}},
      {"spring 2020", {std::nullopt, std::nullopt, false, false, false, "spring 2020"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_date(c.text), c.expected);
  }
}

}  // namespace biblatex_test
}  // namespace runel::bib
