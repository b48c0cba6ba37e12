// Module: an evaluated file or a library module: an optional name and one shared record of the
// module's scope, the content its file produced and the file it came from.
//
// Copying a module costs two atomic increments at most (the name, when on the heap, and the record)
// and never copies the scope or the content. The record is copy-on-write: changing it through one
// module never shows through another. Whether a name is present is kept in the record, since the
// empty name is a present name (a file path without a stem gives one); records are never shared by
// modules that differ in it. Two modules are equal when their names are equal and they share one
// record. Modules may be copied, read and released from any thread.
#pragma once

#include <optional>
#include <string_view>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/str.h"
#include "runel/syntax/file_id.h"
#include "runel/utils/arc.h"
#include "runel/utils/relocatable.h"

namespace runel {

class StableHasher;

class Module {
 public:
  // A named module holding the scope, the empty content and no file.
  static Module new_(SharedString name, Scope scope);
  // The same without a name (modules made for plugins).
  static Module anonymous(Scope scope);
  // A module with an empty scope; `name` absent means unnamed.
  explicit Module(std::optional<Str> name);

  std::optional<std::string_view> name() const;
  const Scope& scope() const { return m_inner->scope; }
  const Content& content() const& { return m_inner->content; }
  std::optional<FileId> file() const { return m_inner->file; }

  // Consumes the module; moves the content out when this module holds the only reference.
  Content content() &&;
  Module with_content(Content content) &&;
  Module with_file_id(FileId id) &&;
  // The same record under another, present name.
  Module with_name(SharedString name) &&;

  // "<module name>", or "<module>" without a name.
  SharedString repr() const;

  // The optional name, the scope, the content and the optional file.
  template <class H>
  void hash(H& h) const;

  friend bool operator==(const Module& a, const Module& b) {
    return a.m_inner.ptr_eq(b.m_inner) && a.m_name == b.m_name;
  }

 private:
  struct Inner {
    Scope scope;
    Content content;
    std::optional<FileId> file;
    bool has_name;
  };

  Module(SharedString name, Arc<Inner> inner) : m_name(std::move(name)), m_inner(std::move(inner)) {}

  SharedString m_name;  // empty when the record says there is no name
  Arc<Inner> m_inner;
};

template <>
inline constexpr bool kTriviallyRelocatable<Module> = true;

static_assert(sizeof(Module) == 24);

}  // namespace runel
