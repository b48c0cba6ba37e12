/*
 * Answers questions about the context's location and styles, and records each with a hash of its
 * answer when a recorder is attached. A recorded call can be replayed on another context, and
 * equal hashes then mean equal answers. For this, recording and replay must share the answer
 * functions and the kind numbers: 0 asks for the location, 1 for the styles and 2 whether either
 * is known.
 */
#include "runel/library/foundations/context.h"

#include "runel/memo/recorder.h"

namespace runel {

namespace {

HintedString unknown_context_error() {
  return HintedString(SharedString("can only be used when context is known"))
      .and_hint_str("try wrapping this in a `context` expression")
      .and_hint_str("the `context` expression should wrap everything that depends on this function");
}

// The failure hashes as a flag alone: its text never changes.
u128 location_answer(const std::optional<Location>& location) {
  StableHasher h;
  h.write_u8(location ? 0 : 1);
  if (location) location->hash(h);
  return h.finish128();
}

// Each link's entries by their cached hashes, innermost link first.
u128 styles_answer(const std::optional<StyleChain>& styles) {
  StableHasher h;
  h.write_u8(styles ? 0 : 1);
  if (styles) {
    for (const StyleChain* link = &*styles; link != nullptr; link = link->tail()) {
      // The length keeps the borders between links in the hash: two styles in one link differ from
      // the same two spread over two links.
      h.write_length_prefix(link->head().size());
      for (const HashedStyle& style : link->head()) h.write_u128(style.hash128());
    }
  }
  return h.finish128();
}

u128 introspect_answer(bool known) {
  StableHasher h;
  h.write_u8(known ? 0 : 1);
  return h.finish128();
}

void record_context_call(ContextRecorder* recorder, uint8_t kind, u128 answer) {
  if (recorder == nullptr) return;
  ContextCall call{kind};
  recorder->record(call, call.hash128(), answer);
}

}  // namespace

// Covers the kind alone, so two calls of the same kind share one hash.
u128 ContextCall::hash128() const {
  StableHasher h;
  h.write_u64(kind);
  return h.finish128();
}

u128 ContextTrack::replay(const Context& context, const ContextCall& call) {
  if (call.kind == 0) return location_answer(context.m_location);
  if (call.kind == 1) return styles_answer(context.m_styles);
  // Any kind other than 0 and 1 is answered as an introspection.
  return introspect_answer(context.m_location || context.m_styles);
}

HintedResult<Location> Context::location() const {
  // Testing here saves hashing the answer when nothing records. The call is recorded before the
  // error return, so that a failed question counts as an answer too.
  if (m_recorder != nullptr) record_context_call(m_recorder, 0, location_answer(m_location));
  if (!m_location) return Err(unknown_context_error());
  return *m_location;
}

HintedResult<StyleChain> Context::styles() const {
  if (m_recorder != nullptr) record_context_call(m_recorder, 1, styles_answer(m_styles));
  if (!m_styles) return Err(unknown_context_error());
  return *m_styles;
}

HintedResult<void> Context::introspect() const {
  if (m_recorder != nullptr) record_context_call(m_recorder, 2, introspect_answer(m_location || m_styles));
  if (!m_location && !m_styles) return Err(unknown_context_error());
  return {};
}

}  // namespace runel
