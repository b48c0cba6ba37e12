// Module: an evaluated file or a library module: an optional name and one shared record of its
// content and file.
//
// TODO: the module's scope comes with scopes. Copying a module costs two atomic increments at most
// (the name, when on the heap, and the record). Two modules are equal when their names are equal
// and they share one record.
#pragma once

#include <optional>
#include <string_view>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/str.h"
#include "runel/syntax/file_id.h"
#include "runel/utils/arc.h"

namespace runel {

class Module {
 public:
  // A module with empty content and no file.
  explicit Module(std::optional<Str> name);

  // The name; an empty stored name stands for none, since no module is named by the empty text.
  std::optional<std::string_view> name() const;
  const Content& content() const { return m_inner->content; }
  std::optional<FileId> file() const { return m_inner->file; }

  Module with_content(Content content) &&;
  Module with_file(FileId file) &&;

  friend bool operator==(const Module& a, const Module& b) {
    return a.m_name == b.m_name && a.m_inner.ptr_eq(b.m_inner);
  }

 private:
  struct Inner {
    Content content;
    std::optional<FileId> file;
  };

  Str m_name;
  Arc<Inner> m_inner;
};

static_assert(sizeof(Module) == 24);

}  // namespace runel
