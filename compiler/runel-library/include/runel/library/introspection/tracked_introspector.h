// IntrospectorCall and TrackedIntrospector: the questions asked of an introspector, recorded with
// their answers' hashes, and `validate_introspector_calls`, which asks them again of the next
// layout's introspector.
//
// A layout iteration's recorder is its introspection constraint; memoised calls inside it record
// into recorders of their own, parented to it. A tracked introspector borrows the untracked one and
// the recorder, both of which must outlive it; any thread may ask it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "runel/library/foundations/label.h"
#include "runel/library/foundations/location.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/introspection/introspector.h"
#include "runel/memo/recorder.h"
#include "runel/utils/hash.h"

namespace runel {

// Kinds 0 to 15 in the interface's order (`IntrospectorOp` minus one); the page count takes no
// argument.
//
// A call is copied into every memo entry and iteration that asks it, so it is kept at 64 bytes:
// the selector is shared, and the locator's key and the selector's hash, which no call has both
// of, share one word.
class IntrospectorCall {
 public:
  explicit IntrospectorCall(IntrospectorOp op = IntrospectorOp::Query) : m_op(op) {}

  IntrospectorOp op() const { return m_op; }
  uint64_t kind() const { return static_cast<uint64_t>(m_op) - 1; }

  // The selector asked about, with its `hash128`; none for calls about labels or locations.
  const Selector* selector() const { return m_selector.get(); }
  u128 selector_hash() const { return m_selector ? m_word : 0; }
  void set_selector(const Selector& selector, u128 selector_hash);

  std::optional<Label> label() const {
    if (!m_has_label) return std::nullopt;
    return m_label;
  }
  void set_label(Label label) {
    m_label = label;
    m_has_label = true;
  }

  std::optional<Location> location() const {
    if (!m_has_location) return std::nullopt;
    return Location(m_location);
  }
  void set_location(Location location) {
    m_location = location.raw();
    m_has_location = true;
  }

  // The locator's key; 0 for every other kind.
  u128 key() const { return m_op == IntrospectorOp::Locator ? m_word : 0; }
  void set_key(u128 key) { m_word = key; }

  // The kind as a word, then the arguments.
  u128 hash128() const;

 private:
  u128 m_location = 0;
  // The locator's key, or the selector's hash.
  u128 m_word = 0;
  std::shared_ptr<const Selector> m_selector;
  union {
    uint64_t m_no_label = 0;
    Label m_label;
  };
  IntrospectorOp m_op;
  bool m_has_label = false;
  bool m_has_location = false;
};

using IntrospectorRecorder = memo::Recorder<IntrospectorCall>;

// Performs the call on `introspector` and answers its result's hash; `call_hash` is the call's
// `hash128`. The hash is kept by the introspector, so the same call asked again is a lookup.
u128 replay_introspector_call(const Introspector& introspector, const IntrospectorCall& call, u128 call_hash);

// The answer hash that `cache` holds for the call's hash, none when it holds none.
std::optional<u128> kept_answer(const IntrospectorCache& cache, u128 call_hash);

// Whether every recorded call, asked again of `introspector`, answers with the recorded hash.
bool validate_introspector_calls(const IntrospectorRecorder& constraint, const Introspector& introspector);
// The same of some of a recorder's records (`IntrospectorRecorder::settled`); any number of threads
// may check parts of one recorder at once.
bool validate_introspector_calls(std::span<const memo::Record<IntrospectorCall>> records,
                                 const Introspector& introspector);

class TrackedIntrospector final : public Introspector {
 public:
  TrackedIntrospector(const Introspector& base, IntrospectorRecorder* recorder)
      : m_base(base), m_recorder(recorder) {}

  const Introspector& base() const { return m_base; }
  IntrospectorRecorder* recorder() const { return m_recorder; }

  QueryResult query(const Selector& selector) const override;
  std::optional<Content> query_first(const Selector& selector) const override;
  MessageResult<Content> query_unique(const Selector& selector) const override;
  MessageResult<const Content*> query_label(Label label) const override;
  QueryResult query_labelled() const override;
  size_t query_count_before(const Selector& selector, Location end) const override;
  QueryResult query_hashed(const Selector& selector, u128 selector_hash) const override;
  size_t query_count_before_hashed(const Selector& selector, u128 selector_hash, Location end) const override;
  size_t label_count(Label label) const override;
  std::optional<Location> locator(u128 key, Location anchor) const override;
  std::optional<NonZero<uint64_t>> pages() const override;
  std::optional<NonZero<uint64_t>> page(Location location) const override;
  std::optional<DocumentPosition> position(Location location) const override;
  const Numbering* page_numbering(Location location) const override;
  const Content* page_supplement(Location location) const override;
  const SharedString* link_anchor(Location location) const override;
  std::optional<Location> document(Location location) const override;
  const VirtualPath* path(Location location) const override;

 private:
  void record(const IntrospectorCall& call) const;

  const Introspector& m_base;
  IntrospectorRecorder* m_recorder;
};

struct IntrospectorTrack {
  using Call = IntrospectorCall;
  using Base = Introspector;
  static u128 replay(const Introspector& introspector, const IntrospectorCall& call, u128 call_hash) {
    return replay_introspector_call(introspector, call, call_hash);
  }
};

// The untracked introspector behind `introspector` and the recorder its calls go to.
memo::Input<IntrospectorTrack> untrack(const Introspector* introspector);

// The introspector a memoised body asks, as `retrack` for worlds.
inline std::optional<TrackedIntrospector> retrack(const memo::Input<IntrospectorTrack>& input,
                                                  IntrospectorRecorder* recorder) {
  if (input.base == nullptr) return std::nullopt;
  return TrackedIntrospector(*input.base, recorder);
}

}  // namespace runel
