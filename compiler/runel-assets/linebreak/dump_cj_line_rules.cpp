// Build tool: writes the compiled rules of ICU's Japanese line segmenter (which suit Chinese too)
// to the file named by its argument, in ICU's own binary format, for the program to embed.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/rbbi.h>
#include <unicode/uclean.h>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
    return 2;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> line(icu::BreakIterator::createLineInstance(icu::Locale("ja"), status));
  auto* rules = dynamic_cast<icu::RuleBasedBreakIterator*>(line.get());
  if (U_FAILURE(status) || rules == nullptr) {
    std::fprintf(stderr, "ICU has no rule-based Japanese line segmenter: %s\n", u_errorName(status));
    return 1;
  }
  uint32_t length = 0;
  const uint8_t* data = rules->getBinaryRules(length);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(data, 1, length, out) != length || std::fclose(out) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  line.reset();
  u_cleanup();
  return 0;
}
