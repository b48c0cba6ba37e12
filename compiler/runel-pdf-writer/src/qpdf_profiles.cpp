/*
 * Adds the catalogue entries that the profiles need, then measures the finished objects against
 * size limits. The scan only records facts about qpdf's objects, and the verdict combines them
 * with sizes of what is appended later. Keeping the two apart lets a kept scan be judged again
 * with different appended content. The scan has to follow the last change to the objects.
 */
#include "qpdf_profiles.h"

#include <qpdf/QPDF.hh>

namespace runel::pdf_writer::serial {

namespace {

constexpr size_t kMaxString = 32767;
// Bytes after the slash.
constexpr size_t kMaxName = 127;
constexpr size_t kMaxObjects = 8388607;

}  // namespace

void declare_profiles(QPDF& pdf, Builder& builder, const Input& input, QOH root) {
  if (input.pdfa != 11) {
    // One sRGB intent: every colour the writer draws is ICC-based already.
    QOH intent = QOH::newDictionary();
    intent.replaceKey("/Type", QOH::newName("/OutputIntent"));
    intent.replaceKey("/S", QOH::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QOH::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/Info", QOH::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/RegistryName", QOH::newString("http://www.color.org"));
    // Item 1 of an ICC-based colour space array is its profile stream, so the intent shares the
    // one the colours use.
    intent.replaceKey("/DestOutputProfile", builder.srgb().getArrayItem(1));
    QOH intents = QOH::newArray();
    intents.appendItem(pdf.makeIndirectObject(intent));
    root.replaceKey("/OutputIntents", intents);
  }
  if (input.ua) {
    // Existing preferences are extended, so a reading direction set earlier survives.
    QOH prefs = root.getKey("/ViewerPreferences");
    if (!prefs.isDictionary()) prefs = QOH::newDictionary();
    prefs.replaceKey("/DisplayDocTitle", QOH::newBool(true));
    root.replaceKey("/ViewerPreferences", prefs);
  }
}

ArchivalScan scan_archival(QPDF& pdf) {
  ArchivalScan scan;
  std::vector<QOH> stack = pdf.getAllObjects();
  // Taken before the walk, which pops these objects and pushes their direct children.
  scan.objects = stack.size();
  // Stops early once both flags are set, as nothing further could change the result.
  while (!stack.empty() && !(scan.string && scan.name)) {
    QOH object = std::move(stack.back());
    stack.pop_back();
    if (object.isString()) {
      scan.string = scan.string || object.getStringValue().size() > kMaxString;
    } else if (object.isName()) {
      // qpdf's names include the slash, hence the extra one: 127 bytes after it give a size of
      // 128, which passes.
      scan.name = scan.name || object.getName().size() > kMaxName + 1;
    } else if (object.isArray()) {
      for (const QOH& item : object.aitems())
        if (!item.isIndirect()) stack.push_back(item);
    } else if (object.isDictionary() || object.isStream()) {
      QOH dict = object.isStream() ? object.getDict() : object;
      for (const auto& [key, value] : dict.ditems()) {
        scan.name = scan.name || key.size() > kMaxName + 1;
        if (!value.isIndirect()) stack.push_back(value);
      }
    }
  }
  return scan;
}

std::vector<uint8_t> archival_limits(const ArchivalScan& scan, size_t appended_string, size_t appended_objects) {
  std::vector<uint8_t> out;
  if (scan.string || appended_string > kMaxString) out.push_back(static_cast<uint8_t>(Output::ArchivalLimit::String));
  if (scan.name) out.push_back(static_cast<uint8_t>(Output::ArchivalLimit::Name));
  if (scan.objects + appended_objects > kMaxObjects) out.push_back(static_cast<uint8_t>(Output::ArchivalLimit::Objects));
  return out;
}

}  // namespace runel::pdf_writer::serial
