// ValidationError: one thing a document does that its configured PDF/A or PDF/UA-1 profile
// forbids, as `finish` reports it.
//
// A plain value. The writer collects every such error of a document in the order it meets them
// (drawing first, then the document's own records) and fails the finish with the whole list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runel/pdf_writer/font.h"

namespace runel::pdf_writer {

struct ValidationError {
  // The order is the messages' table order: callers index by it.
  enum class Kind : uint8_t {
    StringTooLong,
    NameTooLong,
    ArrayTooLong,
    DictionaryTooLarge,
    NumberTooLarge,
    TooManyObjects,
    NestingTooDeep,
    PostScript,
    MissingCmykProfile,
    SpotFallbacks,
    UndisplayableText,
    UnmappedText,
    DisallowedCodePoint,
    PrivateUseCodePoint,
    RestrictiveFont,
    NoLanguage,
    NoTitle,
    MissingAlt,
    MissingHeadingTitle,
    MissingOutline,
    MissingAnnotationAlt,
    MissingDate,
    Transparency,
    Interpolation,
    EmbeddedFile,
    MissingTags,
    EmbeddedPdf,
    NewerVersion,
  };
  // What is wrong with an embedded file.
  enum class File : uint8_t { Present, MissingDate, MissingDescription, MissingMimeType };
  // What needs a newer PDF version than the document's.
  enum class Feature : uint8_t { Annotations, HeadersFooters, TableHeaders };

  Kind kind = Kind::StringTooLong;
  // The profiles that forbid it, in the form of `Settings`: the PDF/UA-1 flag and the PDF/A
  // profile (11: none).
  uint8_t ua = 0;
  uint8_t pdfa = 11;
  // The span set on the surface (or given with the record) where it was found.
  std::optional<uint64_t> location;
  // The font of undisplayable text and of a restrictive licence.
  FontRef font;
  // The undisplayable text; the spot colorant's name.
  std::string text;
  // For a spot colorant: whether the colorant is known, and whether it is every plate.
  bool colorant = false;
  bool all_plates = false;
  // The disallowed or private-use code point.
  uint32_t character = 0;
  File file = File::Present;
  Feature feature = Feature::Annotations;
};

}  // namespace runel::pdf_writer
