/*
 * Evaluates import and include statements: the source expression becomes a module, either directly
 * or by loading a file or package, and its names or content are handed on. Strings and paths go
 * through load, which wraps the namespace import_ functions and adds a trace step; both end in
 * import_by_id, where cycles are caught before the file is evaluated. For imports, eval_import
 * binds an explicit new name first and then leaves the rest to bind_imports. The engine's sink and
 * route are passed down into each nested evaluation, so warnings and the chain of open files are
 * shared.
 */
#include "import.h"

#include <optional>
#include <string>
#include <utility>

#include "code.h"
#include "runel/eval/eval.h"
#include "runel/library/engine/trace.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/file_error.h"
#include "runel/library/foundations/path.h"
#include "runel/syntax/package_manifest.h"
#include "runel/syntax/path.h"
#include "runel/syntax/try_intern.h"
#include "runel/utils/utf8.h"

namespace runel {

namespace {

Diagnostics error_with_hint(Span span, std::string_view message, std::string_view hint) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message).and_hint_str(hint)};
}

// The caller passes the "expected" part in full; this only appends the long name of the value's
// type.
SharedString found(std::string_view expected, const Value& value) {
  return SharedString(std::string(expected) + ", found " + std::string(value.ty().long_name()));
}

// A loaded source, traced as the statement's step when its errors come from inside the file.
SourceResult<Module> traced(SourceResult<Module> result, const Vm& vm, TracePoint::Kind kind, std::string_view text,
                            Span statement) {
  return add_trace(std::move(result), vm.engine.world, TracePoint{kind, SharedString(text)}, statement);
}

// What a string or a path value loads into; none for other values.
std::optional<SourceResult<Module>> load(Vm& vm, const Value& source, Span source_span, TracePoint::Kind kind,
                                         Span statement) {
  if (source.kind() == ValueKind::Str) {
    std::string_view text = source.as<Str>();
    return traced(import_::import(vm.engine, text, source_span), vm, kind, text, statement);
  }
  // Castability is asked first so that a value of the wrong kind gives none, letting the caller
  // word its own error, while a path that fails to convert gives that conversion's error.
  if (Reflect<RootedPath>::castable(source)) {
    HintedResult<RootedPath> path = FromValue<RootedPath>::from_value(source);
    if (path.is_err()) return Err(path.error().into_diagnostics(source_span));
    std::optional<FileId> id = try_intern(path.value());
    if (!id) return Err(Diagnostics{CompilerDiagnostic::error_at(source_span, SharedString(kTooManyFiles))});
    return traced(import_::import_by_id(vm.engine, *id, source_span), vm, kind, (*id)->path.get_with_slash(),
                  statement);
  }
  return std::nullopt;
}

