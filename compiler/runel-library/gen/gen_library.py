#!/usr/bin/env python3
"""Generates the native function records of the standard library from its definition files.

Each defs/<module>/<file>.toml describes the native functions of one library source file. For each
it writes <out>/runel/library/gen/<module>/<file>.gen.h (the records and the hand-written bodies
they call, declared) and <out>/.../<file>.gen.cpp (the records, their call wrappers, parameter
lists, return descriptions and default producers). Only files whose text changes are rewritten, so
an unchanged definition does not recompile anything.

Usage: gen_library.py --defs DIR --out DIR [--check EXPECTED_DIR] [--type-hooks FILE --types DEF] FILE.toml...
With --check, nothing is written: the output is compared with the files in EXPECTED_DIR and the
script fails on any difference (the generator's golden test).

A definition file:

    file = "layout/length"                  # the library source, as recorded in the records
    includes = ["runel/library/layout/length.h"]   # what the declarations need

    [[func]]
    name = "pt"                             # the name in the language
    record = "kLengthToPt"                  # optional; else k + the ident in camel case
    title = "Points"
    ident = "Length::to_pt"                 # the defining item; the record is kLengthToPt
    impl = "length::to_pt"                  # the hand-written body, a namespaced function
    docs = "Converts this length to points."
    result = "double"                       # the body's success type
    fails = "hinted"                        # none (default), "message", "hinted" or "source"
    uses = ["span"]                         # leading arguments: "engine", "context", "span"
    returns = ["float"]                     # optional; else Reflect<result>::output()
    keywords = []
    contextual = false
    pass_args = false                       # true: the body takes the argument record itself
      [[func.param]]
      name = "self"
      type = "Length"                       # the C++ type the argument is cast to
      kind = "positional"                   # "positional" (default), "named" or "variadic"
      default = "int64_t{8}"                # a C++ expression of `type`, used when the argument
                                            # is left out (named, or a trailing positional one)
      optional = false                      # true: no default; the body takes std::optional<type>
      input = ["length"]                    # optional; else Reflect<type>::input()
      docs = ""

    [[type]]
    id = "length"                           # the record in types:: (native_types.def)
    docs = "A size or distance."            # optional: the type's documentation
    constructor = "Length::construct"       # optional: the ident of a function of this file
    scope = ["Length::to_pt"]               # optional: functions of this file, in scope order
    scope_extra = false                     # true: hand-written `void extend_type_scope_<id>(Scope&)`
                                            # adds further definitions after the functions

Each type gets `type_docs_<id>`, `type_constructor_<id>` and `type_scope_<id>`, the builders of its record's lazy
parts; with --type-hooks FILE, the generator writes the builders of every type that no definition
file covers (no docs, no constructor, an empty scope) into FILE, reading the types from native_types.def.

`returns` and `input` list type names (short names of the native types) and literal strings
written as {value = "utf8", docs = "..."}, joined left to right.
"""

import argparse
import os
import re
import sys
import tomllib

# Short type names whose record identifiers differ (a C++ keyword gets a trailing underscore).
TYPE_IDS = {"auto": "auto_", "bool": "bool_", "int": "int_", "float": "float_"}

KINDS = ("positional", "named", "variadic")
FAILS = (None, "message", "hinted", "source")
USES = ("engine", "context", "span")


class DefError(Exception):
    pass


def camel(text):
    return "".join(part[:1].upper() + part[1:] for part in re.split(r"[_:]+", text) if part)


def record_name(ident):
    return "k" + camel(ident)


RECORDS = {}  # ident -> record name, for definitions that name their record themselves


def record_of(ident):
    return RECORDS.get(ident) or record_name(ident)


def local_name(ident):
    """The stem of the generated helpers' names: "Length::to_pt" gives "length_to_pt"."""
    return re.sub(r"_+", "_", ident.replace("::", "_")).strip("_").lower()


