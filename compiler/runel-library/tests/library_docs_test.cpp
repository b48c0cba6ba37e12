// Documentation texts that the editor shows and the reference quotes: elements and their fields
// found through the catalogue, functions and parameters through their records.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "runel/library/foundations/element.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/gen/foundations/content.gen.h"
#include "runel/library/gen/foundations/eval.gen.h"
#include "runel/library/gen/visualize/color.gen.h"

namespace runel {
namespace library_docs_test {

// Searches the catalogue for an exact name. A miss is recorded as a failure that does not stop the
// test, so the other lookups still run and callers must be ready for null.
const ContentVtable* element(std::string_view name) {
  for (const ContentVtable* vtable : element_catalogue()) {
    if (vtable->name == name) return vtable;
  }
  ADD_FAILURE() << "no element " << name;
  return nullptr;
}

std::string_view element_docs(std::string_view name) {
  const ContentVtable* vtable = element(name);
  // A missing element reads as empty text. That fails the prefix check too, so its row is also
  // named in the output.
  return vtable ? vtable->docs : "";
}

std::string_view field_docs(std::string_view elem, std::string_view field) {
  const ContentVtable* vtable = element(elem);
  // Returns without a second message, since the element lookup has already recorded the failure.
  if (!vtable) return "";
  for (const FieldVtable& f : vtable->fields) {
    if (f.name == field) return f.docs;
  }
  ADD_FAILURE() << "no field " << field << " of " << elem;
  return "";
}

// Takes the record itself, because functions are not looked up by name here. An unknown parameter
// is recorded and reads as empty text.
std::string_view param_docs(const NativeFuncData& func, std::string_view param) {
  for (const NativeParamInfo& p : func.params.get()) {
    if (p.name == param) return p.docs;
  }
  ADD_FAILURE() << "no parameter " << param << " of " << func.name;
  return "";
}

// All lookups happen while the table is being built, before any trace is set, so their failure
// messages carry the searched name themselves.
TEST(LibraryDocs, OpenWithTheirQuotedTexts) {
  struct Case {
    const char* what;
    // A view does not own its text, so the text has to outlive the table.
    std::string_view docs;
    const char* start;
  };
  // The first column is a label for the trace and takes no part in the lookup:
  // "curve.cubic.relative" is found as field "relative" of element "cubic". Line breaks inside an
  // expected text count, so rewrapping a quoted sentence in the documentation breaks its row.
  const Case cases[] = {
      {"counter-display", element_docs("counter-display"), "Executes a display of a counter."},
      {"counter-update", element_docs("counter-update"), "Executes an update of a counter."},
      {"metadata", element_docs("metadata"), "Exposes a value to the query system without producing visible content."},
      {"metadata.value", field_docs("metadata", "value"), "The value to embed into the document."},
      {"target", element_docs("target"),
       "This element exists solely to host the `target` style chain field. It is\nnever constructed and not "
       "visible to users."},
      {"layout.func", field_docs("layout", "func"),
       "The function to call with the outer container's (or page's) size."},
      {"polygon", element_docs("polygon"),
       "A closed polygon.\n\nThe polygon is defined by its corner points and is closed automatically."},
      {"curve.cubic.relative", field_docs("cubic", "relative"),
       "Whether the `control-start`, `control-end`, and `end` coordinates are relative to the previous point."},
      {"content", type_docs_content(), "A piece of document content."},
      {"eval.mode", param_docs(kEval, "mode"),
       "The @reference:syntax:modes[syntactical mode] in which the string is\nparsed."},
      {"color.lighten.factor", param_docs(kColorLighten, "factor"), "The factor to lighten the color by."},
      {"color.darken.factor", param_docs(kColorDarken, "factor"), "The factor to darken the color by."},
      {"color.saturate.factor", param_docs(kColorSaturate, "factor"), "The factor to saturate the color by."},
      {"color.desaturate.factor", param_docs(kColorDesaturate, "factor"), "The factor to desaturate the color by."},
      {"color.opacify.scale", param_docs(kColorOpacify, "scale"), "The scale to change the alpha value by."},
      {"color.transparentize.scale", param_docs(kColorTransparentize, "scale"),
       "The factor to change the alpha value by."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares the beginning alone, so text may be added after the quoted part without a change
    // here. The full text is printed on failure to show where it departs.
    EXPECT_TRUE(c.docs.starts_with(c.start)) << c.docs;
  }
}

}  // namespace library_docs_test
}  // namespace runel
