// The Vim layer's value types: modes, what the key parser waits for, its state, the keys it reads
// and the commands it emits. Plain values with equality (a mode change is found by comparing
// modes); copies are cheap. Any thread.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

struct VimMode {
  enum class Kind : uint8_t { normal, insert, visual };
  Kind kind = Kind::normal;
  bool linewise = false;  // visual only

  static VimMode normal() { return {}; }
  static VimMode insert() { return {Kind::insert, false}; }
  static VimMode visual(bool linewise) { return {Kind::visual, linewise}; }
  bool isVisual() const { return kind == Kind::visual; }
  friend bool operator==(const VimMode&, const VimMode&) = default;
};

enum class VimOperator : uint8_t { delete_, change, yank };

enum class VimFindKind : uint8_t { forward, forwardTill, backward, backwardTill };

// What the parser waits for after a key that needs more keys.
struct VimPending {
  enum class Kind : uint8_t { none, operatorPending, findChar, prefixG, textObject, prefixIndent, replaceChar };
  Kind kind = Kind::none;
  std::optional<VimOperator> op;  // required for operatorPending and textObject
  VimFindKind find = VimFindKind::forward;
  bool around = false;  // textObject: "a" rather than "i"
  bool out = false;     // prefixIndent: "<" rather than ">"
  friend bool operator==(const VimPending&, const VimPending&) = default;
};

struct VimState {
  VimMode mode;
  VimPending pending;
  std::optional<int64_t> count;          // the digits being typed
  std::optional<int64_t> operatorCount;  // the count typed before an operator or indent key
  friend bool operator==(const VimState&, const VimState&) = default;
};

struct VimMotion {
  enum class Kind : uint8_t {
    goToLine, findChar, left, right, up, down, wordForward, wordBackward, wordEnd,
    lineStart, firstNonBlank, lineEnd, docStart, docEnd, halfPageDown, halfPageUp,
  };
  Kind kind = Kind::left;
  int64_t line = 0;   // goToLine, 1-based
  QString character;  // findChar
  VimFindKind find = VimFindKind::forward;

  static VimMotion of(Kind kind) { return VimMotion{kind, 0, {}, VimFindKind::forward}; }
  static VimMotion goToLine(int64_t line) { return VimMotion{Kind::goToLine, line, {}, VimFindKind::forward}; }
  static VimMotion findChar(const QString& c, VimFindKind find) { return VimMotion{Kind::findChar, 0, c, find}; }
  bool isVertical() const {
    return kind == Kind::up || kind == Kind::down || kind == Kind::halfPageDown || kind == Kind::halfPageUp;
  }
  friend bool operator==(const VimMotion&, const VimMotion&) = default;
};

// What an operator acts on.
struct VimTarget {
  enum class Kind : uint8_t { motion, line, textObject, selection };
  Kind kind = Kind::selection;
  VimMotion motion;
  int64_t count = 1;    // motion and line
  bool around = false;  // textObject

  static VimTarget ofMotion(const VimMotion& m, int64_t n) { return VimTarget{Kind::motion, m, n, false}; }
  static VimTarget line(int64_t n) { return VimTarget{Kind::line, {}, n, false}; }
  static VimTarget textObject(bool around) { return VimTarget{Kind::textObject, {}, 1, around}; }
  static VimTarget selection() { return VimTarget{}; }
  friend bool operator==(const VimTarget&, const VimTarget&) = default;
};

enum class VimInsertPoint : uint8_t { here, after, firstNonBlank, lineEnd, lineBelow, lineAbove };

// One command of the parser's output. Only the fields of its kind are meaningful; the others keep
// their defaults, so equality compares what matters.
struct VimCommand {
  enum class Kind : uint8_t {
    move, operate, enterInsert, enterVisual, deleteChars, substitute, replaceChar, paste, indentLines,
    leaveVisual, escapeInsert, joinLines, undo, redo, swapVisualEnds, openFind, findNext, findPrevious,
  };
  Kind kind = Kind::move;
  VimMotion motion;                         // move
  int64_t count = 0;                        // move, deleteChars, substitute, paste, indentLines
  VimOperator op = VimOperator::delete_;    // operate
  VimTarget target;                         // operate
  VimInsertPoint point = VimInsertPoint::here;  // enterInsert
  bool flag = false;  // enterVisual: linewise; deleteChars and paste: before; indentLines: out
  QString character;  // replaceChar

  static VimCommand of(Kind kind) { return VimCommand{kind, {}, 0, VimOperator::delete_, {}, VimInsertPoint::here, false, {}}; }
  static VimCommand move(const VimMotion& m, int64_t n);
  static VimCommand operate(VimOperator op, const VimTarget& target);
  static VimCommand enterInsert(VimInsertPoint point);
  static VimCommand enterVisual(bool linewise);
  static VimCommand deleteChars(int64_t n, bool before);
  static VimCommand substitute(int64_t n);
  static VimCommand replaceChar(const QString& c);
  static VimCommand paste(bool before, int64_t n);
  static VimCommand indentLines(bool out, int64_t n);
  friend bool operator==(const VimCommand&, const VimCommand&) = default;
};

// One key press as the engine sees it: a printable character, Control with "r", "d" or "u", or
// Escape.
struct VimKey {
  enum class Kind : uint8_t { char_, ctrl, escape };
  Kind kind = Kind::char_;
  QString character;

  static VimKey char_(const QString& c) { return VimKey{Kind::char_, c}; }
  static VimKey ctrl(QChar c) { return VimKey{Kind::ctrl, QString(c)}; }
  static VimKey escape() { return VimKey{Kind::escape, {}}; }
  friend bool operator==(const VimKey&, const VimKey&) = default;
};

// The one unnamed register. A linewise one holds whole lines and ends with a line feed.
struct VimRegister {
  QString text;
  bool linewise = false;
  friend bool operator==(const VimRegister&, const VimRegister&) = default;
};
