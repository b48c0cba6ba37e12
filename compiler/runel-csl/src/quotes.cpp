#include "quotes.h"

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

}  // namespace

std::string typographic_quotes(std::string_view text, const QuoteMarks& marks, int depth) {
  if (!has_quote_marks(text)) return std::string(text);
  if (text.find("\u00ab ") != std::string_view::npos || text.find(" \u00bb") != std::string_view::npos)
    return typographic_quotes(guillemet_spaces(std::string(text)), marks, depth);
  if (text.find_first_of("'\"") == std::string_view::npos) return std::string(text);
  // Pieces of output; an opening quote is placed once its closing one is found, and an opening
  // quote left alone at the end goes back to what it was (a lone ' as an apostrophe).
  struct Open {
    char quote;
    size_t piece;
  };
  std::vector<std::string> pieces(1);
  std::vector<Open> open;
  auto level_marks = [&](size_t level, bool opening) {
    bool outer = (level + static_cast<size_t>(depth)) % 2 == 0;
    return std::string(opening ? (outer ? marks.open : marks.open_inner) : (outer ? marks.close : marks.close_inner));
  };
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c != '\'' && c != '"') {
      pieces.back() += c;
      continue;
    }
    unsigned char before = i == 0 ? ' ' : static_cast<unsigned char>(text[i - 1]);
    unsigned char after = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : ' ';
    bool opening_place = is_space_or_open(before) || (i > 0 && (text[i - 1] == '"' || text[i - 1] == '\''));
    if (c == '\'' && is_word(before) && is_word(after)) {
      pieces.back() += "\u2019";
      continue;
    }
    // A closing quote matches the innermost open one of its kind.
    bool closes = false;
    if (!opening_place || !is_word(after)) {
      for (size_t k = open.size(); k-- > 0;) {
        if (open[k].quote != c) continue;
        pieces[open[k].piece] = level_marks(k, true);
        pieces.back() += level_marks(k, false);
        for (size_t inner = k + 1; inner < open.size(); inner++) {
          if (open[inner].quote == '\'') pieces[open[inner].piece] = "\u2019";
        }
        open.resize(k);
        closes = true;
        break;
      }
    }
    if (closes) continue;
    if (opening_place && after != ' ') {
      open.push_back(Open{c, pieces.size()});
      pieces.emplace_back(1, c);
      pieces.emplace_back();
      continue;
    }
    pieces.back() += c == '\'' ? std::string("\u2019") : std::string(1, c);
  }
  for (const Open& o : open) {
    if (o.quote == '\'') pieces[o.piece] = "\u2019";
  }
  std::string out;
  for (const std::string& p : pieces) out += p;
  return out;
}

bool has_quote_marks(std::string_view text) {
  // One pass over the bytes: most text has neither quotes nor guillemets.
  bool guillemet = false;
  for (char c : text) {
    if (c == '\'' || c == '"') return true;
    guillemet = guillemet || c == '\xC2';
  }
  return guillemet && (text.find("\u00ab ") != std::string_view::npos || text.find(" \u00bb") != std::string_view::npos);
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
