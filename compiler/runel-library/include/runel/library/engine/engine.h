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
