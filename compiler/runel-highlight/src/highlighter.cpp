/*
 * Turns source lines into scoped or styled pieces by running a grammar as a stack machine. Each
 * call to `line` asks `scopes` for the line's pieces, and `scopes` hands the line to
 * `ParseState::run`, which searches the top frame's patterns, emits the text before and inside
 * each match and pushes or pops frames. The frame stack survives from one line to the next, so
 * lines must be given in document order. Compiled pattern sets are borrowed from the syntax set's
 * pool and handed back when the state is destroyed.
 */
#include "runel/highlight/highlighter.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <tuple>
#include <unordered_map>

#include "grammar.h"
#include "pattern_set.h"

namespace runel::highlighting {

namespace detail {

namespace {

// Deeper than this a line fails: a grammar that keeps pushing would otherwise grow without end.
constexpr size_t kMaxDepth = 1000;
// Matches at one position that leave it unchanged: past this many the search steps one character.
constexpr int kMaxStallsAtOnePosition = 64;
// Captures whose patterns' matches have captures with patterns, and so on: deeper ones stay plain.
constexpr int kMaxCaptureDepth = 8;

// Sets kept per key for later runs; more would only hold memory that threads seldom all need.
constexpr size_t kPooledPerKey = 4;

// Names each line's text across all runs, for the kept matches of pooled sets.
std::atomic<uint64_t> g_line_ids{0};


// Steps one byte, then over UTF-8 continuation bytes (10xxxxxx), so no search restarts inside a
// character: from 0 in "é" (two bytes) it gives 2. At the end of the text it gives size + 1, which
// ends the loop in `capture_tokens`.
size_t next_code_point(std::string_view text, size_t at) {
  at++;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) at++;
  return at;
}

// Puts the captured texts in place of \1 to \9, escaped so that they match literally: with "EOT"
// as group 1, `^\1$` becomes `^EOT$`, and a captured "a.b" goes in as `a\.b`. A number beyond the
// captures is dropped.
std::string substitute_backrefs(std::string_view regex, const std::vector<std::string>& captures) {
  std::string out;
  for (size_t i = 0; i < regex.size(); i++) {
    if (regex[i] == '\\' && i + 1 < regex.size()) {
      const char c = regex[i + 1];
      if (c >= '1' && c <= '9') {
        const auto n = static_cast<size_t>(c - '0');
        if (n < captures.size()) out += escape_regex(captures[n]);
        i++;
        continue;
      }
      // Other escapes are copied as a pair, so in `\\1` the second backslash is not taken for the
      // start of a reference.
      out += regex[i];
      out += c;
      i++;
      continue;
    }
    out += regex[i];
  }
  return out;
}

}  // namespace

// One context on the stack, with what its patterns need from the match that pushed it.
struct Frame {
  Context* context = nullptr;
  // Inherited by the frames pushed above this one, unless their rule brings its own.
  Context* with_prototype = nullptr;
  // The frame whose embed rule's escape leaves this frame, or -1.
  int escape_frame = -1;
  const Rule* embed = nullptr;  // set on the frame an embed pushed
  std::vector<std::string> captures;  // of the match that pushed the frame
  Scopes embed_scopes;
  // Filled by `compiled_for` on the frame's first search. A set built from back-references is held
  // by frames alone, not by the cache.
  std::shared_ptr<Compiled> compiled;
  std::shared_ptr<RegexSet> while_set;
  // TextMate's \G: where the match that pushed the frame (or its while condition) ended, on which
  // line; elsewhere \G matches nothing.
  size_t anchor = 0;
  // Line ids start at 1, so the default 0 matches no line and means that there is no anchor.
  uint64_t anchor_line = 0;
};

struct ParseState {
  SetImpl& set;
  Grammar* root;
  std::vector<Frame> frames;
  std::map<CompiledKey, std::shared_ptr<Compiled>> cache;
  std::unordered_map<std::string, Style> styles;  // resolved stacks, each scope followed by a space

  // The current line's output.
  std::vector<ScopedPiece> pieces;
  // The length of the caller's line, without the "\n" that `run` may add to `text`; `emit` cuts
  // pieces to it.
  size_t line_len = 0;
  // Views the caller's line or a buffer local to `run`, so it is valid only while `run` is
  // working.
  std::string_view text;
  uint64_t line_id = 0;  // names the line's text for the pattern sets' kept matches

