// Package archives built in memory for tests: tar entries of any kind, gzip'd with zlib.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace runel::test::package_fixtures {

// The helpers below fill this by position, so the order of the fields matters.
struct TarEntry {
  std::string name;
  std::string content;
  char type = '0';  // '0' file, '5' folder, '2' symbolic link, '1' hard link, '3' device, '6' FIFO
  std::string link;
  unsigned mode = 0644;
};

inline TarEntry file(std::string name, std::string content, unsigned mode = 0644) {
  return TarEntry{std::move(name), std::move(content), '0', "", mode};
}
inline TarEntry folder(std::string name) { return TarEntry{std::move(name), "", '5', "", 0755}; }
// A link, device or FIFO: an entry with no content.
inline TarEntry special(std::string name, char type, std::string link = "") {
  // `link` is the target for the two link types and stays empty for devices and FIFOs.
  return TarEntry{std::move(name), "", type, std::move(link), 0644};
}

// `width - 1` octal digits and a NUL, as tar writes numbers.
inline void octal(char* field, size_t width, uint64_t value) {
  // Fills from the right, three bits at a time: 0644 in a field of 8 becomes `0000644` and a NUL.
  // Digits that do not fit are lost on the left.
  for (size_t i = width - 1; i-- > 0; value >>= 3) field[i] = static_cast<char>('0' + (value & 7));
  field[width - 1] = '\0';
}

inline std::string header(const std::string& name, char type, uint64_t size, const std::string& link, unsigned mode) {
  char block[512] = {};
  // A name of exactly 100 bytes fills the field with no NUL after it. From a longer one the first
  // 100 bytes are kept, and the pax header supplies the whole.
  std::memcpy(block, name.data(), std::min<size_t>(name.size(), 100));
  octal(block + 100, 8, mode);
  // Owner, group and time are zero, so the same entries give the same bytes on each run.
  octal(block + 108, 8, 0);
  octal(block + 116, 8, 0);
  octal(block + 124, 12, size);
  octal(block + 136, 12, 0);
  block[156] = type;
  std::memcpy(block + 157, link.data(), std::min<size_t>(link.size(), 100));
  // Six bytes, so the NUL after `ustar` is copied too; the version that follows has none.
  std::memcpy(block + 257, "ustar", 6);
  std::memcpy(block + 263, "00", 2);
  // The sum is taken with its own field filled with blanks, so this comes after the other fields
  // are in place. Changing any of them later would make the header invalid.
  std::memset(block + 148, ' ', 8);
  unsigned sum = 0;
  // Unsigned, so that a byte such as 0xE9 in a name adds 233 and not -23.
  for (unsigned char c : block) sum += c;
  // Six digits and a NUL; the eighth byte keeps its blank.
  octal(block + 148, 7, sum);
  return std::string(block, 512);
}

inline std::string padded(std::string data) {
  // Rounds up to whole blocks of 512: 1 byte becomes 512, 512 stay, and an empty file takes no
  // block at all.
  data.resize((data.size() + 511) / 512 * 512, '\0');
  return data;
}

// A ustar archive; names over 100 bytes go into a pax header before their entry.
inline std::string tar(const std::vector<TarEntry>& entries) {
  std::string out;
  for (const TarEntry& entry : entries) {
    if (entry.name.size() > 100) {
      std::string record = " path=" + entry.name + "\n";
      // The record begins with its own length, whose digits count too, so it is searched for
      // upwards. For a name of 150 bytes the rest is 157: 158 and 159 do not fit, 160 does, as 3 +
      // 157.
      size_t length = record.size() + 1;
      while (std::to_string(length).size() + record.size() != length) length++;
      std::string pax = std::to_string(length) + record;
      out += header("PaxHeader", 'x', pax.size(), "", 0644) + padded(pax);
    }
    // Only files carry content. Other types must give size 0, or a reader would take the next
    // header for their data.
    out += header(entry.name, entry.type, entry.type == '0' ? entry.content.size() : 0, entry.link, entry.mode);
    if (entry.type == '0') out += padded(entry.content);
  }
  // Two blocks of zeros mark the end of a tar.
  return out + std::string(1024, '\0');
}

inline std::string gzip(const std::string& data) {
  z_stream stream{};
  // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own
  // format.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst case, so the single call with Z_FINISH below has room to
  // complete.
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  // The cast is for the type of `next_in`; deflate does not write to its input.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // Cut to what was written. Tests find the trailer by counting from the end, so no spare bytes
  // may stay.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::string archive(const std::vector<TarEntry>& entries) { return gzip(tar(entries)); }

// A package whose entry point defines `greet`.
inline std::string example_package(const std::string& name, const std::string& version, const std::string& greeting) {
  // The values are pasted in unescaped, so a name or version with a quote in it would break the
  // manifest.
  return archive({file("runel.toml", "[package]\nname = \"" + name + "\"\nversion = \"" + version +
                                         "\"\nentrypoint = \"lib.rnl\"\n"),
                  file("lib.rnl", "#let greet() = [" + greeting + "]\n")});
}

}  // namespace runel::test::package_fixtures
