#include "runel/library/engine/trace_target.h"

#include <optional>
#include <utility>

#include "runel/memo/recorder.h"

namespace runel {

namespace {

u128 hash_trace_answer(const std::optional<Span>& span) {
  StableHasher h;
  h.write_u8(span ? 1 : 0);
  if (span) h.write_u64(span->raw());
  return h.finish128();
}

// Every memoised call asks once, and nearly always finds no target: that answer is hashed once.
u128 trace_answer(const std::optional<Span>& span) {
  static const u128 none = hash_trace_answer(std::nullopt);
  return span ? hash_trace_answer(span) : none;
}

}  // namespace

u128 TraceTargetCall::hash128() const {
  // The calls of one evaluation ask about the file they are written in, over and over.
  thread_local std::optional<std::pair<FileId, u128>> last;
  if (last && last->first == file) return last->second;
  StableHasher h;
  h.write_u64(0);
  file.hash(h);
  u128 hash = h.finish128();
  last.emplace(file, hash);
  return hash;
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
