// The key parser: (state, key) to (new state, commands), reading nothing else.
#include "core/editor/services/vim/vim_engine.h"

namespace {

using PendingKind = VimPending::Kind;
using MotionKind = VimMotion::Kind;
using CommandKind = VimCommand::Kind;

// Holds the state a key arrived in. The helpers build the next state as a new value and leave this
// one as it is, so the key functions can go on reading the old mode, counts and pending part.
struct Parse {
  VimState state;
  QList<VimCommand> commands;

  // Every key that produces commands ends with nothing pending and no counts.
  VimTransition emit(QList<VimCommand> list, std::optional<VimMode> mode = std::nullopt) {
    VimState next{mode.value_or(state.mode), VimPending{}, std::nullopt, std::nullopt};
    return VimTransition{next, std::move(list)};
  }
  // A key the state does not accept: nothing pending, no counts, the mode stays.
  VimTransition cancel() { return emit({}); }
  // Unlike emit, this keeps both counts, since the command is not complete yet: in "3fa" the 3
  // must still be there when "a" arrives.
  VimTransition wait(VimPending pending) {
    VimState next = state;
    next.pending = pending;
    return VimTransition{next, {}};
  }
};

// A missing count stands for 1, so "2d3w" gives 6 and "d3w" gives 3. The largest product is just
// under 10^12, which fits int64_t before it is cut to maxCount.
int64_t effectiveCount(const VimState& s) {
  const int64_t product = s.operatorCount.value_or(1) * s.count.value_or(1);  // each at most maxCount
  return std::min(product, VimEngine::maxCount);
}

std::optional<VimFindKind> findKind(QChar c) {
  switch (c.unicode()) {
    case 'f': return VimFindKind::forward;
    case 't': return VimFindKind::forwardTill;
    case 'F': return VimFindKind::backward;
    case 'T': return VimFindKind::backwardTill;
    default: return std::nullopt;
  }
}

std::optional<VimOperator> operatorKey(QChar c) {
  switch (c.unicode()) {
    case 'd': return VimOperator::delete_;
    case 'c': return VimOperator::change;
    case 'y': return VimOperator::yank;
    default: return std::nullopt;
  }
}

// The motion of a motion key; "0" is one only without a count, "G" reads the typed count.
std::optional<VimMotion> motionKey(QChar c, const VimState& s) {
  switch (c.unicode()) {
    case 'h': return VimMotion::of(MotionKind::left);
    case 'l':
    case ' ': return VimMotion::of(MotionKind::right);
    case 'j': return VimMotion::of(MotionKind::down);
    case 'k': return VimMotion::of(MotionKind::up);
    case 'w': return VimMotion::of(MotionKind::wordForward);
    case 'b': return VimMotion::of(MotionKind::wordBackward);
    case 'e': return VimMotion::of(MotionKind::wordEnd);
    // Both callers test isCountDigit first, so a "0" that continues a count has been taken as a
    // digit before it gets here.
    case '0': return s.count ? std::nullopt : std::optional(VimMotion::of(MotionKind::lineStart));
    case '^': return VimMotion::of(MotionKind::firstNonBlank);
    case '$': return VimMotion::of(MotionKind::lineEnd);
    // The count becomes the line number inside the motion. The repeat count passed along with it
    // has no effect on goToLine in VimMotions.
    case 'G': return s.count ? VimMotion::goToLine(*s.count) : VimMotion::of(MotionKind::docEnd);
    default: return std::nullopt;
  }
}

// A count cannot start with "0", which leaves that key free as a motion: in "10j" the 0 continues
// the 1, while a lone "0" goes to the line's start. A count that is set is therefore at least 1.
bool isCountDigit(QChar c, const VimState& s) {
  return (c >= QLatin1Char('1') && c <= QLatin1Char('9')) || (c == QLatin1Char('0') && s.count);
}

// The pending part is kept, so this also serves digits after an operator, as in "d12w". With
// 123456 typed, a 7 would make 1234567, above maxCount, and the count stays 123456.
VimTransition appendDigit(Parse& p, QChar c) {
  VimState next = p.state;
  const int64_t digit = c.unicode() - '0';
  const int64_t grown = next.count.value_or(0) * 10 + digit;
  if (grown <= VimEngine::maxCount) next.count = grown;  // a further digit is ignored
  return VimTransition{next, {}};
}

// Change is the one operator that ends in insert mode; for the others the empty mode makes emit
// keep the current one.
VimTransition afterOperator(Parse& p, VimOperator op, const VimTarget& target) {
  const std::optional<VimMode> mode =
      op == VimOperator::change ? std::optional(VimMode::insert()) : std::nullopt;
  return p.emit({VimCommand::operate(op, target)}, mode);
}

// Takes the keys that mean something else while text is selected. For the rest `handled` becomes
// false, the returned transition is to be ignored, and plainKey goes on with its own table, which
// is how motions extend to visual mode.
VimTransition visualKey(Parse& p, QChar c, bool& handled) {
  handled = true;
  const VimMode mode = p.state.mode;
  switch (c.unicode()) {
    case 'd':
    case 'x': return p.emit({VimCommand::operate(VimOperator::delete_, VimTarget::selection())}, VimMode::normal());
    case 'y': return p.emit({VimCommand::operate(VimOperator::yank, VimTarget::selection())}, VimMode::normal());
    case 'c':
    case 's': return p.emit({VimCommand::operate(VimOperator::change, VimTarget::selection())}, VimMode::insert());
    case 'p':
      // The order matters: the selection goes first, then the text is put in its place. The
      // deletion refills the register, which is why VimEngine keeps registerBeforeReplace.
      return p.emit({VimCommand::operate(VimOperator::delete_, VimTarget::selection()), VimCommand::paste(true, 1)},
                    VimMode::normal());
    case '>':
    // No mode is passed, so the editor stays in visual mode and the key can be pressed again.
    case '<': return p.emit({VimCommand::indentLines(c == QLatin1Char('<'), 1)});
    case 'o': return p.emit({VimCommand::of(CommandKind::swapVisualEnds)});
    case 'v':
      // The key of the current kind of selection leaves visual mode; the other key only switches
      // between characterwise and linewise.
      if (!mode.linewise) return p.emit({VimCommand::of(CommandKind::leaveVisual)}, VimMode::normal());
      return p.emit({VimCommand::enterVisual(false)}, VimMode::visual(false));
    case 'V':
      if (mode.linewise) return p.emit({VimCommand::of(CommandKind::leaveVisual)}, VimMode::normal());
      return p.emit({VimCommand::enterVisual(true)}, VimMode::visual(true));
    default: handled = false; return {};
  }
}

// Handles a key when nothing is pending. The order of the tests carries meaning: digits come
// before motions so that a "0" can extend a count, and visual keys come before operators so that
// "d" acts on the selection at once instead of waiting for a target.
VimTransition plainKey(Parse& p, const VimKey& key) {
  const VimState& s = p.state;
  const bool visual = s.mode.isVisual();
  const int64_t n = effectiveCount(s);
  if (key.kind == VimKey::Kind::ctrl) {
    // Needs a non-empty character, which VimKey::ctrl provides.
    const QChar c = key.character.at(0);
    if (c == QLatin1Char('r')) return visual ? p.cancel() : p.emit({VimCommand::of(CommandKind::redo)});
    if (c == QLatin1Char('d')) return p.emit({VimCommand::move(VimMotion::of(MotionKind::halfPageDown), n)});
    if (c == QLatin1Char('u')) return p.emit({VimCommand::move(VimMotion::of(MotionKind::halfPageUp), n)});
    return p.cancel();
  }
  // Each command key is one UTF-16 unit. This also turns away an empty character before at(0)
  // reads it.
  if (key.character.size() != 1) return p.cancel();
  const QChar c = key.character.at(0);
  if (isCountDigit(c, s)) return appendDigit(p, c);
  if (visual) {
    bool handled = false;
    VimTransition t = visualKey(p, c, handled);
    if (handled) return t;
  }
  if (const std::optional<VimMotion> motion = motionKey(c, s)) return p.emit({VimCommand::move(*motion, n)});
  if (const std::optional<VimFindKind> find = findKind(c)) return p.wait(VimPending{PendingKind::findChar, std::nullopt, *find, false, false});
  if (const std::optional<VimOperator> op = operatorKey(c)) {
    VimState next = s;
    next.pending = VimPending{PendingKind::operatorPending, op, VimFindKind::forward, false, false};
    // The count moves to operatorCount so that digits after the operator start a new one. Without
    // the reset, "2d3w" would read its second count as 23.
    next.operatorCount = s.count;
    next.count.reset();
    return VimTransition{next, {}};
  }
  const VimMode insert = VimMode::insert();
  switch (c.unicode()) {
    case 'g': return p.wait(VimPending{PendingKind::prefixG, std::nullopt, VimFindKind::forward, false, false});
    case 'r': return p.wait(VimPending{PendingKind::replaceChar, std::nullopt, VimFindKind::forward, false, false});
    case '>':
    case '<': {
      // The count is set aside as for an operator: "3>" leaves operatorCount at 3, and the second
      // ">" indents with effectiveCount 3 * 1.
      VimState next = s;
      next.pending = VimPending{PendingKind::prefixIndent, std::nullopt, VimFindKind::forward, false, c == QLatin1Char('<')};
      next.operatorCount = s.count;
      next.count.reset();
      return VimTransition{next, {}};
    }
    case 'u': return p.emit({VimCommand::of(CommandKind::undo)});
    case 'x':
    case 'X': return p.emit({VimCommand::deleteChars(n, c == QLatin1Char('X'))});
    case 's': return p.emit({VimCommand::substitute(n)}, insert);
    // S, C, D and Y give at once what "cc", "c$", "d$" and "yy" give after two keys, so the code
    // that executes commands needs no cases for them.
    case 'S': return p.emit({VimCommand::operate(VimOperator::change, VimTarget::line(n))}, insert);
    case 'C':
      return p.emit({VimCommand::operate(VimOperator::change, VimTarget::ofMotion(VimMotion::of(MotionKind::lineEnd), 1))}, insert);
    case 'D': return p.emit({VimCommand::operate(VimOperator::delete_, VimTarget::ofMotion(VimMotion::of(MotionKind::lineEnd), 1))});
    case 'Y': return p.emit({VimCommand::operate(VimOperator::yank, VimTarget::line(n))});
    case 'p':
    case 'P': return p.emit({VimCommand::paste(c == QLatin1Char('P'), n)});
    case 'J': return p.emit({VimCommand::of(CommandKind::joinLines)});
    // The command says where to insert and the mode argument makes the new state insert mode. Both
    // are needed, since emit keeps the old mode when none is passed.
    case 'i': return p.emit({VimCommand::enterInsert(VimInsertPoint::here)}, insert);
    case 'a': return p.emit({VimCommand::enterInsert(VimInsertPoint::after)}, insert);
    case 'I': return p.emit({VimCommand::enterInsert(VimInsertPoint::firstNonBlank)}, insert);
    case 'A': return p.emit({VimCommand::enterInsert(VimInsertPoint::lineEnd)}, insert);
    case 'o': return p.emit({VimCommand::enterInsert(VimInsertPoint::lineBelow)}, insert);
    case 'O': return p.emit({VimCommand::enterInsert(VimInsertPoint::lineAbove)}, insert);
    // Reached from normal mode only, because visualKey takes both "v" and "V" during a selection.
    case 'v': return p.emit({VimCommand::enterVisual(false)}, VimMode::visual(false));
    case 'V': return p.emit({VimCommand::enterVisual(true)}, VimMode::visual(true));
    case '/': return p.emit({VimCommand::of(CommandKind::openFind)});
    case 'n': return p.emit({VimCommand::of(CommandKind::findNext)});
    case 'N': return p.emit({VimCommand::of(CommandKind::findPrevious)});
    default: return p.cancel();
  }
}

// Continues a command that an earlier key began. A key that does not fit drops the whole command
// and its counts, and is not tried again as a plain key: in "dx" the "x" deletes nothing.
VimTransition pendingKey(Parse& p, const VimKey& key) {
  const VimState& s = p.state;
  const VimPending& pending = s.pending;
  if (key.kind != VimKey::Kind::char_ || key.character.isEmpty()) return p.cancel();
  const int64_t n = effectiveCount(s);
  const QString& text = key.character;
  const QChar c = text.at(0);
  // Find and replace accept a character of several UTF-16 units, such as a letter with a combining
  // mark; the other cases need a single unit.
  const bool single = text.size() == 1;
  switch (pending.kind) {
    case PendingKind::operatorPending: {
      const VimOperator op = *pending.op;
      if (!single) return p.cancel();
      if (isCountDigit(c, s)) return appendDigit(p, c);
      // A doubled operator acts on whole lines, and both counts multiply: "2d3d" covers 6 lines.
      // For a key that is no operator the empty optional equals no operator.
      if (operatorKey(c) == op) return afterOperator(p, op, VimTarget::line(n));
      if (const std::optional<VimMotion> motion = motionKey(c, s)) return afterOperator(p, op, VimTarget::ofMotion(*motion, n));
      // The operator is carried into the new pending part, so the next key can complete "dfx"; the
      // same goes for the two waits below.
      if (const std::optional<VimFindKind> find = findKind(c)) return p.wait(VimPending{PendingKind::findChar, op, *find, false, false});
      if (c == QLatin1Char('g')) return p.wait(VimPending{PendingKind::prefixG, op, VimFindKind::forward, false, false});
      // After an operator "i" and "a" begin a text object; without one, plainKey uses them to
      // enter insert mode.
      if (c == QLatin1Char('i') || c == QLatin1Char('a'))
        return p.wait(VimPending{PendingKind::textObject, op, VimFindKind::forward, c == QLatin1Char('a'), false});
      return p.cancel();
    }
    case PendingKind::findChar: {
      // Digits are not tested here, so in "f3" the 3 is the character to find.
      const VimMotion motion = VimMotion::findChar(text, pending.find);
      if (!pending.op) return p.emit({VimCommand::move(motion, n)});
      return afterOperator(p, *pending.op, VimTarget::ofMotion(motion, n));
    }
    case PendingKind::prefixG: {
      if (!single || c != QLatin1Char('g')) return p.cancel();
      const VimMotion motion = s.count ? VimMotion::goToLine(*s.count) : VimMotion::of(MotionKind::docStart);
      if (!pending.op) return p.emit({VimCommand::move(motion, 1)});
      return afterOperator(p, *pending.op, VimTarget::ofMotion(motion, 1));
    }
    case PendingKind::textObject:
      if (!single || c != QLatin1Char('w')) return p.cancel();
      // The operator is set, since this pending kind is entered only from operatorPending, which
      // passes it on.
      return afterOperator(p, *pending.op, VimTarget::textObject(pending.around));
    case PendingKind::prefixIndent:
      // The second key must repeat the first: ">>" and "<<" indent, while "><" cancels.
      if (!single || c != (pending.out ? QLatin1Char('<') : QLatin1Char('>'))) return p.cancel();
      return p.emit({VimCommand::indentLines(pending.out, n)});
    case PendingKind::replaceChar: return p.emit({VimCommand::replaceChar(text)});
    case PendingKind::none: break;
  }
  return p.cancel();
}

}  // namespace