  ParseState(SetImpl& s, Grammar* g) : set(s), root(g) {
    if (g != nullptr) {
      Frame f;
      f.context = g->main;
      frames.push_back(std::move(f));
    }
  }

  // Gives the cached sets to the pool for later runs. The frames go first, so that they no longer
  // hold a set another run may take: searching writes to a set's kept matches and region, so two
  // runs must not share one. Sets beyond the limit per key are freed with the cache.
  ~ParseState() {
    frames.clear();
    std::lock_guard guard(set.pool_lock);
    for (auto& [key, compiled] : cache) {
      auto& free = set.pool[key];
      if (free.size() < kPooledPerKey) free.push_back(std::move(compiled));
    }
  }
  // A copy would share the cached sets and give them to the pool a second time.
  ParseState(const ParseState&) = delete;
  ParseState& operator=(const ParseState&) = delete;

  // Builds the scope stack of the lowest `n` frames, outermost first, below the root grammar's
  // scope. With `content_of_last` false the last frame's content and embed scopes are left out,
  // which is how the text that opens or closes a context gets its meta scope but not its content
  // scope.
  Scopes stack_of(size_t n, bool content_of_last) const {
    Scopes out;
    out.push_back(root->info.scope);
    for (size_t i = 0; i < n; i++) {
      const Context* c = frames[i].context;
      if (c->clear_scopes < 0) {
        out.clear();
      } else if (c->clear_scopes > 0) {
        // Clears scopes gathered so far, including those of lower frames and the root. The `min`
        // keeps the subtraction from wrapping: clearing 3 of 2 leaves none.
        out.resize(out.size() - std::min(out.size(), static_cast<size_t>(c->clear_scopes)));
      }
      out.insert(out.end(), c->meta_scope.begin(), c->meta_scope.end());
      if (i + 1 < n || content_of_last) {
        out.insert(out.end(), c->meta_content_scope.begin(), c->meta_content_scope.end());
        out.insert(out.end(), frames[i].embed_scopes.begin(), frames[i].embed_scopes.end());
      }
    }
    return out;
  }

  // Adds a piece, or extends the previous one when it touches and has the same scopes. Clamping
  // removes the added newline: with a line of 5 bytes, [3, 6) becomes [3, 5), and [5, 6) vanishes.
  void emit(size_t a, size_t b, const Scopes& stack) {
    a = std::min(a, line_len);
    b = std::min(b, line_len);
    if (a >= b) return;
    if (!pieces.empty() && pieces.back().end == a && pieces.back().scopes == stack) {
      pieces.back().end = b;
      return;
    }
    pieces.push_back(ScopedPiece{a, b, stack});
  }

  // Appends scopes with `$0` to `$9` replaced by the group's text: "meta.tag.$1" with "div" in
  // group 1 becomes "meta.tag.div". A group that is out of range or did not take part adds
  // nothing. The match's positions must count from the start of `text`.
  static void add_scopes(Scopes& stack, const Scopes& scopes, const RegexSet::Match& m, std::string_view text) {
    for (const std::string& scope : scopes) {
      if (scope.find('$') == std::string::npos) {
        stack.push_back(scope);
        continue;
      }
      std::string out;
      for (size_t i = 0; i < scope.size(); i++) {
        if (scope[i] == '$' && i + 1 < scope.size() && scope[i + 1] >= '0' && scope[i + 1] <= '9') {
          const auto g = static_cast<size_t>(scope[i + 1] - '0');
          if (g < m.groups.size() && m.groups[g].first >= 0) {
            out += text.substr(static_cast<size_t>(m.groups[g].first),
                               static_cast<size_t>(m.groups[g].second - m.groups[g].first));
          }
          i++;
          continue;
        }
        out += scope[i];
      }
      stack.push_back(std::move(out));
    }
  }

