#include "qpdf_objects.h"

#include <algorithm>

#include "serialise.h"

namespace runel::pdf_writer::serial {

QOH real(float v) {
  std::string text;
  write_number(text, v);
  // A whole number stays an integer; parsing the text would cost a tokenizer per number.
  if (text.find('.') == std::string::npos) return QOH::newInteger(std::stoll(text));
  return QOH::newReal(text);
}

QOH rect(float x0, float y0, float x1, float y1) {
  QOH a = QOH::newArray();
  for (float v : {x0, y0, x1, y1}) a.appendItem(real(v));
  return a;
}

QOH text_string(const std::string& text) {
  bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u < 0x7F) || u == '\t' || u == '\n' || u == '\r';
  });
  return QOH::newString(plain ? text : utf16be(text));
}

}  // namespace runel::pdf_writer::serial
