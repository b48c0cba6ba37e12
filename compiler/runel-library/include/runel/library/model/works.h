// Works: every citation group and every bibliography of a document, rendered together once per
// layout iteration, by location; ReferenceEntry and RenderedReferences: a bibliography's list.
//
// A generation reads the previous iteration's bibliographies and citation groups, assigns each
// citation to one bibliography, runs the citation processor once per bibliography and keeps the
// converted content. A failure belongs to one entry of a map and is shown where that element
// stands. Works is immutable and shared: a copy of the handle is one atomic increment, and any
// thread may read it.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/location.h"
#include "runel/syntax/span.h"

namespace runel {

struct Engine;

// One entry of a bibliography: the label a numeric style puts before it, the reference, and the
// location that citations link to.
struct ReferenceEntry {
  std::optional<Content> prefix;
  Content reference;
  Location backlink;
};

struct RenderedReferences {
  std::vector<ReferenceEntry> entries;
  bool hanging_indent = false;
};

struct LocationHash {
  size_t operator()(Location location) const {
    u128 raw = location.raw();
    return static_cast<size_t>(raw ^ (raw >> 64));
  }
};

class Works {
 public:
  template <class T>
  using Stored = Result<T, Diagnostics>;

  // Generates the document's works from the engine's introspector; memoised on the library and
  // the collected elements. Leaves a record that warns when those did not settle, at `span`.
  static SourceResult<std::shared_ptr<const Works>> generate(Engine& engine, Span span);

  // The content of the citation group at `location`, or its errors; "citation could not be
  // located" at `span` when the generation did not see it.
  SourceResult<Content> citation(Location location, Span span) const;
  // The reference list of the bibliography at `location`, or its errors; "bibliography could not
  // be located" at `span` when absent. The list lives as long as these works.
  SourceResult<const RenderedReferences*> bibliography(Location location, Span span) const;

  std::unordered_map<Location, Stored<Content>, LocationHash> citations;
  std::unordered_map<Location, Stored<RenderedReferences>, LocationHash> bibliographies;
};

}  // namespace runel
