/*
 * Opens each embedded document, checks its version against the output's, then turns each requested
 * page into a form copied into the output file. A first pass loads the page lists by document
 * index and a second walks the requested pages in order, so forms line up with requests. The first
 * version or page failure ends the work and is returned in the result, while qpdf's own errors are
 * thrown.
 */
#include "qpdf_embed.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace runel::pdf_writer::serial {

namespace {

using Version = std::pair<int, int>;

// "1.7" as (1, 7); (0, 0) when it reads as no version.
Version parse_version(const std::string& text) {
  size_t dot = text.find('.');
  // Needs text on both sides of the dot. The (0, 0) result sorts below every target, so an
  // unreadable version is not refused as too new.
  if (dot == 0 || dot == std::string::npos || dot + 1 >= text.size()) return {0, 0};
  try {
    return {std::stoi(text.substr(0, dot)), std::stoi(text.substr(dot + 1))};
  } catch (...) {
    return {0, 0};
  }
}

// The file's version: its header's, or its catalogue's /Version when that is later.
std::string file_version(QPDF& source) {
  std::string version = source.getPDFVersion();
  QOH declared = source.getRoot().getKey("/Version");
  if (declared.isName()) {
    std::string name = declared.getName().substr(1);
    // Pairs compare as numbers, so 1.10 is later than 1.7, which a comparison of the strings would
    // get wrong.
    if (parse_version(name) > parse_version(version)) version = name;
  }
  return version;
}

QOH number(double v) {
  // Whole values are written without a decimal point; the bound keeps the cast within long long.
  if (v == std::floor(v) && std::fabs(v) < 1e15) return QOH::newInteger(static_cast<long long>(v));
  return QOH::newReal(v, 8, true);
}

QOH numbers(std::initializer_list<double> values) {
  QOH a = QOH::newArray();
  for (double v : values) a.appendItem(number(std::isfinite(v) ? v : 0));
  return a;
}

// The visible area turned clockwise by the rotation, then fitted onto the unit square.
QOH page_matrix(const EmbeddedPage& p) {
  // x' = a x + c y, y' = b x + d y.
  double a = 1, b = 0, c = 0, d = 1;
  switch (p.rotation) {
    case 90:
      a = 0, b = -1, c = 1, d = 0;
      break;
    case 180:
      a = -1, b = 0, c = 0, d = -1;
      break;
    case 270:
      a = 0, b = 1, c = -1, d = 0;
      break;
    default:
      break;
  }
  const auto& v = p.visible;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  // A turn can swap which corner is lowest, so the bounds are taken from all four.
  for (auto [x, y] : {std::pair{v[0], v[1]}, {v[2], v[1]}, {v[0], v[3]}, {v[2], v[3]}}) {
    double tx = a * x + c * y, ty = b * x + d * y;
    x0 = std::min(x0, tx), x1 = std::max(x1, tx), y0 = std::min(y0, ty), y1 = std::max(y1, ty);
  }
  double w = x1 - x0, h = y1 - y0;
  // An empty area is never placed; its form keeps a regular matrix.
  if (!(w > 0) || !(h > 0)) return numbers({1, 0, 0, 1, 0, 0});
  // An area of 0 0 200 100 turned by 90 spans 0 to 100 across and -200 to 0 upwards, giving [0
  // -0.005 0.01 0 0 1].
  return numbers({a / w, b / h, c / w, d / h, -x0 / w, -y0 / h});
}

Output failure_at(Output::Failure kind, std::optional<uint64_t> location, std::string reason = {}) {
  Output out;
  out.failure = kind;
  out.location = location;
  out.reason = std::move(reason);
  return out;
}

}  // namespace

EmbeddedForms embed_pages(QPDF& pdf, const Input& input) {
  static const Version versions[] = {{1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 0}};
  // An index past the table counts as 2.0.
  Version target = versions[std::min<size_t>(input.version, 4)];
  EmbeddedForms out;
  std::vector<std::vector<QOH>> pages(input.pdfs.size());
  for (size_t k = 0; k < input.pdfs.size(); ++k) {
    const EmbeddedDocument& doc = input.pdfs[k];
    auto source = std::make_shared<QPDF>();
    source->setSuppressWarnings(true);
    // qpdf reads from this memory without copying it, so doc.data must stay alive as long as the
    // source does.
    source->processMemoryFile("embedded PDF", reinterpret_cast<const char*>(doc.data), doc.size, "");
    out.sources.push_back(source);
    std::string version = file_version(*source);
    if (parse_version(version) > target) {
      // Reports the first place that draws from this document, or no location when no page does.
      auto first = std::find_if(input.pdf_pages.begin(), input.pdf_pages.end(),
                                [&](const EmbeddedPage& p) { return p.document == k; });
      std::optional<uint64_t> location = first == input.pdf_pages.end() ? std::nullopt : first->location;
      out.failure = failure_at(Output::Failure::PdfVersion, location, version);
      return out;
    }
    pages[k] = source->getAllPages();
  }
  for (const EmbeddedPage& p : input.pdf_pages) {
    const std::vector<QOH>& list = pages[p.document];
    if (p.page >= list.size()) {
      out.failure = failure_at(Output::Failure::PdfPage, p.location);
      return out;
    }
    // qpdf bounds the form by the trim box; the caller sized the image by the visible area.
    QOH form = QPDFPageObjectHelper(list[p.page]).getFormXObjectForPage(false);
    QOH dict = form.getDict();
    const auto& v = p.visible;
    dict.replaceKey("/BBox", numbers({v[0], v[1], v[2], v[3]}));
    dict.replaceKey("/Matrix", page_matrix(p));
    // Copied only after the box and matrix are set, so the copy carries them.
    out.forms.push_back(pdf.copyForeignObject(form));
  }
  return out;
}

}  // namespace runel::pdf_writer::serial
