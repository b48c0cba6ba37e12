// Evaluating a world's main file and putting the outcome into words, for command-line tools and
// golden tests.
#pragma once

#include <string>

#include "runel/eval/diagnostic_text.h"
#include "runel/library/engine/world.h"

namespace runel {

struct MainReport {
  bool ok = false;  // no error, neither from the evaluation nor from reading the main file
  // The representation of the module's content and a line feed; empty when there are errors.
  std::string output;
  // The errors, the errors delayed to the sink, then the warnings, in their text form. A main file
  // that cannot be read gives one line "error: " + the file error's text.
  std::string diagnostics;
};

// Evaluates the main file under the world's library, with an empty route and nothing traced.
MainReport eval_main(const World& world, const FileNamer& name = project_file_name);

}  // namespace runel