  // The scopes that a capture's patterns give the parts of its text [s, e), searched as a text of
  // its own (patterns there see neither side of it), as pieces of the line.
  std::vector<ScopedPiece> capture_tokens(Context* context, size_t s, size_t e, int depth) {
    // `emit` writes to `pieces`, so the line's own output is set aside here and put back at the
    // end; the loop therefore leaves by `break`, not by `return`.
    std::vector<ScopedPiece> outer = std::move(pieces);
    pieces.clear();
    Frame scratch;
    scratch.context = context;
    auto compiled = compiled_for(scratch);
    const std::string_view sub = text.substr(s, e - s);
    // The part is another text with positions from 0, so it needs its own id; under the line's id
    // the set could reuse matches kept for the whole line.
    const uint64_t id = ++g_line_ids;
    for (size_t pos = 0; compiled.is_ok() && pos <= sub.size();) {
      auto found = compiled.value()->set->search(sub, pos, id);
      if (found.is_err() || found.value().index < 0) break;
      RegexSet::Match m = found.release_value();
      const Rule& rule = *compiled.value()->entries[static_cast<size_t>(m.index)].rule;
      const auto me = static_cast<size_t>(m.groups[0].second);
      // Positions move from the part to the line, as `emit_match` expects: with `s` = 10, [2, 5)
      // becomes [12, 15). `me` was read before this because `pos` counts within the part.
      for (auto& g : m.groups) {
        if (g.first < 0) continue;
        g.first += static_cast<long>(s);
        g.second += static_cast<long>(s);
      }
      // A begin rule here names its match only: the capture cannot hold what it opens.
      Scopes scopes = rule.scopes;
      if (rule.op == Rule::Op::Push && !rule.targets.empty() && rule.targets[0].inline_context != nullptr) {
        const Scopes& meta = rule.targets[0].inline_context->meta_scope;
        scopes.insert(scopes.begin(), meta.begin(), meta.end());
      }
      emit_match(m, {}, scopes, rule.captures, depth + 1);
      pos = me > pos ? me : next_code_point(sub, pos);
    }
    std::vector<ScopedPiece> out = std::move(pieces);
    pieces = std::move(outer);
    return out;
  }

  // Cuts the match at each edge of its captures and their tokens, then gives each segment the
  // base, the rule's scopes and the scopes of whatever covers it. A match [0, 10) with captures
  // [0, 4) and [2, 4) is cut into [0, 2), [2, 4) and [4, 10), and the middle one gets both
  // captures' scopes.
  void emit_match(const RegexSet::Match& m, Scopes base, const Scopes& scopes, const CaptureMap& captures,
                  int depth = 0) {
    const auto ms = static_cast<size_t>(m.groups[0].first);
    const auto me = static_cast<size_t>(m.groups[0].second);
    add_scopes(base, scopes, m, text);
    struct Range {
      size_t start, end;
      int group;
      const Scopes* scopes;
      std::vector<ScopedPiece> tokens;
    };
    std::vector<Range> ranges;
    for (const Capture& capture : captures) {
      if (capture.group < 0 || static_cast<size_t>(capture.group) >= m.groups.size()) continue;
      const auto [s, e] = m.groups[static_cast<size_t>(capture.group)];
      if (s < 0 || e <= s) continue;
      Range r{static_cast<size_t>(s), static_cast<size_t>(e), capture.group, &capture.scopes, {}};
      if (capture.patterns != nullptr && depth < kMaxCaptureDepth) {
        r.tokens = capture_tokens(capture.patterns, r.start, r.end, depth);
      }
      ranges.push_back(std::move(r));
    }
    if (ranges.empty()) {
      emit(ms, me, base);
      return;
    }
    // Enclosing captures come before enclosed ones, and the lower group first on equal ranges, so
    // that outer scopes land further out in the stack.
    std::sort(ranges.begin(), ranges.end(), [](const Range& x, const Range& y) {
      if (x.start != y.start) return x.start < y.start;
      if (x.end != y.end) return x.end > y.end;
      return x.group < y.group;
    });
    std::vector<size_t> cuts{ms, me};
    for (const Range& r : ranges) {
      // A group inside a lookaround can lie outside the match, so its edges are clamped: a capture
      // [4, 6) of a match [0, 4) yields only the cut 4 and no segment.
      cuts.push_back(std::clamp(r.start, ms, me));
      cuts.push_back(std::clamp(r.end, ms, me));
      for (const ScopedPiece& t : r.tokens) {
        cuts.push_back(std::clamp(t.start, ms, me));
        cuts.push_back(std::clamp(t.end, ms, me));
      }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); i++) {
      const size_t a = cuts[i], b = cuts[i + 1];
      Scopes stack = base;
      for (const Range& r : ranges) {
        if (r.start > a || r.end < b) continue;
        add_scopes(stack, *r.scopes, m, text);
        for (const ScopedPiece& t : r.tokens) {
          if (t.start <= a && t.end >= b) stack.insert(stack.end(), t.scopes.begin(), t.scopes.end());
        }
      }
      emit(a, b, stack);
    }
  }

