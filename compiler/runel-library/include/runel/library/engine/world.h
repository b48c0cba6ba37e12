// World: the compiler's only window onto its environment: the standard library, the fonts, the
// main file, the sources and raw bytes of files, and today's date.
//
// An interface; implementations must answer from several threads at once (layout runs page runs in
// parallel), and answer the same call alike for as long as the environment does not change. A
// failed file read is a result, not a failure of the interface.
//
// Memoised functions see a world through `TrackedWorld` (tracked_world.h), which records each call
// with its answer's hash; the library and the font book carry their hashes in cells of their own.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "runel/library/foundations/datetime.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/source.h"
#include "runel/utils/hash.h"
#include "runel/utils/result.h"

namespace runel {

// The heavier answers are only named here; a caller includes the header of the answer it reads
// (library.h, font_book.h, font.h, bytes.h, file_error.h).
class Bytes;
class Font;
class FontBook;
class Library;
struct FileError;

template <class T>
using FileResult = Result<T, FileError>;

class World {
 public:
  virtual ~World() = default;

  // The standard library every evaluation starts from.
  virtual const Library& library() const = 0;
  // The fonts on offer; `font` takes indices into it.
  virtual const FontBook& book() const = 0;
  // The file compiled as the document.
  virtual FileId main() const = 0;
  // The source of a file, parsed; a file that cannot be read or is no source gives its error.
  virtual FileResult<Source> source(FileId id) const = 0;
  // The raw contents of a file.
  virtual FileResult<Bytes> file(FileId id) const = 0;
  // The font at `index` of the book; none past its end.
  virtual std::optional<Font> font(size_t index) const = 0;
  // The hash of `font(index)`'s answer as memo records keep it (`world_answer::font`): every
  // reused layout asks it again of each font it read. A world whose fonts never change once loaded
  // may keep it instead of handing out a font each time.
  virtual u128 font_answer(size_t index) const;
  // Today's date, the current UTC time moved by the offset or, without one, the local date; none
  // when it cannot be determined.
  virtual std::optional<Datetime> today(std::optional<TodayOffset> offset) const = 0;
  // For a compile that has evaluated its files and keeps nothing past itself: from now on it reads
  // no tree, only spans through a later `source`. A world may let go of the trees it keeps, so long
  // as that `source` parses each file's same text again (numbered alike), and hands them over for
  // the caller to destroy off its own path. At 1,000 sections the main file's tree is 17 MB of the
  // layout's peak. By default it keeps them.
  virtual std::vector<Source> release_trees() const { return {}; }
};

}  // namespace runel
