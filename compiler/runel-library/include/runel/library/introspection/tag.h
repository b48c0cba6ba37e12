// TagElem: the mark that realization leaves where a located element starts or ends.
#pragma once

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/introspection/tag.gen.h"

namespace runel {

// The descriptor of the end content of a packed pair: it shares the start's box, whose `end` it
// reads, and is its own element kind so that the two contents hash and compare apart.
extern const ContentVtable kTagEndElem;

// Whether the content is a tag element, start or end of a packed pair or a lone tag.
inline bool is_tag(const Content& content) { return content.is<TagElem>() || &content.vtable() == &kTagEndElem; }

// The tag a tag element stands for; the content must be one.
inline const Tag& tag_of(const Content& content) {
  const TagElem& elem = unpack<TagElem>(content);
  return content.is<TagElem>() ? elem.tag : elem.end;
}

}  // namespace runel