  // Gathers a frame's patterns and finds or builds their set. Order matters: of matches that start
  // at the same place the search takes the lowest index, so an escape wins such ties, though an
  // earlier match of another pattern still comes first.
  Result<std::shared_ptr<Compiled>, Error> compiled_for(Frame& frame) {
    if (frame.compiled) return frame.compiled;
    const Rule* escape = frame.escape_frame >= 0 ? frames[static_cast<size_t>(frame.escape_frame)].embed : nullptr;
    auto key = std::make_tuple(frame.context, frame.with_prototype, escape);
    auto compiled = std::make_shared<Compiled>();
    if (escape != nullptr) compiled->entries.push_back({escape, true});
    Grammar* g = frame.context->grammar;
    if (g->prototype != nullptr && frame.context->include_prototype && frame.context != g->prototype) {
      for (const Rule* r : *RUNEL_TRY(set.patterns(g->prototype))) compiled->entries.push_back({r, false});
    }
    if (frame.with_prototype != nullptr) {
      for (const Rule* r : *RUNEL_TRY(set.patterns(frame.with_prototype))) compiled->entries.push_back({r, false});
    }
    for (const Rule* r : *RUNEL_TRY(set.patterns(frame.context))) compiled->entries.push_back({r, false});
    // Patterns with back-references depend on one frame's captures, which the key does not hold,
    // so such a set is neither looked up nor shared.
    bool own = false;
    for (const auto& e : compiled->entries) own |= e.escape ? e.rule->escape_backrefs : e.rule->backrefs;
    if (!own) {
      auto it = cache.find(key);
      if (it != cache.end()) return frame.compiled = it->second;
      std::lock_guard guard(set.pool_lock);
      auto free = set.pool.find(key);
      if (free != set.pool.end() && !free->second.empty()) {
        // Taken out of the pool rather than copied from it, so that this run alone uses the set
        // until the destructor returns it.
        std::shared_ptr<Compiled> taken = std::move(free->second.back());
        free->second.pop_back();
        cache.emplace(key, taken);
        return frame.compiled = taken;
      }
    }
    std::vector<std::string> patterns;
    patterns.reserve(compiled->entries.size());
    for (const auto& e : compiled->entries) {
      if (e.escape) {
        // An escape refers to the match that opened the embed, so its captures come from the
        // embed's frame, not from the frame being searched.
        const auto& caps = frames[static_cast<size_t>(frame.escape_frame)].captures;
        patterns.push_back(e.rule->escape_backrefs ? substitute_backrefs(e.rule->escape, caps) : e.rule->escape);
      } else {
        patterns.push_back(e.rule->backrefs ? substitute_backrefs(e.rule->regex, frame.captures) : e.rule->regex);
      }
    }
    // A pattern that does not compile is left out without an error, but match indices still count
    // in `patterns`, so they remain valid for `entries`.
    compiled->set = std::make_unique<RegexSet>(patterns, nullptr);
    if (!own) cache.emplace(key, compiled);
    return frame.compiled = compiled;
  }

  // Copies the texts because frames outlive the line. An unmatched group becomes an empty string,
  // which keeps each index equal to its group number.
  static std::vector<std::string> group_texts(const RegexSet::Match& m, std::string_view text) {
    std::vector<std::string> out;
    for (const auto& [s, e] : m.groups) {
      out.push_back(s >= 0 ? std::string(text.substr(static_cast<size_t>(s), static_cast<size_t>(e - s))) : "");
    }
    return out;
  }

  // New frames for a push, set or embed; false when a target cannot be found.
  bool new_frames(const Rule& rule, const RegexSet::Match& m, std::vector<Frame>& out) {
    // The new frames are built in `out` and `frames` is left alone, so this reference stays valid
    // and the caller decides when to pop and push.
    const Frame& top = frames.back();
    auto add = [&](Context* c) {
      Frame f;
      f.context = c;
      f.with_prototype = top.with_prototype;
      f.escape_frame = top.escape_frame;
      out.push_back(std::move(f));
    };
    if (rule.op == Rule::Op::Embed) {
      auto target = set.resolve(rule.targets[0], top.context->grammar);
      if (target.is_err()) return false;
      add(target.value());
      out.back().embed = &rule;
      out.back().embed_scopes = rule.embed_scopes;
      // Without scopes of its own, an embed of another grammar gets that grammar's top-level
      // scope.
      if (rule.embed_scopes.empty() && target.value()->grammar != top.context->grammar) {
        out.back().embed_scopes.push_back(target.value()->grammar->info.scope);
      }
    } else {
      for (const ContextRef& ref : rule.targets) {
        auto target = set.resolve(ref, top.context->grammar);
        if (target.is_err()) return false;
        add(target.value());
      }
      if (rule.with_prototype) {
        auto proto = set.resolve(*rule.with_prototype, top.context->grammar);
        if (proto.is_ok()) {
          for (Frame& f : out) f.with_prototype = proto.value();
        }
      }
    }
    // Only the last target ends up on top, so it alone gets the captures and the \G anchor.
    if (!out.empty()) {
      out.back().captures = group_texts(m, text);
      out.back().anchor = static_cast<size_t>(m.groups[0].second);
      out.back().anchor_line = line_id;
    }
    return true;
  }

