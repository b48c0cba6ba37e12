// The snippet expander. A placeholder's default text is expanded like a snippet of its own whose
// stops are dropped; rather than recursing (deep nesting would exhaust the stack and rescan the
// same text at every level) the expander walks the snippet once, with a stack of the placeholders
// it is inside, and records stops only outside all of them. The closing brace of every "{" is
// found up front in one pass.
#include <QList>
#include <limits>
#include <map>
#include <vector>

#include "core/compile/runel_bridge.h"

namespace RunelBridge {
namespace {

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

void appendScalar(QString& out, char32_t c) {
  if (c > 0xFFFF) {
    out.append(QChar(QChar::highSurrogate(c)));
    out.append(QChar(QChar::lowSurrogate(c)));
  } else {
    out.append(QChar(char16_t(c)));
  }
}

// The decimal number of the digits in [from, to); absent when it does not fit 64 signed bits.
std::optional<qint64> parseNumber(const char32_t* scalars, qsizetype from, qsizetype to) {
  qint64 n = 0;
  for (qsizetype i = from; i < to; ++i) {
    int digit = int(scalars[i] - U'0');
    if (n > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// For every "{", the index of the "}" that closes it, or the scalar count when none does.
std::vector<qsizetype> closingBraces(const std::vector<char32_t>& scalars) {
  const auto count = qsizetype(scalars.size());
  std::vector<qsizetype> close(scalars.size(), count);
  std::vector<qsizetype> open;
  for (qsizetype i = 0; i < count; ++i) {
    if (scalars[i] == U'{') {
      open.push_back(i);
    } else if (scalars[i] == U'}' && !open.empty()) {
      close[std::size_t(open.back())] = i;
      open.pop_back();
    }
  }
  return close;
}

class Expander {
public:
  explicit Expander(const QString& snippet) {
    QList<uint> ucs4 = snippet.toUcs4();
    scalars_.assign(ucs4.begin(), ucs4.end());
    close_ = closingBraces(scalars_);
  }

  SnippetExpansion run() {
    const auto count = qsizetype(scalars_.size());
    out_.reserve(qsizetype(scalars_.size()));
    qsizetype i = 0;
    for (;;) {
      while (!open_.empty() && i >= open_.back().end) i = leave();
      if (i >= count) break;
      i = step(i, open_.empty() ? count : open_.back().end);
    }
    SnippetExpansion result;
    result.text = std::move(out_);
    for (const auto& [number, range] : numbered_) result.stops.append(range);
    if (final_) result.stops.append(*final_);
    return result;
  }

private:
  // A placeholder whose text is being output: its text ends at `end`, the walk resumes at
  // `resume`, and `number` is its stop (absent: the next free number).
  struct Open {
    qsizetype end;
    qsizetype resume;
    qint64 outStart;
    std::optional<qint64> number;
  };

  qint64 outLength() const { return qint64(out_.size()); }

  void record(qint64 number, TextRange range) {
    if (!open_.empty()) return;  // a stop inside a default text is dropped
    if (number == 0) final_ = range;
    else if (number > 0) numbered_[number] = range;
  }

  qint64 nextNumber() const {
    if (numbered_.empty()) return 1;
    qint64 largest = numbered_.rbegin()->first;
    return largest == std::numeric_limits<qint64>::max() ? largest : largest + 1;
  }

  qsizetype leave() {
    Open done = open_.back();
    open_.pop_back();
    TextRange range{done.outStart, outLength() - done.outStart};
    record(done.number ? *done.number : (open_.empty() ? nextNumber() : 0), range);
    return done.resume;
  }

  // Enters the text [from, end) of a placeholder whose "{" is at `brace`, inside a text that ends
  // at `limit`.
  qsizetype enter(qsizetype brace, qsizetype from, qsizetype limit, std::optional<qint64> number) {
    qsizetype end = std::min(close_[std::size_t(brace)], limit);
    open_.push_back({end, end == limit ? end : end + 1, outLength(), number});
    return from;
  }

  // One step at `i` inside a text that ends at `limit`; returns the next index.
  qsizetype step(qsizetype i, qsizetype limit) {
    const char32_t c = scalars_[std::size_t(i)];
    if (c == U'$' && i + 1 < limit) {
      const char32_t next = scalars_[std::size_t(i + 1)];
      if (next == U'{') return placeholder(i, limit);
      if (isDigit(next)) {
        qsizetype e = i + 1;
        while (e < limit && isDigit(scalars_[std::size_t(e)])) ++e;
        if (auto n = parseNumber(scalars_.data(), i + 1, e)) record(*n, {outLength(), 0});
        return e;
      }
    } else if (c == U'\\' && i + 1 < limit) {
      appendScalar(out_, scalars_[std::size_t(i + 1)]);
      return i + 2;
    }
    appendScalar(out_, c);
    return i + 1;
  }

  // "${" at i.
  qsizetype placeholder(qsizetype i, qsizetype limit) {
    const qsizetype k = i + 2;
    qsizetype e = k;
    while (e < limit && isDigit(scalars_[std::size_t(e)])) ++e;
    if (e > k && e < limit) {
      if (auto n = parseNumber(scalars_.data(), k, e)) {
        switch (scalars_[std::size_t(e)]) {
          case U'}': record(*n, {outLength(), 0}); return e + 1;
          case U'|': {
            qsizetype d = e + 1;
            while (d < limit && scalars_[std::size_t(d)] != U',' && scalars_[std::size_t(d)] != U'|') ++d;
            qint64 start = outLength();
            for (qsizetype j = e + 1; j < d; ++j) appendScalar(out_, scalars_[std::size_t(j)]);
            record(*n, {start, outLength() - start});
            qsizetype j = d;
            while (j < limit && scalars_[std::size_t(j)] != U'}') ++j;
            return j < limit ? j + 1 : limit;
          }
          case U':': return enter(i + 1, e + 1, limit, *n);
          default: break;
        }
      }
    }
    return enter(i + 1, k, limit, std::nullopt);
  }

  std::vector<char32_t> scalars_;
  std::vector<qsizetype> close_;
  std::vector<Open> open_;
  QString out_;
  std::map<qint64, TextRange> numbered_;
  std::optional<TextRange> final_;
};

}  // namespace

SnippetExpansion expandSnippet(const QString& snippet) { return Expander(snippet).run(); }

}  // namespace RunelBridge