def c_string(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def c_text(text, indent):
    """A string literal, split into one literal per line for long documentation texts."""
    if "\n" not in text.rstrip("\n") and len(text) < 80:
        return c_string(text)
    lines = text.splitlines(keepends=True)
    pad = " " * indent
    return ("\n" + pad).join(c_string(line) for line in lines)


def cast_info(items, where):
    if not isinstance(items, list) or not items:
        raise DefError(f"{where}: expected a non-empty list of type names and values")
    parts = []
    for item in items:
        if isinstance(item, str):
            parts.append(f"CastInfo::type(types::{TYPE_IDS.get(item, item)})")
        elif isinstance(item, dict) and "value" in item:
            parts.append(f"CastInfo::value(Value::str({c_string(item['value'])}), {c_string(item.get('docs', ''))})")
        else:
            raise DefError(f"{where}: {item!r} is neither a type name nor a {{value = ...}} table")
    return " + ".join(parts)


def check_keys(table, allowed, where):
    for key in table:
        if key not in allowed:
            raise DefError(f"{where}: unknown key `{key}`")


def load(path):
    with open(path, "rb") as f:
        data = tomllib.load(f)
    check_keys(data, {"file", "includes", "func", "type"}, path)
    if "file" not in data:
        raise DefError(f"{path}: missing `file`")
    funcs = data.get("func", [])
    names = set()
    for func in funcs:
        where = f"{path}: func `{func.get('name', '?')}`"
        check_keys(func, {"name", "title", "ident", "record", "impl", "docs", "result", "fails", "uses",
                          "returns", "keywords", "contextual", "pass_args", "param"}, where)
        for key in ("name", "title", "ident", "impl", "docs", "result"):
            if key not in func:
                raise DefError(f"{where}: missing `{key}`")
        if "record" in func:
            RECORDS[func["ident"]] = func["record"]
        if func["ident"] in names:
            raise DefError(f"{where}: ident `{func['ident']}` is defined twice")
        names.add(func["ident"])
        if func.get("fails") not in FAILS:
            raise DefError(f"{where}: `fails` must be one of message, hinted, source")
        for use in func.get("uses", []):
            if use not in USES:
                raise DefError(f"{where}: `uses` takes engine, context and span, not `{use}`")
        for param in func.get("param", []):
            pwhere = f"{where}, param `{param.get('name', '?')}`"
            check_keys(param, {"name", "type", "kind", "default", "optional", "input", "docs"}, pwhere)
            for key in ("name", "type"):
                if key not in param:
                    raise DefError(f"{pwhere}: missing `{key}`")
            kind = param.get("kind", "positional")
            if kind not in KINDS:
                raise DefError(f"{pwhere}: `kind` must be positional, named or variadic")
            omissible = "default" in param or param.get("optional", False)
            if "default" in param and param.get("optional", False):
                raise DefError(f"{pwhere}: a parameter has a default or is optional, not both")
            if kind == "variadic" and omissible:
                raise DefError(f"{pwhere}: a variadic parameter has no default")
            if kind == "named" and not omissible:
                raise DefError(f"{pwhere}: a named parameter needs a default or `optional`")
    idents = {func["ident"] for func in funcs}
    for ty in data.get("type", []):
        where = f"{path}: type `{ty.get('id', '?')}`"
        check_keys(ty, {"id", "docs", "constructor", "scope", "scope_extra"}, where)
        if "id" not in ty:
            raise DefError(f"{where}: missing `id`")
        for ident in ([ty["constructor"]] if "constructor" in ty else []) + ty.get("scope", []):
            if ident not in idents:
                raise DefError(f"{where}: `{ident}` is no function of this file")
    return data


# Parameter names that would not compile as C++ variables.
CPP_KEYWORDS = {"default", "auto", "char", "class", "delete", "do", "double", "enum", "float",
                "int", "long", "new", "operator", "private", "public", "register", "short",
                "signed", "static", "struct", "switch", "template", "this", "union", "unsigned",
                "virtual", "void", "volatile", "case", "const", "namespace", "typename"}


def key_ident(name):
    """The identifier in a parameter's key: the name with underscores, `self_` for the receiver."""
    ident = name.replace("-", "_")
    return "self_" if ident == "self" else ident


def cpp_ident(name):
    ident = key_ident(name)
    return ident + "_" if ident in CPP_KEYWORDS else ident


def impl_parts(impl):
    parts = impl.split("::")
    return parts[:-1], parts[-1]


def param_type(param):
    if param.get("kind") == "variadic":
        return f"std::vector<{param['type']}>"
    if param.get("optional"):
        return f"std::optional<{param['type']}>"
    return param["type"]


def result_type(func):
    result = func["result"]
    return {
        None: result,
        "message": f"MessageResult<{result}>",
        "hinted": f"HintedResult<{result}>",
        "source": f"SourceResult<{result}>",
    }[func.get("fails")]


# The leading arguments a body asks for: (parameter declaration, argument at the call).
LEADING = [("engine", "Engine& engine"), ("context", "Context& context"), ("span", "Span span")]


def leading_uses(func):
    uses = func.get("uses", [])
    return [(decl, name) for name, decl in LEADING if name in uses]


def impl_signature(func):
    args = [decl for decl, _ in leading_uses(func)]
    if func.get("pass_args"):
        args.append("Args& args")
    else:
        for param in func.get("param", []):
            args.append(f"{param_type(param)} {cpp_ident(param['name'])}")
    _, name = impl_parts(func["impl"])
    return f"{result_type(func)} {name}({', '.join(args)})"


def header_text(defs_rel, data):
    out = [f"// Generated from defs/{defs_rel}; edit that file.", "#pragma once", ""]
    includes = ["runel/library/foundations/native.h"] + data.get("includes", [])
    for inc in includes:
        out.append(f'#include "{inc}"')
    out += ["", "namespace runel {", ""]
    for func in data.get("func", []):
        out.append(f"extern const NativeFuncData {record_of(func['ident'])};")
    out.append("")
    for ty in data.get("type", []):
        out.append(f"std::string_view type_docs_{ty['id']}();")
        out.append(f"const NativeFuncData* type_constructor_{ty['id']}();")
        out.append(f"Scope type_scope_{ty['id']}();")
        if ty.get("scope_extra"):
            out.append(f"void extend_type_scope_{ty['id']}(Scope& scope);")
        out.append("")
    # The hand-written bodies, grouped by namespace in definition order.
    groups = {}
    for func in data.get("func", []):
        ns, _ = impl_parts(func["impl"])
        groups.setdefault("::".join(ns), []).append(func)
    for ns, funcs in groups.items():
        if ns:
            out.append(f"namespace {ns} {{")
        for func in funcs:
            out.append(f"{impl_signature(func)};")
        if ns:
            out.append(f"}}  // namespace {ns}")
        out.append("")
    out.append("}  // namespace runel")
    return "\n".join(out) + "\n"


def wrapper_text(func):
    rec = local_name(func["ident"])
    uses = func.get("uses", [])
    lines = [f"SourceResult<Value> call_{rec}(Engine& engine, Context& context, Args& args) {{"]
    if "engine" not in uses:
        lines.append("  (void)engine;")
    if "context" not in uses:
        lines.append("  (void)context;")
    lines.append("  Span span = args.span();")
    call_args = [name for _, name in leading_uses(func)]
    if func.get("pass_args"):
        call_args.append("args")
    else:
        for param in func.get("param", []):
            var = cpp_ident(param["name"])
            kind = param.get("kind", "positional")
            ty = param["type"]
            name = c_string(param["name"])
            take = f"args.take_named<{ty}>({name})" if kind == "named" else f"args.take_positional<{ty}>()"
            if kind == "variadic":
                lines.append(f"  std::vector<{ty}> {var} = RUNEL_TRY(args.take_all<{ty}>());")
            elif param.get("optional"):
                lines.append(f"  std::optional<{ty}> {var} = RUNEL_TRY({take});")
            elif "default" in param:
                lines.append(f"  std::optional<{ty}> {var}_given = RUNEL_TRY({take});")
                lines.append(f"  {ty} {var} = {var}_given ? std::move(*{var}_given) : {ty}({param['default']});")
            else:
                lines.append(f"  {ty} {var} = RUNEL_TRY(args.expect_positional<{ty}>({name}));")
            call_args.append(f"std::move({var})")
        lines.append("  RUNEL_TRY(finish_native_args(args));")
    lines.append(f"  return native_result(span, {func['impl']}({', '.join(call_args)}));")
    lines.append("}")
    return "\n".join(lines)


def params_text(func):
    rec = local_name(func["ident"])
    params = func.get("param", [])
    lines = []
    for param in params:
        if "default" in param:
            var = cpp_ident(param["name"])
            ty = param["type"]
            lines.append(f"Value default_{rec}_{var}() {{ return into_value<{ty}>({ty}({param['default']})); }}")
            lines.append("")
    lines.append(f"std::vector<NativeParamInfo> params_{rec}() {{")
    lines.append("  std::vector<NativeParamInfo> params;")
    lines.append(f"  params.reserve({len(params)});")
    for param in params:
        kind = param.get("kind", "positional")
        var = cpp_ident(param["name"])
        where = f"func `{func['name']}`, param `{param['name']}`"
        if "input" in param:
            input_expr = cast_info(param["input"], where)
        else:
            input_expr = f"Reflect<{param['type']}>::input()"
        fields = [
            f".input = {input_expr}",
            f".name = {c_string(param['name'])}",
            f".docs = {c_text(param.get('docs', ''), 14)}",
            ".file = kFile",
            f".key = {c_string(func['ident'] + '::' + key_ident(param['name']))}",
        ]
        if "default" in param:
            fields.append(f".default_ = default_{rec}_{var}")
        if kind == "named":
            fields.append(".named = true")
        else:
            fields.append(".positional = true")
            if kind == "variadic":
                fields.append(".variadic = true")
            if "default" not in param and not param.get("optional"):
                fields.append(".required = true")
        lines.append("  params.push_back(NativeParamInfo{")
        for field in fields:
            lines.append(f"      {field},")
        lines.append("  });")
    lines.append("  return params;")
    lines.append("}")
    lines.append("")
    if "returns" in func:
        returns = cast_info(func["returns"], f"func `{func['name']}`, returns")
    else:
        returns = f"Reflect<{func['result']}>::output()"
    lines.append(f"CastInfo returns_{rec}() {{ return {returns}; }}")
    return "\n".join(lines)


def record_text(func):
    rec = record_of(func["ident"])
    local = local_name(func["ident"])
    lines = []
    keywords = func.get("keywords", [])
    if keywords:
        words = ", ".join(c_string(k) for k in keywords)
        lines.append(f"constexpr std::string_view kKeywords{rec[1:]}[] = {{{words}}};")
        lines.append("")
    lines.append(f"const NativeFuncData {rec}{{")
    lines.append(f"    .function = call_{local},")
    lines.append(f"    .name = {c_string(func['name'])},")
    lines.append(f"    .title = {c_string(func['title'])},")
    lines.append(f"    .docs = {c_text(func['docs'], 12)},")
    lines.append(f"    .keywords = {f'kKeywords{rec[1:]}' if keywords else '{}'},")
    lines.append("    .file = kFile,")
    lines.append(f"    .ident = {c_string(func['ident'])},")
    lines.append(f"    .params = Lazy<std::vector<NativeParamInfo>>(params_{local}),")
    lines.append(f"    .returns = Lazy<CastInfo>(returns_{local}),")
    if func.get("contextual"):
        lines.append("    .contextual = true,")
    lines.append("};")
    return "\n".join(lines)


def source_text(defs_rel, header_include, data):
    out = [f"// Generated from defs/{defs_rel}; edit that file.", f'#include "{header_include}"', "",
           "#include <optional>", "#include <utility>", "#include <vector>", "", "namespace runel {", "",
           "namespace {", "", f"constexpr std::string_view kFile = {c_string(data['file'])};", ""]
    for func in data.get("func", []):
        out.append(wrapper_text(func))
        out.append("")
        out.append(params_text(func))
        out.append("")
    out.append("}  // namespace")
    out.append("")
    for func in data.get("func", []):
        out.append(record_text(func))
        out.append("")
    for ty in data.get("type", []):
        out.append(type_hooks_text(ty))
        out.append("")
    out.append("}  // namespace runel")
    return "\n".join(out) + "\n"


def type_hooks_text(ty):
    tid = ty["id"]
    ctor = f"&{record_of(ty['constructor'])}" if "constructor" in ty else "nullptr"
    lines = [f"std::string_view type_docs_{tid}() {{", f"  return {c_text(ty.get('docs', ''), 9)};", "}", "",
             f"const NativeFuncData* type_constructor_{tid}() {{ return {ctor}; }}", "",
             f"Scope type_scope_{tid}() {{", "  Scope scope = Scope::deduplicating();"]
    for ident in ty.get("scope", []):
        lines.append(f"  scope.define_func_with_data({record_of(ident)});")
    if ty.get("scope_extra"):
        lines.append(f"  extend_type_scope_{tid}(scope);")
    lines += ["  return scope;", "}"]
    return "\n".join(lines)


def type_hooks_file(type_defs, covered):
    """The default builders of the types that no definition file covers."""
    ids = re.findall(r"^RUNEL_NATIVE_TYPE\((\w+),", open(type_defs, encoding="utf-8").read(), re.M)
    out = ["// Generated from native_types.def and the definition files; edit those.",
           '#include "runel/library/foundations/func.h"', '#include "runel/library/foundations/scope.h"', "",
           "namespace runel {", "", "// The types that no definition file covers: no constructor, an empty scope.",
           "// TODO: the types whose constructor or methods are still to come appear here until they are built."]
    for tid in ids:
        if tid in covered:
            continue
        out.append(f"std::string_view type_docs_{tid}() {{ return {{}}; }}")
        out.append(f"const NativeFuncData* type_constructor_{tid}() {{ return nullptr; }}")
        out.append(f"Scope type_scope_{tid}() {{ return Scope::deduplicating(); }}")
    out += ["", "}  // namespace runel"]
    return "\n".join(out) + "\n"


def outputs(defs_dir, path):
    rel = os.path.relpath(path, defs_dir).replace(os.sep, "/")
    stem = rel[: -len(".toml")]
    include = f"runel/library/gen/{stem}.gen.h"
    data = load(path)
    return {
        include: header_text(rel, data),
        f"runel/library/gen/{stem}.gen.cpp": source_text(rel, include, data),
    }


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--defs", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--check")
    parser.add_argument("--type-hooks")
    parser.add_argument("--types")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    if args.type_hooks:
        covered = set()
        try:
            for path in args.files:
                covered.update(ty["id"] for ty in load(path).get("type", []))
        except (DefError, tomllib.TOMLDecodeError) as e:
            print(f"error: {e}", file=sys.stderr)
            return 1
        write_if_changed(args.type_hooks, type_hooks_file(args.types, covered))
        return 0
    failed = False
    for path in args.files:
        try:
            files = outputs(args.defs, path)
        except (DefError, tomllib.TOMLDecodeError) as e:
            print(f"error: {e}", file=sys.stderr)
            return 1
        for rel, text in files.items():
            if args.check:
                expected_path = os.path.join(args.check, os.path.basename(rel))
                with open(expected_path, encoding="utf-8") as f:
                    if f.read() != text:
                        print(f"differs from {expected_path}:\n{text}", file=sys.stderr)
                        failed = True
            else:
                write_if_changed(os.path.join(args.out, rel), text)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