  // Tests the while conditions from the bottom frame up, each where the previous one ended: with
  // two quote frames that each consume "> ", the line "> > x" moves `pos` to 2 and then 4. The
  // first condition that fails drops its frame and all above it.
  Result<bool, Error> check_whiles(size_t& pos) {
    for (size_t i = 0; i < frames.size(); i++) {
      const Rule* cond = frames[i].context->while_rule;
      if (cond == nullptr) continue;
      if (!frames[i].while_set) {
        std::vector<std::string> p{cond->backrefs ? substitute_backrefs(cond->regex, frames[i].captures) : cond->regex};
        frames[i].while_set = std::make_shared<RegexSet>(p, nullptr);
      }
      RegexSet::Match m = RUNEL_TRY(frames[i].while_set->match_at(text, pos));
      if (m.index < 0) {
        frames.resize(i);
        return true;
      }
      emit_match(m, stack_of(i + 1, false), cond->scopes, cond->captures);
      pos = static_cast<size_t>(m.groups[0].second);
      frames[i].anchor = pos;
      frames[i].anchor_line = line_id;
    }
    return true;
  }

  // Tokenises one line into `pieces`, starting from the frames the previous line left. On an error
  // the frames may be half changed; `scopes` restores them.
  Result<void, Error> run(std::string_view line_text) {
    std::string buffer;
    line_id = ++g_line_ids;
    line_len = line_text.size();
    text = line_text;
    if (root->newline) {
      buffer.reserve(line_text.size() + 1);
      buffer.append(line_text);
      buffer += '\n';
      text = buffer;
    }
    size_t pos = 0;
    RUNEL_TRY(check_whiles(pos));
    // A failed while condition can drop even the bottom frame, and the loop needs one to search.
    if (frames.empty()) {
      Frame f;
      f.context = root->main;
      frames.push_back(std::move(f));
    }
    size_t done = pos;  // emitted up to here
    int stalls = 0;
    // The end position is included, so that patterns matching empty text there can still pop or
    // push contexts.
    while (pos <= text.size()) {
      if (frames.size() > kMaxDepth) return Err(Error{"the context stack grew deeper than 1000", {}, {}});
      // This copy of the pointer keeps the set alive when the frame that owns it is popped below.
      std::shared_ptr<Compiled> compiled = RUNEL_TRY(compiled_for(frames.back()));
      const Frame& top = frames.back();
      const bool allow_g = !root->newline || (top.anchor_line == line_id && top.anchor == pos);
      RegexSet::Match m = RUNEL_TRY(compiled->set->search(text, pos, line_id, allow_g));
      if (m.index < 0) break;
      const Compiled::Entry entry = compiled->entries[static_cast<size_t>(m.index)];
      const Rule& rule = *entry.rule;
      const auto ms = static_cast<size_t>(m.groups[0].first);
      const auto me = static_cast<size_t>(m.groups[0].second);
      emit(done, ms, stack_of(frames.size(), true));
      bool changed = true;
      if (entry.escape) {
        // Removes the embedded frame and everything pushed above it; the escape's text then
        // belongs to the context that held the embed.
        frames.resize(static_cast<size_t>(frames.back().escape_frame));
        emit_match(m, stack_of(frames.size(), true), {}, rule.escape_captures);
      } else {
        switch (rule.op) {
          case Rule::Op::None:
            emit_match(m, stack_of(frames.size(), true), rule.scopes, rule.captures);
            changed = false;
            break;
          case Rule::Op::Pop: {
            emit_match(m, stack_of(frames.size(), false), rule.scopes, rule.captures);
            // Pops at least one frame but keeps the bottom one: `pop` 3 with 2 frames removes 1.
            // When nothing can go, `changed` is false and an empty match steps forward at once.
            const size_t n = std::min(static_cast<size_t>(std::max(rule.pop, 1)), frames.size() - 1);
            frames.resize(frames.size() - n);
            changed = n > 0;
            break;
          }
          case Rule::Op::Push:
          case Rule::Op::Set:
          case Rule::Op::Embed: {
            std::vector<Frame> fresh;
            if (!new_frames(rule, m, fresh)) {
              emit_match(m, stack_of(frames.size(), true), rule.scopes, rule.captures);
              changed = false;
              break;
            }
            if (rule.op == Rule::Op::Embed) {
              emit_match(m, stack_of(frames.size(), true), rule.scopes, rule.captures);
              // The index this frame is about to take. Frames pushed above it inherit the number:
              // an embed at index 3 with frames up to 6 is left by cutting the stack back to 3.
              fresh.back().escape_frame = static_cast<int>(frames.size());
              frames.push_back(std::move(fresh.back()));
              break;
            }
            if (rule.op == Rule::Op::Set && frames.size() > 1) frames.pop_back();
            for (Frame& f : fresh) frames.push_back(std::move(f));
            // Emitted after the push, so that the opening text already carries the new contexts'
            // meta scopes.
            emit_match(m, stack_of(frames.size(), false), rule.scopes, rule.captures);
            break;
          }
        }
      }
      done = std::max(done, me);
      if (me > pos) {
        pos = me;
        // An empty match that changed the stack is retried at the same place, since the new
        // context may match there; the 65th in a row steps on instead.
        stalls = 0;
      } else if (!changed || ++stalls > kMaxStallsAtOnePosition) {
        // Nothing moved: step over one character, which the current context then covers.
        if (pos >= text.size()) break;
        pos = next_code_point(text, pos);
        stalls = 0;
      }
    }
    emit(done, line_len, stack_of(frames.size(), true));
    // An empty line still yields one empty piece, which carries the current scopes.
    if (pieces.empty()) pieces.push_back(ScopedPiece{0, 0, stack_of(frames.size(), true)});
    return {};
  }
};

}  // namespace detail

