/*
 * Forwards the content methods of the language to the shared field functions, the element handle
 * and the header, so that the rules for labels, defaults and unset fields stay in one place.
 */
#include <utility>

#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/element.h"
#include "runel/library/gen/foundations/content.gen.h"

namespace runel::content {

Func func(Content self_) { return Func::from(self_.elem()); }

bool has(Content self_, Str field) { return content_has(self_, field.view()); }

MessageResult<Value> at(Content self_, Str field, std::optional<Value> default_) {
  return content_at(self_, field.view(), std::move(default_));
}

Dict fields(Content self_) { return content_fields(self_); }

std::optional<Location> location(Content self_) { return self_.header().location; }

}  // namespace runel::content
