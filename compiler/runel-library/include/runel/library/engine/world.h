// World: the compiler's view of the project around it.
//
// TODO: the main file, the library, fonts, packages and the clock come with the driver; so far it
// answers only the sources, which error traces need to place spans.
#pragma once

#include "runel/library/file_error.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/source.h"
#include "runel/utils/result.h"

namespace runel {

class World {
 public:
  virtual ~World() = default;
  // The source of a file, parsed; a file that cannot be read or is no source gives its error.
  virtual Result<Source, FileError> source(FileId id) const = 0;
};

}  // namespace runel
