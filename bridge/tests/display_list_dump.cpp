#include "display_list_dump.h"

#include <bit>
#include <cstring>

#include <fmt/format.h>

namespace runel::bridge::display_list_dump {

namespace {

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
  bool done() const { return m_at == m_bytes.size(); }
  size_t at() const { return m_at; }
  bool ok() const { return m_ok; }

  uint64_t take(size_t width) {
    if (!m_ok || m_bytes.size() - m_at < width) {
      m_ok = false;
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < width; i++) v |= uint64_t{m_bytes[m_at + i]} << (8 * i);
    m_at += width;
    return v;
  }
  uint8_t u8() { return static_cast<uint8_t>(take(1)); }
  uint32_t u32() { return static_cast<uint32_t>(take(4)); }
  std::string f32() { return fmt::format("{:.4f}", std::bit_cast<float>(u32())); }
  std::string colour() { return fmt::format("{:08x}", __builtin_bswap32(u32())); }

 private:
  std::span<const uint8_t> m_bytes;
  size_t m_at = 0;
  bool m_ok = true;
};

std::string path(Reader& in) {
  uint32_t count = in.u32();
  std::string out = fmt::format("path {}:", count);
  for (uint32_t i = 0; i < count && in.ok(); i++) {
    uint8_t op = in.u8();
    size_t points = op == 2 ? 3 : op == 3 ? 0 : 1;
    if (op > 3) return out + " bad opcode";
    out += " ";
    out += "MLCZ"[op];
    for (size_t p = 0; p < points; p++) {
      std::string x = in.f32();
      out += fmt::format(" {},{}", x, in.f32());
    }
  }
  return out;
}

}  // namespace

Result<std::string, std::string> dump_display_list(std::span<const uint8_t> bytes) {
  Reader in(bytes);
  std::string out;
  int depth = 0;
  while (!in.done()) {
    size_t start = in.at();
    uint8_t tag = in.u8();
    std::string line;
    switch (tag) {
      case 0x01: {
        line = "group";
        for (int i = 0; i < 6; i++) line += " " + in.f32();
        uint8_t clip = in.u8();
        if (clip > 1) return Err(fmt::format("clip flag {} at byte {}", clip, start));
        if (clip) line += " clip " + path(in);
        break;
      }
      case 0x02:
        if (depth == 0) return Err(fmt::format("group end without a start at byte {}", start));
        depth--;
        line = "end";
        break;
      case 0x10: {
        uint32_t font = in.u32();
        std::string size = in.f32();
        std::string colour = in.colour();
        uint32_t count = in.u32();
        line = fmt::format("glyphs font {} size {} colour {} count {}:", font, size, colour, count);
        for (uint32_t i = 0; i < count && in.ok(); i++) {
          auto id = static_cast<uint16_t>(in.take(2));
          std::string x = in.f32();
          line += fmt::format(" {}@{},{}", id, x, in.f32());
        }
        break;
      }
      case 0x20: {
        line = "shape";
        if (in.u8()) {
          std::string colour = in.colour();
          line += fmt::format(" fill {} rule {}", colour, in.u8());
        }
        if (in.u8()) {
          std::string colour = in.colour();
          std::string thickness = in.f32();
          uint8_t cap = in.u8();
          uint8_t join = in.u8();
          line += fmt::format(" stroke {} {} cap {} join {} miter {}", colour, thickness, cap, join, in.f32());
        }
        line += " " + path(in);
        break;
      }
      case 0x30: {
        uint32_t index = in.u32();
        line = fmt::format("image {}", index);
        for (int i = 0; i < 4; i++) line += " " + in.f32();
        break;
      }
      default:
        return Err(fmt::format("unknown tag {:#04x} at byte {}", tag, start));
    }
    if (!in.ok()) return Err(fmt::format("record at byte {} runs past the end", start));
    out += std::string(2 * static_cast<size_t>(depth), ' ') + line + "\n";
    if (tag == 0x01) depth++;
  }
  if (depth != 0) return Err(fmt::format("{} groups left open", depth));
  return out;
}

}  // namespace runel::bridge::display_list_dump
