#include "loading/mod.h"

#include "runel/formats/csv.h"
#include "runel/library/foundations/dict.h"

namespace runel::loading {

namespace {

// A reader error of the record with `line`: at the record's first byte.
LoadError csv_error(const formats::CsvError& e, uint64_t line) {
  std::string detail;
  switch (e.kind) {
    case formats::CsvError::Kind::Utf8:
      detail = "file is not valid UTF-8";
      break;
    case formats::CsvError::Kind::UnequalLengths:
      detail = "found " + std::to_string(e.found) + " instead of " + std::to_string(e.expected) + " fields in line " +
               std::to_string(line);
      break;
    case formats::CsvError::Kind::UnclosedQuote:
      detail = "unterminated quoted field in line " + std::to_string(line);
      break;
  }
  return LoadError::new_(LoadPosition::range(e.byte, e.byte), "failed to parse CSV", detail);
}

}  // namespace

SourceResult<Array> parse_csv(const LoadedData& data, Delimiter delimiter, RowType row_type) {
  formats::CsvReader reader(data.data.as_chars(), static_cast<uint8_t>(delimiter.char_));
  formats::CsvRecord record;
  std::vector<Str> header;
  uint64_t line_offset = 1;
  if (row_type == RowType::Dict) {
    line_offset = 2;
    auto read = reader.next(record);
    if (read.is_err()) return Err(fail(data, csv_error(read.error(), 1)));
    for (size_t i = 0; i < record.size(); i++) header.emplace_back(record.field(i));
  }

  Array rows;
  for (uint64_t index = 0;; index++) {
    auto read = reader.next(record);
    if (read.is_err()) return Err(fail(data, csv_error(read.error(), index + line_offset)));
    if (!read.value()) break;
    if (row_type == RowType::Dict) {
      Dict row;
      size_t n = std::min(header.size(), record.size());
      for (size_t i = 0; i < n; i++) row.insert(header[i], Value(Str(record.field(i))));
      rows.push(Value(std::move(row)));
    } else {
      Array row;
      row.reserve(record.size());
      for (size_t i = 0; i < record.size(); i++) row.push(Value(Str(record.field(i))));
      rows.push(Value(std::move(row)));
    }
  }
  return rows;
}

}  // namespace runel::loading
