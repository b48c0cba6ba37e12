// JobRecords: a parallel job's own recorders for what it asks of its caller's tracked world and
// introspector.
//
// Jobs that record into their caller's recorders at once wait on each recorder's lock, and every
// memo hit hands on all of its entry's records: so a job records into recorders of its own. The
// caller hands them on in job order once the jobs ended (`hand_on`), as one thread running the
// jobs in turn would have recorded them, or drops them for jobs whose results reach it only
// through later memoised calls, which hand their records on again. A caller's world or
// introspector that records nothing is passed through as it is.
#pragma once

#include <optional>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/tracked_world.h"
#include "runel/library/introspection/tracked_introspector.h"

namespace runel {

class JobRecords {
 public:
  explicit JobRecords(const Engine& outer);
  JobRecords(const JobRecords&) = delete;
  JobRecords& operator=(const JobRecords&) = delete;

  // What the job's engine reads through.
  const World* world() const { return m_world; }
  const Introspector* introspector() const { return m_introspector; }

  // Hands the records on to the caller's recorders in the order they were made; once the job
  // ended, on one thread at a time.
  void hand_on();

 private:
  const World* m_world;
  const Introspector* m_introspector;
  WorldRecorder* m_world_parent;
  IntrospectorRecorder* m_introspector_parent;
  WorldRecorder m_world_records;
  IntrospectorRecorder m_introspector_records;
  std::optional<TrackedWorld> m_tracked_world;
  std::optional<TrackedIntrospector> m_tracked_introspector;
};

}  // namespace runel