// Binds the whole module, a scope's items or the module under the name it derives.
SourceResult<void> bind_imports(Vm& vm, ast::ModuleImport node, const Value& source, bool dynamic) {
  ast::Expr source_expr = node.source();
  Span source_span = source_expr.span();
  const Scope* scope = source.scope();
  // eval_import turns away functions without a scope before it calls this, so a missing scope here
  // is an internal error and not the user's.
  if (!scope) return Err(diag::internal_error("an import source without a scope").into_diagnostics(source_span));

  std::optional<ast::Imports> imports = node.imports();
  if (!imports) {
    // With `as`, eval_import has already bound the module under the new name, and a bare import
    // has nothing more to bind.
    if (node.new_name()) return {};
    Result<SharedString, ast::BareImportError> name = node.bare_name();
    // A loaded module may take a derived name only if the source is a string literal. For `import
    // "a"` the name can be read from the syntax, but for `import x` with x holding a string it
    // would depend on the value, so an explicit name is required.
    if (name.is_ok() && (!dynamic || source_expr.kind() == ast::Expr::Kind::Str)) {
      if (source_expr.kind() == ast::Expr::Kind::Ident) {
        vm.engine.sink.warn(CompilerDiagnostic::warning_at(source_span, SharedString("this import has no effect")));
      }
      vm.scopes.top().bind(name.release_value(), Binding(source, source_span));
      return {};
    }
    // Reached with a usable name only when the source was loaded from something other than a
    // string literal; both cases get the same advice.
    if (name.is_ok() || name.error() == ast::BareImportError::NotStatic) {
      return Err(error_with_hint(source_span, "dynamic import requires an explicit name",
                                 "you can name the import with `as`"));
    }
    if (name.error() == ast::BareImportError::NotIdentifier) {
      return Err(error_with_hint(source_span, "module name would not be a valid identifier",
                                 "you can rename the import with `as`"));
    }
    return Err(diag::internal_error("a package specifier failed after it loaded").into_diagnostics(source_span));
  }

  if (imports->kind() == ast::Imports::Kind::Wildcard) {
    for (const Scope::Entry& entry : *scope) vm.scopes.top().bind(entry.first, entry.second);
    return {};
  }

  // Errors are gathered over the items, so one bad name does not hide the next. Items that do
  // resolve are bound even if the statement fails in the end.
  Diagnostics errors;
  for (ast::ImportItem item : imports->items()->iter()) {
    const Scope* current = scope;
    auto idents = item.path().iter();
    // Walks a dotted path one scope at a time. For `a.b.c`, a and b must each have a scope to step
    // into, and only c is bound. The iterator moves forward inside the loop, when the code checks
    // whether the current name is the last.
    for (auto it = idents.begin(); it != idents.end();) {
      ast::Ident ident = *it;
      const Binding* binding = current->get(ident.as_str());
      if (!binding) {
        errors.push(CompilerDiagnostic::error_at_str(ident.span(), "unresolved import"));
        // Leaves only this item's path; the outer loop goes on with the next item.
        break;
      }
      if (++it != idents.end()) {
        const Value& value = binding->value();
        current = value.scope();
        if (current) continue;
        if (value.kind() == ValueKind::Func) {
          errors.push(CompilerDiagnostic::error_at_str(ident.span(), "cannot import from user-defined functions"));
        } else if (value.kind() == ValueKind::Type || value.kind() == ValueKind::Module) {
          return Err(diag::internal_error("a module or type without a scope").into_diagnostics(ident.span()));
        } else {
          errors.push(CompilerDiagnostic::error_at(ident.span(), found("expected module, function, or type", value)));
        }
        break;
      }
      if (std::optional<ast::RenamedImportItem> renamed = item.renamed()) {
        if (renamed->original_name().as_str() == renamed->new_name().as_str()) {
          vm.engine.sink.warn(CompilerDiagnostic::warning_at(renamed->new_name().span(),
                                                             SharedString("unnecessary import rename to same name")));
        }
      }
      // The binding belongs to the source's scope and is const, so a copy is bound. Copying the
      // binding and not just its value keeps the rest of what it holds, such as its span.
      Binding copy = *binding;
      vm.bind(item.bound_name(), std::move(copy));
    }
  }
  if (!errors.empty()) return Err(std::move(errors));
  return {};
}

// The fallback is static because a reference to it is returned and must outlive this call.
const TraceTarget& trace_target_of(const Engine& engine) {
  static const TraceTarget kNone;
  return engine.trace_target ? *engine.trace_target : kNone;
}

// Goes from specifier to manifest to entry file: the manifest is read from the package root and
// checked against the specifier before its entrypoint is used. The caller must have made sure that
// engine.world is set, since it is dereferenced here without a check.
SourceResult<Module> import_package(Engine& engine, std::string_view text, Span span) {
  Result<PackageSpec, SharedString> spec = PackageSpec::from_str(text);
  if (spec.is_err()) return Err(error_at(span, spec.release_error()));

  std::optional<FileId> manifest_file =
      try_intern(RootedPath{PathRoot::package(spec.value()), VirtualPath::new_("runel.toml").release_value()});
  if (!manifest_file) return Err(error_at(span, SharedString(kTooManyFiles)));
  FileId manifest_id = *manifest_file;
  FileResult<Bytes> bytes = engine.world->file(manifest_id);
  if (bytes.is_err()) return Err(error_at(span, bytes.error().fmt()));
  std::string_view manifest_text = bytes.value().as_chars();
  // The file arrives as raw bytes, so it is checked to be UTF-8 before the parser sees it as text.
  if (validate_utf8(manifest_text).is_err()) return Err(error_at(span, FileError::invalid_utf8().fmt()));

  Result<PackageManifest, SharedString> manifest = PackageManifest::from_toml(manifest_text);
  if (manifest.is_err()) {
    return Err(error_at(span, SharedString("package manifest is malformed (") + manifest.error() + ")"));
  }
  if (std::optional<SharedString> mismatch = manifest.value().validate(spec.value())) {
    return Err(error_at(span, std::move(*mismatch)));
  }

  const PackageInfo& package = manifest.value().package;
  // The entrypoint is resolved from the manifest's own file, not from the file that holds the
  // import.
  HintedResult<RootedPath> entry = PathOrStr(Str(package.entrypoint)).resolve(manifest_id);
  if (entry.is_err()) return Err(entry.error().into_diagnostics(span));
  std::optional<FileId> entry_id = try_intern(entry.value());
  if (!entry_id) return Err(error_at(span, SharedString(kTooManyFiles)));
  Module module = RUNEL_TRY(import_::import_by_id(engine, *entry_id, span));
  // The module takes the package's name from the manifest, replacing the one that evaluating the
  // entry file gave it.
  return std::move(module).with_name(package.name);
}

}  // namespace

