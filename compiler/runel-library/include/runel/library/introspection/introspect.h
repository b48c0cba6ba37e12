// RecordedIntrospection: the immutable, shared record of one question a document asked about its
// own layout, kept in the engine's sink so that the convergence check can ask it again.
//
// Records are made by `record_introspection` (record.h) and never change afterwards; they are
// shared through atomic counts, so any thread may create, read and release them. This header is
// light on purpose: the sink and the engine name records without knowing the kinds.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "runel/library/diag.h"
#include "runel/utils/hash.h"

namespace runel {

class Introspector;
struct Engine;

// The six introspectors a record is re-asked against: the empty one (what iteration 1 saw), those of
// the documents of iterations 1 to 4, and that of the final document. Borrowed, never owned.
struct IntrospectorHistory {
  std::array<const Introspector*, 6> entries{};
};

// The type-erased record; one generic implementation (record.h) serves every kind.
class RecordedIntrospection {
 public:
  virtual ~RecordedIntrospection() = default;

  // The kind's name and its fields in order: `PageIntrospection(Location(3), Span(9))`.
  virtual std::string describe() const = 0;
  virtual u128 kind_id() const = 0;
  // The kind's own record, for a caller that has learned the kind from `kind_id`.
  virtual const void* as_any() const = 0;
  // The warning of a record whose answer did not settle over the history, or none.
  virtual std::optional<CompilerDiagnostic> check(Engine& engine, const IntrospectorHistory& history) const = 0;
  // Same kind and equal fields.
  virtual bool equals(const RecordedIntrospection& other) const = 0;
  // 64 bits of the kind's identity, then the fields in declaration order.
  virtual void hash_into(StableHasher& h) const = 0;
};

}  // namespace runel
