// TraceTarget: the one span whose values the editor wants to see, if any.
//
// A plain value; copy it freely and read it from any thread. An evaluation asks it once for the
// target within the file it evaluates and traces the values of the expressions at that span. A
// memoised call sees a tracked copy, whose questions are recorded with their answers' hashes.
#pragma once

#include <optional>

#include "runel/syntax/file_id.h"
#include "runel/syntax/span.h"
#include "runel/utils/hash.h"

namespace runel {

namespace memo {
template <class Call>
class Recorder;
}  // namespace memo

// The one question: the target within a file.
struct TraceTargetCall {
  FileId file;

  u128 hash128() const;
};
using TraceRecorder = memo::Recorder<TraceTargetCall>;

class TraceTarget {
 public:
  // Nothing is traced.
  TraceTarget() = default;
  explicit TraceTarget(Span span) : m_span(span) {}

  // The target when it lies in `file`; none otherwise and when there is no target.
  std::optional<Span> span_in(FileId file) const;

  TraceTarget tracked(TraceRecorder* recorder) const {
    TraceTarget copy = *this;
    copy.m_recorder = recorder;
    return copy;
  }
  TraceTarget untracked() const { return tracked(nullptr); }
  TraceRecorder* recorder() const { return m_recorder; }

 private:
  std::optional<Span> m_span;
  TraceRecorder* m_recorder = nullptr;
};

struct TraceTargetTrack {
  using Call = TraceTargetCall;
  using Base = TraceTarget;
  static u128 replay(const TraceTarget& target, const TraceTargetCall& call);
};

}  // namespace runel
