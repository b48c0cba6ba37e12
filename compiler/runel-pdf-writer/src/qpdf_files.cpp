#include "qpdf_files.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "versions.h"

namespace runel::pdf_writer::serial {

namespace {

// The file's bytes as a stream, read from the caller's buffer when the file is written, so that
// a large file is never copied. Compressed data is kept from the writer's compression.
QOH file_stream(QPDF& pdf, Builder& builder, const Input& input, const File& file) {
  QOH dict = QOH::newDictionary();
  dict.replaceKey("/Type", QOH::newName("/EmbeddedFile"));
  if (file.mime_type) dict.replaceKey("/Subtype", QOH::newName("/" + *file.mime_type));
  QOH params = QOH::newDictionary();
  params.replaceKey("/Size", QOH::newInteger(static_cast<long long>(file.size)));
  if (file.modified) params.replaceKey("/ModDate", QOH::newString(*file.modified));
  dict.replaceKey("/Params", params);
  if (input.ascii_compatible) return pdf.makeIndirectObject(builder.binary_stream(file.data, file.size, dict));
  QOH stream = QOH::newStream(&pdf);
  const uint8_t* data = file.data;
  size_t size = file.size;
  std::shared_ptr<const void> owner = file.owner;
  stream.replaceStreamData(
      [data, size, owner](Pipeline* out) {
        out->write(data, size);
        out->finish();
      },
      QOH::newNull(), QOH::newNull());
  for (const auto& key : dict.getKeys()) stream.getDict().replaceKey(key, dict.getKey(key));
  if (file.never_compress) stream.setFilterOnWrite(false);
  return pdf.makeIndirectObject(stream);
}

}  // namespace

void embed_files(QPDF& pdf, Builder& builder, const Input& input, QOH root) {
  if (input.files.empty()) return;
  // The name tree is sorted by its keys' bytes, as the file holds them.
  std::vector<std::pair<std::string, QOH>> specs;
  QOH associated = QOH::newArray();
  for (const File& file : input.files) {
    QOH stream = file_stream(pdf, builder, input, file);
    QOH ef = QOH::newDictionary();
    // The Unicode name, the description and the file's relation to the document came after PDF
    // 1.4; an older file gives the name alone.
    auto allowed = [&](std::string_view name) { return allows(input.version, input.pdfa, name); };
    ef.replaceKey("/F", stream);
    if (allowed("UF")) ef.replaceKey("/UF", stream);
    QOH spec = QOH::newDictionary();
    spec.replaceKey("/Type", QOH::newName("/Filespec"));
    spec.replaceKey("/F", QOH::newString(file.name));
    if (allowed("UF")) spec.replaceKey("/UF", text_string(file.name));
    spec.replaceKey("/EF", ef);
    if (file.description && allowed("Desc")) spec.replaceKey("/Desc", text_string(*file.description));
    if (allowed("AFRelationship")) spec.replaceKey("/AFRelationship", QOH::newName(file.relationship));
    spec = pdf.makeIndirectObject(spec);
    associated.appendItem(spec);
    specs.emplace_back(text_string(file.name).getStringValue(), spec);
  }
  // Readers look a key up by its decoded text, while the order is the stored bytes': when one
  // name needs UTF-16, every key is written so, and the two orders agree.
  bool wide = std::any_of(specs.begin(), specs.end(), [](const auto& s) { return s.first.rfind("\xFE\xFF", 0) == 0; });
  if (wide) {
    for (size_t i = 0; i < specs.size(); ++i) specs[i].first = utf16be(input.files[i].name);
  }
  std::stable_sort(specs.begin(), specs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QOH names = QOH::newArray();
  for (auto& [key, spec] : specs) {
    names.appendItem(QOH::newString(key));
    names.appendItem(spec);
  }
  QOH tree = QOH::newDictionary();
  tree.replaceKey("/Names", names);
  QOH name_dict = root.getKey("/Names");
  if (!name_dict.isDictionary()) name_dict = QOH::newDictionary();
  name_dict.replaceKey("/EmbeddedFiles", pdf.makeIndirectObject(tree));
  root.replaceKey("/Names", name_dict);
  if (allows(input.version, input.pdfa, "AF")) root.replaceKey("/AF", associated);
}

}  // namespace runel::pdf_writer::serial
