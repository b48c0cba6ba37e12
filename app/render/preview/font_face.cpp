/*
 * Extracts one face from a font collection by walking its table records twice: the first pass
 * checks each table's range and sums the padded sizes, the second copies the tables and rewrites
 * their offsets. The second pass needs no range checks, because the first has covered the same
 * records.
 */
#include "render/preview/font_face.h"

#include <algorithm>

namespace {

// Reads unchecked, so callers test the range with fits() or the file size first.
uint32_t be32(const QByteArray& bytes, qsizetype at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + at;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t be16(const QByteArray& bytes, qsizetype at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + at;
  return uint16_t(p[0] << 8 | p[1]);
}

void putBe32(QByteArray& bytes, qsizetype at, uint32_t value) {
  bytes[at] = char(value >> 24);
  bytes[at + 1] = char(value >> 16);
  bytes[at + 2] = char(value >> 8);
  bytes[at + 3] = char(value);
}

bool fits(const QByteArray& bytes, uint64_t at, uint64_t length) {
  // Subtracting after the first test avoids a sum of `at` and `length` that could wrap.
  return at <= uint64_t(bytes.size()) && length <= uint64_t(bytes.size()) - at;
}

}  // namespace

QByteArray singleFaceFont(const QByteArray& file, uint32_t face) {
  if (file.size() < 12 || !file.startsWith("ttcf")) return file;
  const uint32_t faces = be32(file, 8);
  if (faces == 0 || !fits(file, 12, uint64_t(faces) * 4)) return {};
  const uint32_t chosen = face < faces ? face : faces - 1;
  const uint32_t start = be32(file, 12 + qsizetype(chosen) * 4);
  if (!fits(file, start, 12)) return {};
  const uint16_t tables = be16(file, start + 4);
  const uint64_t headerLength = 12 + uint64_t(tables) * 16;
  if (!fits(file, start, headerLength)) return {};

  // Tables shared between faces are copied once per face that is cut out; each starts on a
  // four-byte boundary, as readers expect.
  uint64_t total = headerLength;
  for (uint16_t t = 0; t < tables; ++t) {
    const qsizetype record = start + 12 + qsizetype(t) * 16;
    const uint32_t offset = be32(file, record + 8), length = be32(file, record + 12);
    if (!fits(file, offset, length)) return {};
    // Rounds up to a multiple of four: 5 becomes 8, 8 stays 8.
    total += (uint64_t(length) + 3) & ~uint64_t(3);
  }
  if (total > uint64_t(INT32_MAX)) return {};

  // The zero fill supplies the padding bytes between tables.
  QByteArray out(qsizetype(total), '\0');
  std::copy_n(file.constData() + start, headerLength, out.data());
  qsizetype at = qsizetype(headerLength);
  for (uint16_t t = 0; t < tables; ++t) {
    const qsizetype record = 12 + qsizetype(t) * 16;
    const uint32_t offset = be32(out, record + 8), length = be32(out, record + 12);
    std::copy_n(file.constData() + offset, length, out.data() + at);
    // Table offsets count from the start of the file, so the copied record must be pointed at the
    // table's new place.
    putBe32(out, record + 8, uint32_t(at));
    at += (qsizetype(length) + 3) & ~qsizetype(3);
  }
  return out;
}
