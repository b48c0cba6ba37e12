// Engine: what a running compilation hands to every library function, and WarningSink, the way
// code without a place of its own reports warnings.
//
// An Engine borrows its parts for the duration of one call; copy it freely, never store it. It
// lives on one thread, like the sink it points at. A WarningSink is borrowed the same way.
//
// The routine table is always there: the library's, complete since the library was built
// (routines.h). The world, introspector, traced-span record and library may be null where the
// caller has none.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/routines.h"
#include "runel/library/engine/sink.h"
#include "runel/syntax/span.h"

namespace runel {

struct Engine {
  Sink& sink;
  const Route& route;
  const Routines& routines;
  const World* world = nullptr;
  const Introspector* introspector = nullptr;
  const TraceTarget* trace_target = nullptr;
  const Library* library = nullptr;

  // This engine with one part swapped, the others borrowed as they are: a nested call's route, a
  // sink of the caller's own, the world or introspector a memo entry tracks or a query asks.
  // Chain them to swap several.
  Engine with_sink(Sink& other) const { return {other, route, routines, world, introspector, trace_target, library}; }
  Engine with_route(const Route& other) const {
    return {sink, other, routines, world, introspector, trace_target, library};
  }
  Engine with_world(const World* other) const {
    return {sink, route, routines, other, introspector, trace_target, library};
  }
  Engine with_introspector(const Introspector* other) const {
    return {sink, route, routines, world, other, trace_target, library};
  }
  Engine with_trace_target(const TraceTarget* other) const {
    return {sink, route, routines, world, introspector, other, library};
  }
};

class WarningSink {
 public:
  virtual ~WarningSink() = default;
  // Reports the hinted string's message as a warning, its further entries as hints.
  virtual void emit(HintedString warning) = 0;
};

// Records warnings in the engine's sink at a fixed span.
class EngineWarningSink final : public WarningSink {
 public:
  EngineWarningSink(Engine& engine, Span span) : m_engine(engine), m_span(span) {}
  void emit(HintedString warning) override;

 private:
  Engine& m_engine;
  Span m_span;
};

// Discards every warning, for callers whose warnings nobody will read.
class IgnoreWarnings final : public WarningSink {
 public:
  void emit(HintedString) override {}
};

}  // namespace runel
