// Where a finished file goes as it is made, in place of one buffer that holds all of it. C++17, as
// the serialiser includes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runel::pdf_writer {

class FileSink {
 public:
  virtual ~FileSink() = default;
  // The bytes at `offset` of the file. Called from several threads at once, for stretches that do
  // not overlap, in no particular order; the file's size is where its last stretch ends. A write
  // that fails is the sink's to remember and report: the writer goes on as if it had not.
  virtual void write_at(uint64_t offset, const uint8_t* data, size_t size) = 0;
};

}  // namespace runel::pdf_writer
