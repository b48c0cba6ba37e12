/*
 * Parses a PDF held in memory and reduces it to the plain values of one struct. Page count and
 * information texts come first, then the structure tree's /Nums array, which serves twice: to
 * count null owners, and to look up the element behind each annotation's key. Everything runs
 * inside one try block, so a failure at any step discards the partial counts.
 */
#include "qpdf_read_back.h"

#include <qpdf/QPDF.hh>

#include <exception>

namespace fuzz_read_back {

std::optional<ReadBack> read_back(const uint8_t* data, size_t size) {
  try {
    QPDF reader;
    reader.processMemoryFile("fuzz", reinterpret_cast<const char*>(data), size);
    ReadBack out;
    out.pages = reader.getAllPages().size();
    QPDFObjectHandle dict = reader.getTrailer().getKey("/Info");
    auto text = [&](const char* key) {
      QPDFObjectHandle value = dict.getKey(key);
      return value.isString() ? value.getUTF8Value() : std::string();
    };
    out.title = text("/Title");
    out.author = text("/Author");
    out.keywords = text("/Keywords");
    QPDFObjectHandle nums = reader.getRoot().getKey("/StructTreeRoot").getKey("/ParentTree").getKey("/Nums");
    // /Nums alternates keys and values, so values sit at odd indexes. In [0 [A null] 1 B], the
    // array at index 1 adds one unowned entry, and B, not being an array, is skipped.
    for (int i = 1; nums.isArray() && i < nums.getArrayNItems(); i += 2) {
      QPDFObjectHandle owners = nums.getArrayItem(i);
      for (int k = 0; owners.isArray() && k < owners.getArrayNItems(); ++k)
        if (owners.getArrayItem(k).isNull()) ++out.unowned;
    }
    // The element a parent tree key names, or null.
    auto owner_of = [&](long long key) {
      for (int i = 0; nums.isArray() && i + 1 < nums.getArrayNItems(); i += 2)
        if (nums.getArrayItem(i).isInteger() && nums.getArrayItem(i).getIntValue() == key) return nums.getArrayItem(i + 1);
      // A null owner has no kids, so an annotation whose key is absent ends up counted as
      // unresolved.
      return QPDFObjectHandle::newNull();
    };
    for (QPDFObjectHandle page : reader.getAllPages()) {
      QPDFObjectHandle annots = page.getKey("/Annots");
      for (int a = 0; annots.isArray() && a < annots.getArrayNItems(); ++a) {
        QPDFObjectHandle annot = annots.getArrayItem(a);
        ++out.annotations;
        if (!annot.getKey("/StructParent").isInteger()) continue;
        ++out.tagged_annotations;
        QPDFObjectHandle kids = owner_of(annot.getKey("/StructParent").getIntValue()).getKey("/K");
        // /K may hold a single kid instead of an array; wrapping it lets one loop handle both
        // forms.
        if (!kids.isArray()) {
          QPDFObjectHandle one = QPDFObjectHandle::newArray();
          one.appendItem(kids);
          kids = one;
        }
        bool found = false;
        for (int k = 0; k < kids.getArrayNItems(); ++k) {
          QPDFObjectHandle kid = kids.getArrayItem(k);
          // Kids can also be plain integers, hence the dictionary test. Object and generation
          // numbers identify the annotation.
          found = found || (kid.isDictionary() && kid.getKey("/Obj").getObjGen() == annot.getObjGen());
        }
        if (!found) ++out.unresolved_annotations;
      }
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace fuzz_read_back
