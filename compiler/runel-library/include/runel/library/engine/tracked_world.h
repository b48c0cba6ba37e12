// TrackedWorld: a world that records every call made through it, with its answer's hash, for the
// memoised run that owns the recorder; and WorldTrack, the world's description for memo caches.
//
// Borrows the untracked world and the recorder, both of which must outlive it; it lives on the
// stack of the memoised call that made it. Any thread may call it, as the recorder locks each push.
#pragma once

#include <cstdint>
#include <optional>

#include "runel/library/engine/world.h"
#include "runel/library/engine/world_call.h"
#include "runel/memo/recorder.h"

namespace runel {

using WorldRecorder = memo::Recorder<WorldCall>;

class TrackedWorld final : public World {
 public:
  TrackedWorld(const World& base, WorldRecorder* recorder) : m_base(base), m_recorder(recorder) {}

  const World& base() const { return m_base; }
  WorldRecorder* recorder() const { return m_recorder; }

  const Library& library() const override;
  const FontBook& book() const override;
  FileId main() const override;
  FileResult<Source> source(FileId id) const override;
  FileResult<Bytes> file(FileId id) const override;
  std::optional<Font> font(size_t index) const override;
  std::optional<Datetime> today(std::optional<TodayOffset> offset) const override;

 private:
  void record(const WorldCall& call, u128 answer) const;

  const World& m_base;
  WorldRecorder* m_recorder;
};

struct WorldTrack {
  using Call = WorldCall;
  using Base = World;
  static u128 replay(const World& world, const WorldCall& call) { return validate_world_call(world, call); }
};

// The untracked world behind `world` (itself when it is not tracked) and the recorder its calls go
// to; null stays null.
memo::Input<WorldTrack> untrack(const World* world);

// While a pin lives, memoised calls on its world that no enclosing run records for record nothing
// of it: for a compile that keeps no entry past itself, whose world cannot change while it runs.
// Their keys carry the pin's number instead, so that no call outside the pin finds their entries.
// One pin at a time: a second one made while the first lives pins nothing.
class PinnedWorld {
 public:
  explicit PinnedWorld(const World& world);
  ~PinnedWorld();
  PinnedWorld(const PinnedWorld&) = delete;
  PinnedWorld& operator=(const PinnedWorld&) = delete;

 private:
  bool m_on = false;
};

// The live pin's number when `input` is its world, untracked by any enclosing run; else 0.
uint64_t pin_of(const memo::Input<WorldTrack>& input);

// The world a memoised body reads through: the untracked one, recording into the cache's recorder;
// none without a world.
inline std::optional<TrackedWorld> retrack(const memo::Input<WorldTrack>& input, WorldRecorder* recorder) {
  if (input.base == nullptr) return std::nullopt;
  return TrackedWorld(*input.base, recorder);
}

}  // namespace runel
