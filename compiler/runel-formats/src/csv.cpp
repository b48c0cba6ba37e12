/*
 * Splits CSV text into records, one for each successful call of next, which returns false once
 * nothing but line ends remains. A record's fields are stored as one run of unquoted text plus the
 * offset where each field ends, and the caller's record is cleared and refilled by the next call.
 * The position, the record count and the expected field count carry over from call to call.
 */
#include "runel/formats/csv.h"

#include "runel/utils/utf8.h"

namespace runel::formats {

std::string CsvError::message() const {
  switch (kind) {
    case Kind::Utf8:
      return "file is not valid UTF-8";
    case Kind::UnequalLengths:
      return "found " + std::to_string(found) + " instead of " + std::to_string(expected) + " fields in record " +
             std::to_string(record);
    case Kind::UnclosedQuote:
      return "unterminated quoted field in record " + std::to_string(record);
  }
  return {};
}

Result<bool, CsvError> CsvReader::next(CsvRecord& record) {
  const size_t size = m_data.size();
  // Blank lines hold no record.
  while (m_pos < size && (m_data[m_pos] == '\n' || m_data[m_pos] == '\r')) m_pos++;
  if (m_pos >= size) return false;

  record.m_text.clear();
  record.m_ends.clear();
  const size_t start = m_pos;
  m_records++;
  auto fail = [&](CsvError::Kind kind) {
    CsvError error;
    error.kind = kind;
    error.byte = start;
    error.record = m_records;
    return error;
  };

  size_t i = m_pos;
  bool end_of_record = false;
  while (!end_of_record) {
    if (i < size && m_data[i] == '"') {
      // A quoted field runs to the lone quote that closes it, over line ends too.
      i++;
      for (;;) {
        size_t quote = m_data.find('"', i);
        if (quote == std::string_view::npos) {
          // Moving to the end makes a later call return false instead of reading the rest of the
          // broken field as records.
          m_pos = size;
          return Err(fail(CsvError::Kind::UnclosedQuote));
        }
        record.m_text.append(m_data.substr(i, quote - i));
        i = quote + 1;
        // A doubled quote stands for one quote inside the field: "a""b" yields a"b, and the search
        // goes on behind the pair.
        if (i < size && m_data[i] == '"') {
          record.m_text += '"';
          i++;
          continue;
        }
        break;
      }
    }
    // Unquoted text, or what follows a closing quote, up to the delimiter or the record's end.
    size_t run = i;
    while (i < size && m_data[i] != m_delimiter && m_data[i] != '\n' && m_data[i] != '\r') i++;
    record.m_text.append(m_data.substr(run, i - run));
    // The line a,,b gives the text "ab" with ends 1, 1 and 2; an empty field repeats the end
    // before it.
    record.m_ends.push_back(record.m_text.size());
    if (i < size && m_data[i] == m_delimiter) {
      // A delimiter at the very end still goes round once more, so "a," has two fields, the second
      // empty.
      i++;
      continue;
    }
    end_of_record = true;
  }
  if (i < size && m_data[i] == '\r') i++;
  if (i < size && m_data[i] == '\n') i++;
  // The position moves on before the checks below, so after a record fails one of them the next
  // call starts at the record behind it.
  m_pos = i;

  if (validate_utf8(record.m_text).is_err()) return Err(fail(CsvError::Kind::Utf8));
  // The first record that passes the UTF-8 check sets the field count for the rest.
  if (!m_expected) m_expected = record.size();
  if (record.size() != *m_expected) {
    CsvError error = fail(CsvError::Kind::UnequalLengths);
    error.expected = *m_expected;
    error.found = record.size();
    return Err(error);
  }
  return true;
}

}  // namespace runel::formats
