// The library with the html feature over the compiler's routine table, built once for the tests.
#pragma once

#include "runel/compiler/library.h"
#include "runel/library/library_builder.h"

namespace runel::html_test {

inline const Library& html_library() {
  static const Library* const library =
      new Library(LibraryBuilder::from_routines(routines()).with_features(Features().with(Feature::Html)).build());
  return *library;
}

}  // namespace runel::html_test
