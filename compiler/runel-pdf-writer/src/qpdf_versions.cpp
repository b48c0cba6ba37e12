/*
 * Walks the object graph of a PDF from its trailer and stops at the first name, key or value, that
 * needs a version above the given one. The entry for raw bytes parses them with qpdf, runs that
 * walk and turns its finding, or an exception, into text. Streams count by their dictionaries
 * alone; their data is not searched for names.
 */
#include "qpdf_versions.h"

#include <qpdf/QPDF.hh>

#include <exception>
#include <set>
#include <string>
#include <utility>

#include "runel/pdf_writer/version_check.h"

namespace runel::pdf_writer {

namespace serial {

std::optional<NewerName> newer_object_name(QPDF& pdf, uint8_t version, uint8_t pdfa, const std::vector<QOH>& skip) {
  // Nothing is newer than the newest version.
  if (version >= 4) return std::nullopt;
  std::set<QPDFObjGen> seen;
  // Entered as seen beforehand, these objects are dropped when the walk meets them, and so is
  // whatever is reachable only through them.
  for (const QOH& object : skip)
    if (object.isIndirect()) seen.insert(object.getObjGen());
  auto check = [&](std::string_view name) -> std::optional<NewerName> {
    if (!name.empty() && name[0] == '/') name.remove_prefix(1);
    if (uint8_t needs = name_version(name, pdfa); needs > version) return NewerName{std::string(name), needs};
    return std::nullopt;
  };
  std::vector<QOH> stack{pdf.getTrailer()};
  while (!stack.empty()) {
    QOH object = std::move(stack.back());
    stack.pop_back();
    // References can form cycles, as a page's /Parent does, so each indirect object is expanded
    // once; without this the loop might not end.
    if (object.isIndirect() && !seen.insert(object.getObjGen()).second) continue;
    if (object.isName()) {
      if (auto newer = check(object.getName())) return newer;
    } else if (object.isArray()) {
      for (const QOH& item : object.aitems()) stack.push_back(item);
    } else if (object.isDictionary() || object.isStream()) {
      QOH dict = object.isStream() ? object.getDict() : object;
      for (const auto& [key, value] : dict.ditems()) {
        if (auto newer = check(key)) return newer;
        stack.push_back(value);
      }
    }
  }
  return std::nullopt;
}

}  // namespace serial

std::optional<std::string> newer_than_version(const uint8_t* file, size_t size, uint8_t version, uint8_t pdfa) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("file", reinterpret_cast<const char*>(file), size);
    // Reading the streams' objects in: the walk then meets what they hold.
    pdf.getAllObjects();
    if (auto newer = serial::newer_object_name(pdf, version, pdfa)) return describe(*newer);
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string("unreadable file: ") + e.what();
  }
}

}  // namespace runel::pdf_writer