// For a syntax without a grammar the state gets a null root and no frames, and `scopes` answers
// with `m_scope` alone.
Highlighter::Highlighter(const SyntaxSet& set, size_t syntax, const Theme& theme)
    : m_theme(theme),
      m_state(std::make_unique<detail::ParseState>(set.impl(), set.impl().grammar(syntax))) {
  m_scope = set.info(syntax).scope;
}

// Defined here because destroying `m_state` needs the complete `ParseState`.
Highlighter::~Highlighter() = default;

Result<std::vector<ScopedPiece>, Error> Highlighter::scopes(std::string_view line) {
  detail::ParseState& s = *m_state;
  if (s.root == nullptr) {
    // A grammar without data: the line is one piece with its scope.
    return std::vector<ScopedPiece>{ScopedPiece{0, line.size(), {m_scope}}};
  }
  // If the line fails, the stack returns to this copy, so the next line starts as if the failed
  // one had not been read.
  std::vector<detail::Frame> before = s.frames;
  s.pieces.clear();
  auto ran = s.run(line);
  if (ran.is_err()) {
    s.frames = std::move(before);
    return Err(ran.release_error());
  }
  return std::move(s.pieces);
}

// Resolves each distinct scope stack against the theme once and keeps the style for later lines.
// Touching pieces of equal style are joined even when their scopes differ: [0, 3) and [3, 5)
// become [0, 5).
Result<std::vector<StyledPiece>, Error> Highlighter::line(std::string_view line) {
  std::vector<ScopedPiece> scoped = RUNEL_TRY(scopes(line));
  std::vector<StyledPiece> out;
  out.reserve(scoped.size());
  std::string key;
  for (const ScopedPiece& piece : scoped) {
    key.clear();
    for (const std::string& scope : piece.scopes) {
      key += scope;
      key += ' ';
    }
    auto [it, fresh] = m_state->styles.try_emplace(key);
    if (fresh) it->second = m_theme.resolve(piece.scopes);
    const Style style = it->second;
    if (!out.empty() && out.back().style == style && out.back().end == piece.start) {
      out.back().end = piece.end;
    } else {
      out.push_back(StyledPiece{piece.start, piece.end, style});
    }
  }
  return out;
}

}  // namespace runel::highlighting
