// The small qpdf objects every part of the serialiser builds: numbers, rectangles, text strings.
//
// Like every qpdf_* source this is C++17 and may throw; `serialise` catches at the boundary.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <string>

namespace runel::pdf_writer::serial {

using QOH = QPDFObjectHandle;

// An integer when the number is whole, else a real with at most four decimals.
QOH real(float v);
QOH rect(float x0, float y0, float x1, float y1);
// As it is when every byte reads the same in PDFDocEncoding, else UTF-16BE.
QOH text_string(const std::string& text);

}  // namespace runel::pdf_writer::serial