// Like the builders below, it starts from of(), so fields foreign to the kind keep their defaults
// and two commands of the same meaning compare equal.
VimCommand VimCommand::move(const VimMotion& m, int64_t n) {
  VimCommand c = of(Kind::move);
  c.motion = m;
  c.count = n;
  return c;
}
VimCommand VimCommand::operate(VimOperator op, const VimTarget& target) {
  VimCommand c = of(Kind::operate);
  c.op = op;
  c.target = target;
  return c;
}
VimCommand VimCommand::enterInsert(VimInsertPoint point) {
  VimCommand c = of(Kind::enterInsert);
  c.point = point;
  return c;
}
VimCommand VimCommand::enterVisual(bool linewise) {
  VimCommand c = of(Kind::enterVisual);
  c.flag = linewise;
  return c;
}
VimCommand VimCommand::deleteChars(int64_t n, bool before) {
  VimCommand c = of(Kind::deleteChars);
  c.count = n;
  c.flag = before;
  return c;
}
VimCommand VimCommand::substitute(int64_t n) {
  VimCommand c = of(Kind::substitute);
  c.count = n;
  return c;
}
VimCommand VimCommand::replaceChar(const QString& character) {
  VimCommand c = of(Kind::replaceChar);
  c.character = character;
  return c;
}
// The flag comes first here and in indentLines but last in deleteChars. bool and int64_t convert
// to each other silently, so swapped arguments would still compile.
VimCommand VimCommand::paste(bool before, int64_t n) {
  VimCommand c = of(Kind::paste);
  c.flag = before;
  c.count = n;
  return c;
}
VimCommand VimCommand::indentLines(bool out, int64_t n) {
  VimCommand c = of(Kind::indentLines);
  c.flag = out;
  c.count = n;
  return c;
}

// Works on a copy and returns the new state, which the caller has to store. For "2d3w" the calls
// set count 2, move it to operatorCount, set count 3, and then emit one delete over wordForward
// with count 6.
VimTransition VimEngine::transition(const VimState& state, const VimKey& key) {
  Parse p{state, {}};
  // Tested before the mode and the pending part, so Escape gets to normal mode from everywhere. In
  // normal mode it emits no command and only clears what was half typed.
  if (key.kind == VimKey::Kind::escape) {
    QList<VimCommand> commands;
    if (state.mode.kind == VimMode::Kind::insert) commands.append(VimCommand::of(CommandKind::escapeInsert));
    if (state.mode.isVisual()) commands.append(VimCommand::of(CommandKind::leaveVisual));
    return p.emit(std::move(commands), VimMode::normal());
  }
  // Only Escape reaches the parser in insert mode.
  if (state.mode.kind == VimMode::Kind::insert) return VimTransition{state, {}};
  // A pending command has first claim on the key: the "w" of "dw" is a target, not a move.
  if (state.pending.kind != PendingKind::none) return pendingKey(p, key);
  return plainKey(p, key);
}
