// The text form of diagnostics, as command-line tools print them and golden tests record them.
//
// One diagnostic reads "FILE:LINE:COL: error: MESSAGE" (or "warning:"), then one line
// "  hint: HINT" per hint and one line "  trace: STEP at FILE:LINE:COL" per trace point, innermost
// first. Lines and columns count from 1, columns in characters. A place whose file cannot be read
// or whose node is unknown shows only its file; a detached place shows nothing. Every line ends in
// a line feed. The positions come from the world's sources.
#pragma once

#include <functional>
#include <string>

#include "runel/library/diag.h"
#include "runel/library/engine/world.h"

namespace runel {

// How a file is named in the text.
using FileNamer = std::function<std::string(FileId)>;

// A project file by its path inside the project ("main.rnl"); a package file after its
// specifier ("@preview/pkg:1.0.0/lib.rnl").
std::string project_file_name(FileId id);

std::string diagnostic_text(const World& world, const CompilerDiagnostic& diagnostic,
                            const FileNamer& name = project_file_name);

}  // namespace runel
