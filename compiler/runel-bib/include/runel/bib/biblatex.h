// BibLaTeX and BibTeX databases, on two levels.
//
// The raw level keeps what is written: each entry's type and key as slices of the text, the bytes
// of the entry (from its "@" up to its closing delimiter, which it leaves out) and of each field's
// value (from its first character after "=" and the blanks behind it, up to the "," or closing
// delimiter after it, trailing blanks included; enclosing braces or quotes belong to it). Abbreviations
// stay unexpanded. "@string", "@preamble" and "@comment" blocks are no entries. Text between blocks
// is a comment, an "@" in it starting a block only at the start of a word on a line without "%"
// before it; inside an entry, lines starting with "%" between fields are comments too. The raw
// result borrows the text.
//
// The resolved level expands abbreviations (and the month names), joins "#" parts, inherits
// through "crossref" and "xdata", and maps types, fields, names, dates and LaTeX onto CSL entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runel/bib/entry.h"
#include "runel/formats/byte_range.h"

namespace runel::bib {

using formats::ByteRange;

struct BibError {
  std::string message;
  ByteRange range;
  bool operator==(const BibError&) const = default;
};

// One part of a value: the bytes inside its braces or quotes, a number, or an abbreviation's name.
struct RawPart {
  enum class Kind : uint8_t { Braced, Quoted, Number, Abbreviation };
  Kind kind;
  ByteRange range;
};

struct RawField {
  std::string_view name;
  ByteRange value;
  std::vector<RawPart> parts;  // joined by "#"
};

struct RawEntry {
  std::string_view kind, key;
  ByteRange range;
  std::vector<RawField> fields;
};

struct RawBibliography {
  std::vector<RawEntry> entries;
  std::vector<RawField> strings;    // "@string" definitions, in order
  std::vector<RawField> preambles;  // "@preamble" values, in order, without names
  std::vector<BibError> errors;     // reading goes on after each, at the next "@", up to a hundred
};

RawBibliography parse_raw_bib(std::string_view text);

// The entries in order, or every error found (raw and resolved), in text order. A "crossref" or
// "xdata" cycle is no error: its entries inherit nothing from each other, and one warning per
// field names them all.
//
// Commands that "@preamble" defines to drop their arguments ("\newcommand{\noopsort}[1]{}", the
// idiom for sort keys) drop them in every field.
struct BibResult {
  std::vector<Entry> entries;
  std::vector<BibError> errors;
  std::vector<BibError> warnings;
};
BibResult read_biblatex(std::string_view text);

}  // namespace runel::bib
