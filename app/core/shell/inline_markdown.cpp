/*
 * Parses one line of inline markdown into styled runs in a single left-to-right scan. InlineParser
 * keeps a stack of open constructs: openers push a frame, closers pop it, and each character taken
 * as text gets the style of whatever is open at that moment. Links differ, since their target is
 * known only at the end, so closeLink goes back and writes it into the runs made since the
 * bracket. A construct that cannot be matched ends the scan with no result, and so does a frame
 * left on the stack.
 */
#include "core/shell/inline_markdown.h"

namespace {

enum class InlineFrame : unsigned char { emphasisStar, emphasisUnderscore, strongStar, strongUnderscore, strike, link };

// firstRun is the size of runs_ when the frame was pushed, so the runs from that index on were
// made inside it.
struct OpenInlineFrame {
  InlineFrame kind;
  qsizetype firstRun;  // for a link: its runs get the target once it is known
};

bool isInlineSpace(QChar c) { return c.isSpace(); }

bool isMarkdownPunctuation(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

class InlineParser {
public:
  explicit InlineParser(QStringView line) : s_(line) {}

  // Good for one call per parser, since the runs are moved out at the end and the state is not
  // reset.
  std::optional<QList<InlineRun>> run() {
    qsizetype i = 0;
    while (i < s_.size()) {
      const QChar c = s_[i];
      if (c == u'\\' && i + 1 < s_.size() && isMarkdownPunctuation(s_[i + 1])) {
        append(s_[i + 1]);
        i += 2;
      } else if (c == u'`') {
        if (!codeSpan(i)) return std::nullopt;
      } else if (c == u'*' || c == u'_') {
        if (!emphasis(i)) return std::nullopt;
      } else if (c == u'~' && i + 1 < s_.size() && s_[i + 1] == u'~') {
        if (!strike(i)) return std::nullopt;
      } else if (c == u'[' && !isOpen(InlineFrame::link)) {
        // A link inside a link text is text.
        push(InlineFrame::link);
        // Without the seal the first letter of the link text could join the run before it, which
        // lies below firstRun and would miss the target.
        sealed_ = true;
        ++i;
      } else if (c == u']' && isOpen(InlineFrame::link)) {
        if (!closeLink(i)) return std::nullopt;
      } else {
        append(c);
        ++i;
      }
    }
    // An opener without its closer is still on the stack here, as in "**a".
    if (!frames_.isEmpty()) return std::nullopt;
    // Neighbours of one style and target are one run.
    QList<InlineRun> merged;
    for (InlineRun& run : runs_) {
      if (!merged.isEmpty() && merged.back().sameStyle(run) && merged.back().link == run.link)
        merged.back().text += run.text;
      else
        merged.append(std::move(run));
    }
    return merged;
  }

private:
  // Looks at the character before start_ and the one at `end`, so the caller must set start_ to
  // the first mark beforehand. A mark followed by a space or the end of the line opens nothing.
  bool canOpen(qsizetype end, bool underscore) const {
    if (end >= s_.size() || isInlineSpace(s_[end])) return false;
    // Inside a word an underscore is a letter (snake_case), as in CommonMark.
    return !underscore || start_ == 0 || !s_[start_ - 1].isLetterOrNumber();
  }
  // The mirror of canOpen: a mark at the start of the line or after a space closes nothing. In "a
  // * b" neither holds and the star stays text.
  bool canClose(qsizetype end, bool underscore) const {
    if (start_ == 0 || isInlineSpace(s_[start_ - 1])) return false;
    return !underscore || end >= s_.size() || !s_[end].isLetterOrNumber();
  }

  bool isOpen(InlineFrame kind) const { return open_[int(kind)] > 0; }
  bool onTop(InlineFrame kind) const { return !frames_.isEmpty() && frames_.back().kind == kind; }

  // A run of `*` or `_`: closes what is open on top, else opens; `***` is strong and emphasis.
  bool emphasis(qsizetype& i) {
    const QChar mark = s_[i];
    const bool underscore = mark == u'_';
    const InlineFrame single = underscore ? InlineFrame::emphasisUnderscore : InlineFrame::emphasisStar;
    const InlineFrame twice = underscore ? InlineFrame::strongUnderscore : InlineFrame::strongStar;
    start_ = i;
    qsizetype end = i;
    while (end < s_.size() && s_[end] == mark) ++end;
    qsizetype left = end - i;
    const bool closes = canClose(end, underscore);
    const bool opens = canOpen(end, underscore);
    // Each pass uses up one or two marks or writes out the rest, so the loop ends. In "***a***"
    // the first run pushes strong, then emphasis; the second finds emphasis on top, pops it with
    // one mark, then pops strong with the other two. In "*a**" one mark closes and the last is
    // text.
    while (left > 0) {
      if (closes && left >= 2 && onTop(twice)) {
        pop();
        left -= 2;
      } else if (closes && onTop(single)) {
        pop();
        left -= 1;
      } else if (closes && !opens && (isOpen(single) || isOpen(twice))) {
        // In "**a*" the single star can only close, but strong is on top, so the line fails.
        return false;  // closes across another open construct
      } else if (opens) {
        const bool strongRun = left >= 2;
        push(strongRun ? twice : single);
        left -= strongRun ? 2 : 1;
      } else {
        for (; left > 0; --left) append(mark);
      }
    }
    i = end;
    return true;
  }

  bool strike(qsizetype& i) {
    start_ = i;
    const qsizetype end = i + 2;
    // Closing is tried before opening, so in "~~a~~b" the second pair ends the strike although it
    // could also open one.
    if (canClose(end, false) && onTop(InlineFrame::strike)) {
      pop();
    } else if (canClose(end, false) && !canOpen(end, false) && isOpen(InlineFrame::strike)) {
      return false;
    } else if (canOpen(end, false) && !isOpen(InlineFrame::strike)) {
      push(InlineFrame::strike);
    } else {
      // Reached when the marks stand between spaces, close something that was never opened, or
      // would open a second strike inside the first.
      append(u'~');
      append(u'~');
    }
    i = end;
    return true;
  }

  // A code span ends at the next run of as many backticks; its text is taken as written.
  bool codeSpan(qsizetype& i) {
    qsizetype open = i;
    while (open < s_.size() && s_[open] == u'`') ++open;
    const qsizetype width = open - i;
    qsizetype at = open;
    while (at < s_.size()) {
      if (s_[at] != u'`') {
        ++at;
        continue;
      }
      qsizetype close = at;
      while (close < s_.size() && s_[close] == u'`') ++close;
      // A run of another length is part of the text: in "``a`b``" the single backtick is skipped
      // and the span is "a`b". Without a matching run the line fails.
      if (close - at == width) {
        QStringView body = s_.sliced(open, at - open);
        // One space each side lets a span start or end with a backtick.
        if (body.size() >= 2 && body.front() == u' ' && body.back() == u' ' && body.trimmed().size() > 0)
          body = body.sliced(1, body.size() - 2);
        code_ = true;
        for (QChar c : body) append(c);
        code_ = false;
        i = close;
        return true;
      }
      at = close;
    }
    return false;
  }

  // The link must be the innermost open construct, so "[**a](x)" fails, as does "[a]" with no
  // parenthesis right after it. The target ends at the first closing parenthesis.
  bool closeLink(qsizetype& i) {
    if (!onTop(InlineFrame::link)) return false;
    if (i + 1 >= s_.size() || s_[i + 1] != u'(') return false;
    const qsizetype targetStart = i + 2;
    qsizetype close = targetStart;
    while (close < s_.size() && s_[close] != u')') ++close;
    if (close >= s_.size()) return false;
    const QString target = s_.sliced(targetStart, close - targetStart).trimmed().toString();
    for (qsizetype r = frames_.back().firstRun; r < runs_.size(); ++r)
      if (runs_[r].link.isEmpty()) runs_[r].link = target;
    pop();
    // Text after the link must not join its last run: append compares styles but not targets.
    sealed_ = true;
    i = close + 1;
    return true;
  }

  void push(InlineFrame kind) {
    frames_.append({kind, runs_.size()});
    ++open_[int(kind)];
  }
  void pop() {
    --open_[int(frames_.back().kind)];
    frames_.removeLast();
  }

  // Link texts start and end a run of their own (sealed_), so the target goes to exactly them.
  void append(QChar c) {
    InlineRun style;
    style.emphasis = isOpen(InlineFrame::emphasisStar) || isOpen(InlineFrame::emphasisUnderscore);
    style.strong = isOpen(InlineFrame::strongStar) || isOpen(InlineFrame::strongUnderscore);
    style.code = code_;
    style.strikethrough = isOpen(InlineFrame::strike);
    // Only the style is compared, so the seal alone keeps a link's runs apart from their
    // neighbours until run() merges them with the target in view.
    if (!sealed_ && !runs_.isEmpty() && runs_.back().sameStyle(style)) {
      runs_.back().text.append(c);
      return;
    }
    style.text = QString(c);
    runs_.append(style);
    sealed_ = false;
  }

  // A view, not a copy: the line must outlive the parser. The runs own their text.
  QStringView s_;
  QList<InlineRun> runs_;
  QList<OpenInlineFrame> frames_;
  qsizetype start_ = 0;
  // Indexed by InlineFrame, so it needs one slot per enumerator. These are counts because a kind
  // can nest: "*a *b" has two star emphases open, and one pop leaves the other in force.
  int open_[6] = {};
  bool code_ = false;
  bool sealed_ = false;
};

}  // namespace

bool InlineRun::sameStyle(const InlineRun& other) const {
  return emphasis == other.emphasis && strong == other.strong && code == other.code &&
         strikethrough == other.strikethrough;
}

std::optional<QList<InlineRun>> parseInlineMarkdown(QStringView line) { return InlineParser(line).run(); }
