// Worlds in memory for tests: the built-in fonts and the library's small test fonts, and the default
// library over the evaluator's entries alone, for tests that evaluate but never realize or lay out.
// Runs over the full table are in full_worlds.h, which links realization and layout as well.
//
// File identifiers are process-wide, so every main file path must be unique within a test binary.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runel/eval/memory_world.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/content.h"
#include "runel/library/library.h"
#include "runel/library/text/font/font.h"

namespace runel::test_support {

// The evaluator's entries and the library's own native rules; realization and layout answer an
// internal error. Built once and never freed.
const Routines& eval_only_routines();

// The default library over `eval_only_routines()`, built once and never freed.
const Library& eval_library();

// A test font of the library's tests folder, by file name.
Font test_font(std::string_view file);

// A text element of `s`.
Content text(std::string_view s);

// A project of the built-in fonts over `lib` whose main file holds `text` at `path`.
std::unique_ptr<MemoryWorld> font_world(std::string_view path, std::string text, const Library& lib);

}  // namespace runel::test_support
