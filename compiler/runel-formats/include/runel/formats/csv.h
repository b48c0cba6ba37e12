// CsvReader: splits CSV data into records of fields.
//
// Fields are separated by one delimiter byte and may be quoted with '"' (a doubled quote inside
// stands for one); records end at "\n", "\r" or "\r\n"; blank lines are skipped and fields keep
// their spaces. Every record must have as many fields as the first. The reader borrows the data,
// which must outlive it; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/utils/result.h"

namespace runel::formats {

struct CsvError {
  enum class Kind : uint8_t { Utf8, UnequalLengths, UnclosedQuote };
  Kind kind = Kind::Utf8;
  uint64_t byte = 0;    // where the offending record starts
  uint64_t record = 0;  // 1-based, counting every record read
  size_t expected = 0;  // UnequalLengths: the fields of the first record
  size_t found = 0;     // UnequalLengths: the fields of this one

  // The reader's own text; the loader words the field count itself.
  std::string message() const;
};

// One record's fields, decoded (quotes removed), valid UTF-8.
class CsvRecord {
 public:
  size_t size() const { return m_ends.size(); }
  std::string_view field(size_t i) const {
    size_t start = i == 0 ? 0 : m_ends[i - 1];
    return std::string_view(m_text).substr(start, m_ends[i] - start);
  }

 private:
  friend class CsvReader;
  std::string m_text;
  std::vector<size_t> m_ends;
};

class CsvReader {
 public:
  CsvReader(std::string_view data, uint8_t delimiter) : m_data(data), m_delimiter(delimiter) {}

  // The next record into `record`: true when there was one, false at the end of the data.
  Result<bool, CsvError> next(CsvRecord& record);

 private:
  std::string_view m_data;
  size_t m_pos = 0;
  uint8_t m_delimiter;
  uint64_t m_records = 0;
  std::optional<size_t> m_expected;
};

}  // namespace runel::formats
