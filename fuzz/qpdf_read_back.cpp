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
    for (int i = 1; nums.isArray() && i < nums.getArrayNItems(); i += 2) {
      QPDFObjectHandle owners = nums.getArrayItem(i);
      for (int k = 0; owners.isArray() && k < owners.getArrayNItems(); ++k)
        if (owners.getArrayItem(k).isNull()) ++out.unowned;
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace fuzz_read_back
