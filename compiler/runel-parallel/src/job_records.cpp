/*
 * Unwraps the caller's world and introspector, rewraps each recorded one around the job's own
 * recorder, and later passes those records to the parent kept from unwrapping.
 */
#include "runel/parallel/job_records.h"

namespace runel {

JobRecords::JobRecords(const Engine& outer) : m_world(outer.world), m_introspector(outer.introspector) {
  memo::Input<WorldTrack> world = untrack(outer.world);
  m_world_parent = world.parent;
  // Wraps the base, since reads through the caller's tracked world would reach its recorder while
  // jobs still run.
  if (m_world_parent != nullptr) m_world = &m_tracked_world.emplace(*world.base, &m_world_records);
  memo::Input<IntrospectorTrack> introspector = untrack(outer.introspector);
  m_introspector_parent = introspector.parent;
  if (m_introspector_parent != nullptr)
    m_introspector = &m_tracked_introspector.emplace(*introspector.base, &m_introspector_records);
}

void JobRecords::hand_on() {
  // A null parent means the constructor set up no tracking here.
  if (m_world_parent != nullptr) m_world_parent->record_all(m_world_records.take());
  if (m_introspector_parent != nullptr) m_introspector_parent->record_all(m_introspector_records.take());
}

}  // namespace runel
