#include "quotes.h"

#include <span>
#include <vector>

namespace runel::csl {

namespace {

bool is_space_or_open(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '(' || c == '[' || c == '{' || c == '-' || c == '/';
}

// Letters of any script count as word characters; ASCII punctuation does not.
bool is_word(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

// Guillemets hold their text at a narrow no-break space, which a plain space in the input
// stands for.
std::string guillemet_spaces(std::string text) {
  for (std::string_view pair : {"\u00ab ", " \u00bb"}) {
    for (size_t at = text.find(pair); at != std::string::npos; at = text.find(pair, at + 1)) {
      size_t space = pair[0] == ' ' ? at : at + pair.size() - 1;
      text.replace(space, 1, "\u202f");
    }
  }
  return text;
}

// A quote mark at `at`: its kind (' or "), whether it is written as opening or closing (curly
// ones are; straight ones are neither), and its length in bytes; length 0 for none.
struct Mark {
  char kind = 0;
  bool opening = false, closing = false;
  size_t length = 0;
};

Mark mark_at(std::string_view text, size_t at) {
  char c = text[at];
  if (c == '\'' || c == '"') return Mark{c, false, false, 1};
  if (static_cast<unsigned char>(c) != 0xE2 || at + 2 >= text.size() || static_cast<unsigned char>(text[at + 1]) != 0x80)
    return {};
  switch (static_cast<unsigned char>(text[at + 2])) {
    case 0x98: return Mark{'\'', true, false, 3};   // ‘
    case 0x99: return Mark{'\'', false, true, 3};   // ’
    case 0x9C: return Mark{'"', true, false, 3};    // “
    case 0x9D: return Mark{'"', false, true, 3};    // ”
    default: return {};
  }
}

}  // namespace

std::string typographic_quotes(std::string_view text, const QuoteMarks& marks, int depth) {
  if (!has_quote_marks(text)) return std::string(text);
  std::string_view parts[] = {text};
  return std::move(typographic_quotes_split(parts, marks, depth)[0]);
}

std::vector<std::string> typographic_quotes_split(std::span<const std::string_view> parts, const QuoteMarks& marks,
                                                  int depth) {
  // Pieces of output; an opening quote is placed once its closing one is found, and one left
  // alone goes back to what it was (a lone straight ' as an apostrophe). Quotes the data already
  // curls are paired the same way, so that they too alternate with their depth. A pair may span
  // parts (the runs of marked text); each part's output is its own pieces.
  struct Open {
    char quote;
    size_t piece;
    bool straight;
  };
  std::vector<std::string> pieces;
  std::vector<size_t> starts;  // each part's first piece
  std::vector<Open> open;
  auto level_marks = [&](size_t level, bool opening) {
    bool outer = (level + static_cast<size_t>(depth)) % 2 == 0;
    return std::string(opening ? (outer ? marks.open : marks.open_inner) : (outer ? marks.close : marks.close_inner));
  };
  auto lone = [&](const Open& o) {
    if (o.straight && o.quote == '\'') pieces[o.piece] = "\u2019";
  };
  unsigned char before = ' ';
  for (std::string_view part : parts) {
    std::string spaced;
    if (part.find("\u00ab ") != std::string_view::npos || part.find(" \u00bb") != std::string_view::npos) {
      spaced = guillemet_spaces(std::string(part));
      part = spaced;
    }
    starts.push_back(pieces.size());
    pieces.emplace_back();
    for (size_t i = 0; i < part.size();) {
      Mark m = mark_at(part, i);
      if (!m.length) {
        before = static_cast<unsigned char>(part[i]);
        pieces.back() += part[i++];
        continue;
      }
      std::string_view written = part.substr(i, m.length);
      unsigned char after = i + m.length < part.size() ? static_cast<unsigned char>(part[i + m.length]) : ' ';
      i += m.length;
      unsigned char was = before;
      before = static_cast<unsigned char>(written.back());
      bool straight = !m.opening && !m.closing;
      bool opening_place = is_space_or_open(was) || was == '"' || was == '\'' || was == 0x9C || was == 0x98;
      // An apostrophe inside a word, straight or curled.
      if (m.kind == '\'' && !m.opening && is_word(was) && is_word(after) && was < 0x80) {
        pieces.back() += "\u2019";
        continue;
      }
      // A closing quote matches the innermost open one of its kind.
      bool closes = false;
      if (m.closing || (straight && (!opening_place || !is_word(after)))) {
        for (size_t k = open.size(); k-- > 0;) {
          if (open[k].quote != m.kind) continue;
          pieces[open[k].piece] = level_marks(k, true);
          pieces.back() += level_marks(k, false);
          for (size_t inner = k + 1; inner < open.size(); inner++) lone(open[inner]);
          open.resize(k);
          closes = true;
          break;
        }
      }
      if (closes) continue;
      if (m.opening || (straight && opening_place && after != ' ')) {
        open.push_back(Open{m.kind, pieces.size(), straight});
        pieces.emplace_back(written);
        pieces.emplace_back();
        continue;
      }
      pieces.back() += straight && m.kind == '\'' ? std::string("\u2019") : std::string(written);
    }
  }
  for (const Open& o : open) lone(o);
  std::vector<std::string> out(parts.size());
  starts.push_back(pieces.size());
  for (size_t k = 0; k < parts.size(); k++) {
    for (size_t p = starts[k]; p < starts[k + 1]; p++) out[k] += pieces[p];
  }
  return out;
}

bool has_quote_marks(std::string_view text) {
  // Most text has neither quotes nor guillemets; each search is one fast scan.
  if (text.find('\'') != std::string_view::npos || text.find('"') != std::string_view::npos) return true;
  for (size_t at = text.find('\xE2'); at != std::string_view::npos; at = text.find('\xE2', at + 1)) {
    if (mark_at(text, at).length) return true;
  }
  return text.find("\u00ab ") != std::string_view::npos || text.find(" \u00bb") != std::string_view::npos;
}

std::string typographic_apostrophes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\'') {
      out += "\u2019";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace runel::csl