namespace import_ {

// A leading `@` marks a package specifier; other text is a path, resolved from the file the span
// belongs to, if it has one.
SourceResult<Module> import(Engine& engine, std::string_view text, Span span) {
  if (text.starts_with('@')) {
    if (!engine.world) return Err(diag::internal_error("imports need a world").into_diagnostics(span));
    return import_package(engine, text, span);
  }

  HintedResult<RootedPath> path = PathOrStr(Str(text)).resolve_if_some(span.id());
  if (path.is_err()) return Err(path.error().into_diagnostics(span));
  std::optional<FileId> id = try_intern(path.value());
  if (!id) return Err(Diagnostics{CompilerDiagnostic::error_at(span, SharedString(kTooManyFiles))});
  return import_by_id(engine, *id, span);
}

SourceResult<Module> import_by_id(Engine& engine, FileId id, Span span) {
  if (!engine.world || !engine.library) {
    return Err(diag::internal_error("imports need a world and a library").into_diagnostics(span));
  }
  // The source is fetched before the route is checked, so an unreadable file reports its file
  // error first. The route check has to come before eval: if a imports b and b imports a, the
  // second visit to a stops here instead of recursing.
  FileResult<Source> source = engine.world->source(id);
  if (source.is_err()) return Err(error_at(span, source.error().fmt()));
  if (engine.route.contains(id)) return Err(error_at(span, SharedString("cyclic import")));
  return eval(*engine.world, *engine.library, trace_target_of(engine), engine.sink, engine.route, source.value());
}

}  // namespace import_

SourceResult<Value> eval_import(Vm& vm, ast::ModuleImport node) {
  ast::Expr source_expr = node.source();
  Span source_span = source_expr.span();
  Value source = RUNEL_TRY(eval_expr(vm, source_expr));

  bool dynamic = false;
  switch (source.kind()) {
    case ValueKind::Type:
    case ValueKind::Module:
      break;
    case ValueKind::Func:
      // Caught here so that the user gets a clear message; bind_imports would treat the missing
      // scope as an internal error.
      if (!source.as<Func>().scope()) {
        return Err(error_at(source_span, SharedString("cannot import from user-defined functions")));
      }
      break;
    default: {
      std::optional<SourceResult<Module>> loaded = load(vm, source, source_span, TracePoint::Kind::Import, node.span());
      if (!loaded) return Err(error_at(source_span, found("expected path, module, function, or type", source)));
      source = Value(RUNEL_TRY(std::move(*loaded)));
      // Records that the module came from a string or path value, which bind_imports uses to
      // decide whether a bare import may derive its name.
      dynamic = true;
    }
  }

  // The new name is bound before the items, so a statement with both gets both, and the name is
  // already in place if an item then fails to resolve.
  if (std::optional<ast::Ident> new_name = node.new_name()) {
    if (std::optional<ast::Ident> ident = source_expr.cast<ast::Ident>(); ident && ident->as_str() == new_name->as_str()) {
      vm.engine.sink.warn(
          CompilerDiagnostic::warning_at(new_name->span(), SharedString("unnecessary import rename to same name")));
    }
    vm.bind(*new_name, Binding(source, new_name->span()));
  }

  RUNEL_TRY(bind_imports(vm, node, source, dynamic));
  return Value::none();
}

// Gives the module's content and binds nothing. A module value is used as it is, and strings and
// paths are loaded first; unlike in an import, types and functions are refused, because load gives
// none for them.
SourceResult<Content> eval_include(Vm& vm, ast::ModuleInclude node) {
  ast::Expr source_expr = node.source();
  Span source_span = source_expr.span();
  Value source = RUNEL_TRY(eval_expr(vm, source_expr));
  if (source.kind() == ValueKind::Module) return std::move(source).take<Module>().content();

  std::optional<SourceResult<Module>> loaded = load(vm, source, source_span, TracePoint::Kind::Include, node.span());
  if (!loaded) return Err(error_at(source_span, found("expected path or module", source)));
  Module module = RUNEL_TRY(std::move(*loaded));
  return std::move(module).content();
}

}  // namespace runel
