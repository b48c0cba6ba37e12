// IdeWorld: the compile world as the editor services see it. Beside everything of a `World` it
// lists the packages and project files the editor knows of, and hands itself out as a plain world
// for the compiles and engines a request starts.
//
// The services only read it; an implementation decides its own thread rules.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "runel/library/engine/world.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/package.h"
#include "runel/utils/shared_string.h"

namespace runel {

class IdeWorld : public World {
 public:
  // This world as a plain world.
  virtual const World& upcast() const { return *this; }
  // The packages on offer, each with its description when it has one.
  virtual std::vector<std::pair<PackageSpec, std::optional<SharedString>>> packages() const { return {}; }
  // The files of the project.
  virtual std::vector<FileId> files() const = 0;
};

}  // namespace runel
