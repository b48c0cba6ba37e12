/*
 * Hashes first-height calls for the fragment memo and replays them: a recorded call gets the held
 * answer again only when the new height passes its `holds` test, while a thread-local slot carries
 * a layout's report to the innermost open `LeastReport`.
 */
#include "first_height.h"

#include <bit>

namespace runel {

u128 FirstHeightCall::hash() const {
  StableHasher h;
  h.write_u64(std::bit_cast<uint64_t>(at.to_raw()));
  h.write_u64(std::bit_cast<uint64_t>(least.to_raw()));
  return h.finish128();
}

namespace {

u128 answer_of(bool held) {
  StableHasher h;
  h.write_u8(held ? 1 : 0);
  return h.finish128();
}

thread_local Abs* t_least_slot = nullptr;

}  // namespace

// Saving the previous slot lets reports nest; they must close in the reverse order of opening.
LeastReport::LeastReport(Abs* slot) : m_saved(t_least_slot) { t_least_slot = slot; }
LeastReport::~LeastReport() { t_least_slot = m_saved; }

void LeastReport::report(Abs least) {
  if (t_least_slot != nullptr) *t_least_slot = least;
}

u128 first_height_held() {
  static const u128 held = answer_of(true);
  return held;
}

u128 FirstHeightTrack::replay(const Abs& height, const FirstHeightCall& call) {
  // Replayed on every lookup of a nested flow: both answers are made once.
  static const u128 refused = answer_of(false);
  return call.holds(height) ? first_height_held() : refused;
}

}  // namespace runel
