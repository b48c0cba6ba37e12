// Assembles a file into .rodata between the labels `sym` and `sym_end` (16-byte aligned) and
// declares both. GCC 12 has no #embed, and a generated array of megabytes would cost far more to
// compile than `.incbin` costs to assemble. `path` is a string literal, or adjacent ones.
#pragma once

#include <cstdint>

#define RUNEL_INCBIN(sym, path)                  \
  __asm__(".pushsection .rodata\n"               \
          ".balign 16\n" #sym ":\n"              \
          ".incbin \"" path "\"\n" #sym "_end:\n" \
          ".popsection\n");                      \
  extern "C" const uint8_t sym[] __asm__(#sym);  \
  extern "C" const uint8_t sym##_end[] __asm__(#sym "_end");
