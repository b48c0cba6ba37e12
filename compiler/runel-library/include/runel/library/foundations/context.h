// Context: what a contextual function may know about where it runs, a location and the styles.
//
// Either part may be missing: outside a `context` expression neither is known. A plain value of
// two optionals that owns nothing; the styles are a borrowed chain, so a context lives no longer
// than the evaluation that built it and stays on that evaluation's thread.
//
// A memoised call sees a tracked copy: the same parts and a recorder that each of the three
// questions reports to, with its answer's hash; `untracked` gives the parts alone back.
#pragma once

#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/location.h"
#include "runel/library/foundations/styles.h"

namespace runel {

namespace memo {
template <class Call>
class Recorder;
}  // namespace memo

// A question asked of a context: 0 `location`, 1 `styles`, 2 `introspect`.
struct ContextCall {
  uint8_t kind;

  u128 hash128() const;
};
using ContextRecorder = memo::Recorder<ContextCall>;

class Context {
 public:
  // Neither a location nor styles.
  Context() = default;
  Context(std::optional<Location> location, std::optional<StyleChain> styles)
      : m_location(location), m_styles(styles) {}

  // Each fails with "can only be used when context is known" and hints to add a `context`.
  HintedResult<Location> location() const;
  HintedResult<StyleChain> styles() const;
  // Succeeds when a location or styles are known; either suffices.
  HintedResult<void> introspect() const;

  // This context reporting to `recorder`.
  Context tracked(ContextRecorder* recorder) const {
    Context copy = *this;
    copy.m_recorder = recorder;
    return copy;
  }
  Context untracked() const { return tracked(nullptr); }
  ContextRecorder* recorder() const { return m_recorder; }

 private:
  friend struct ContextTrack;

  std::optional<Location> m_location;
  std::optional<StyleChain> m_styles;
  ContextRecorder* m_recorder = nullptr;
};

// Asks an untracked context again (memo caches' description of a context).
struct ContextTrack {
  using Call = ContextCall;
  using Base = Context;
  static u128 replay(const Context& context, const ContextCall& call);
};

}  // namespace runel
