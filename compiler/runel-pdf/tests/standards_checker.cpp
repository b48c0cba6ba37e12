/*
 * Opens the file with qpdf and returns one line for each rule it breaks. Checks on the trailer,
 * header, metadata and catalog report as they go, while a walk over the objects gathers its
 * findings in a set, so a rule broken by a hundred objects still gives one line. The configuration
 * bytes choose which rules apply; encryption, JavaScript and unembedded fonts are refused under
 * any configuration. A qpdf exception becomes a problem line too, so callers need no handler for
 * unreadable input.
 */
#include "standards_checker.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <utility>

namespace runel::pdf_test {

namespace {

using QOH = QPDFObjectHandle;

std::string text_of(const std::shared_ptr<Buffer>& data) {
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

std::vector<std::string> standard_problems(const std::vector<uint8_t>& bytes, bool ua, uint8_t pdfa, uint8_t version) {
  std::vector<std::string> problems;
  auto problem = [&](std::string text) { problems.push_back(std::move(text)); };
  bool archival = pdfa <= 10;
  bool first = pdfa <= 1;
  // Profiles 0, 2 and 5 are 1a, 2a and 3a, whose level A demands a tagged file just as PDF/UA
  // does.
  bool structured = ua || pdfa == 0 || pdfa == 2 || pdfa == 5;
  try {
    QPDF pdf;
    // qpdf reads from this buffer without copying it, so the bytes must outlive the QPDF object.
    pdf.processMemoryFile("checked", reinterpret_cast<const char*>(bytes.data()), bytes.size());
    QOH root = pdf.getRoot();
    QOH trailer = pdf.getTrailer();
    if (trailer.hasKey("/Encrypt")) problem("encrypted");
    if (archival && !trailer.getKey("/ID").isArray()) problem("no file identifier");

    // The length is clamped so that a file under eight bytes is not read past its end. Versions
    // above 4 are compared as 2.0.
    std::string header(bytes.begin(), bytes.begin() + std::min<size_t>(8, bytes.size()));
    static const char* const versions[] = {"%PDF-1.4", "%PDF-1.5", "%PDF-1.6", "%PDF-1.7", "%PDF-2.0"};
    if (header != versions[version > 4 ? 4 : version]) problem("header " + header);

    QOH metadata = root.getKey("/Metadata");
    // Stays empty without a metadata stream, so the identification checks below then report their
    // own problems as well.
    std::string xmp;
    if (metadata.isStream()) {
      if (archival && metadata.getDict().hasKey("/Filter")) problem("filtered metadata");
      xmp = text_of(metadata.getStreamData(qpdf_dl_all));
    } else if (archival || ua) {
      problem("no metadata");
    }
    if (archival) {
      static const char* const parts[] = {"1", "1", "2", "2", "2", "3", "3", "3", "4", "4", "4"};
      static const char* const levels[] = {"A", "B", "A", "B", "U", "A", "B", "U", "", "F", "E"};
      size_t k = pdfa;
      if (!has(xmp, std::string("<pdfaid:part>") + parts[k] + "</pdfaid:part>")) problem("no pdfaid:part");
      // A profile with a level must state exactly that one, and a profile with an empty level must
      // have no conformance element at all. For pdfa 4 the tables give part 2 and level U, so the
      // text sought is "<pdfaid:conformance>U<".
      bool level = has(xmp, "<pdfaid:conformance>");
      if (*levels[k] ? !has(xmp, std::string("<pdfaid:conformance>") + levels[k] + "<") : level)
        problem("wrong pdfaid:conformance");
      // Wrong in both directions: the revision missing from a part 4 file, or present in one of an
      // earlier part.
      if ((k >= 8) != has(xmp, "<pdfaid:rev>2020</pdfaid:rev>")) problem("wrong pdfaid:rev");
      QOH intents = root.getKey("/OutputIntents");
      if (!intents.isArray() || intents.getArrayNItems() != 1) {
        problem("not one output intent");
      } else {
        QOH intent = intents.getArrayItem(0);
        QOH profile = intent.getKey("/DestOutputProfile");
        if (!intent.getKey("/S").isNameAndEquals("/GTS_PDFA1")) problem("output intent not GTS_PDFA1");
        if (!profile.isStream() || !profile.getDict().getKey("/N").isInteger() ||
            profile.getDict().getKey("/N").getIntValue() != 3)
          problem("output intent without an RGB profile");
      }
    }
    if (ua) {
      if (!has(xmp, "<pdfuaid:part>1</pdfuaid:part>")) problem("no pdfuaid:part");
      // PDF/A wants XMP properties outside its predefined schemas described in the file, so this
      // applies only when both standards are claimed.
      if (archival && !has(xmp, "<pdfaSchema:prefix>pdfuaid</pdfaSchema:prefix>")) problem("no pdfuaid schema");
      QOH prefs = root.getKey("/ViewerPreferences");
      if (!prefs.isDictionary() || !prefs.getKey("/DisplayDocTitle").isBool() ||
          !prefs.getKey("/DisplayDocTitle").getBoolValue())
        problem("title not displayed");
      if (!root.getKey("/Lang").isString()) problem("no language");
      QOH info = trailer.getKey("/Info");
      if (!info.isDictionary() || !info.getKey("/Title").isString() || !has(xmp, "<dc:title>")) problem("no title");
    }
    if (structured) {
      QOH mark = root.getKey("/MarkInfo");
      if (!mark.isDictionary() || !mark.getKey("/Marked").isBool() || !mark.getKey("/Marked").getBoolValue())
        problem("not marked");
      if (!root.getKey("/StructTreeRoot").isDictionary()) problem("no structure tree");
    }

    std::set<std::string> found;
    // Starts from the indirect objects, so only direct children need pushing: an indirect child is
    // already listed. That also keeps reference cycles, such as a page and its parent, from
    // looping.
    std::vector<QOH> stack = pdf.getAllObjects();
    std::set<std::pair<int, int>> seen;
    while (!stack.empty()) {
      QOH object = stack.back();
      stack.pop_back();
      if (object.isIndirect() && !seen.insert({object.getObjectID(), object.getGeneration()}).second) continue;
      if (object.isArray()) {
        for (const QOH& item : object.aitems())
          if (!item.isIndirect()) stack.push_back(item);
        continue;
      }
      if (!object.isDictionary() && !object.isStream()) continue;
      QOH dict = object.isStream() ? object.getDict() : object;
      for (const auto& [key, value] : dict.ditems())
        if (!value.isIndirect()) stack.push_back(value);
      if (dict.hasKey("/JS") || dict.getKey("/S").isNameAndEquals("/JavaScript") || dict.hasKey("/JavaScript"))
        found.insert("JavaScript");
      if (archival && dict.getKey("/Interpolate").isBool() && dict.getKey("/Interpolate").getBoolValue())
        found.insert("interpolated image");
      if (dict.getKey("/Type").isNameAndEquals("/FontDescriptor") && !dict.hasKey("/FontFile") &&
          !dict.hasKey("/FontFile2") && !dict.hasKey("/FontFile3"))
        found.insert("font not embedded");
      if (first) {
        // A graphics state may name /None to switch masking off, which is no soft mask.
        QOH mask = dict.getKey("/SMask");
        if (!mask.isNull() && !mask.isNameAndEquals("/None")) found.insert("soft mask");
        if (dict.getKey("/S").isNameAndEquals("/Transparency")) found.insert("transparency group");
        for (const char* key : {"/CA", "/ca"})
          if (dict.getKey(key).isNumber() && dict.getKey(key).getNumericValue() < 1) found.insert("alpha below 1");
      }
    }
    // Object and cross-reference streams keep their dictionaries in the open.
    std::string raw(bytes.begin(), bytes.end());
    if (first && has(raw, "/ObjStm")) found.insert("object stream");
    if (first && has(raw, "/XRef")) found.insert("cross-reference stream");
    for (const std::string& f : found) problem(f);
  } catch (const std::exception& e) {
    // Problems reported before the exception stay in the list ahead of this line.
    problem(std::string("unreadable: ") + e.what());
  }
  return problems;
}

}  // namespace runel::pdf_test
