#include "runel/library/engine/trace_target.h"

#include "runel/memo/recorder.h"

namespace runel {

namespace {

u128 trace_answer(const std::optional<Span>& span) {
  StableHasher h;
  h.write_u8(span ? 1 : 0);
  if (span) h.write_u64(span->raw());
  return h.finish128();
}

}  // namespace

u128 TraceTargetCall::hash128() const {
  StableHasher h;
  h.write_u64(0);
  file.hash(h);
  return h.finish128();
}

std::optional<Span> TraceTarget::span_in(FileId file) const {
  std::optional<Span> found;
  if (m_span && m_span->id() == file) found = m_span;
  if (m_recorder != nullptr) {
    TraceTargetCall call{file};
    m_recorder->record(call, call.hash128(), trace_answer(found));
  }
  return found;
}

u128 TraceTargetTrack::replay(const TraceTarget& target, const TraceTargetCall& call) {
  return trace_answer(target.untracked().span_in(call.file));
}

}  // namespace runel
