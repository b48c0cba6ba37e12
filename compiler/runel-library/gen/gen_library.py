#!/usr/bin/env python3
"""Generates the native function records of the standard library from its definition files.

Each defs/<module>/<file>.toml describes the native functions of one library source file. For each
it writes <out>/runel/library/gen/<module>/<file>.gen.h (the records and the hand-written bodies
they call, declared) and <out>/.../<file>.gen.cpp (the records, their call wrappers, parameter
lists, return descriptions and default producers). Only files whose text changes are rewritten, so
an unchanged definition does not recompile anything. The output is laid out by clang-format with
the checkout's .clang-format, so it reads like the hand-written code.

Usage: gen_library.py --defs DIR --out DIR [--check EXPECTED_DIR] [--type-hooks FILE --types DEF]
       [--catalogue FILE] FILE.toml...
With --check, nothing is written: the output is compared with the files in EXPECTED_DIR and the
script fails on any difference (the generator's golden test).

A definition file:

    file = "layout/length"                  # the library source, as recorded in the records
    header = "private"                      # optional: only the library's own sources include the
                                            # header ("public", the default: other packages too)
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
    returns = ["float"]                     # optional; else Reflect<result>::output(); [] for a
                                            # function that never returns (the empty union)
    scope = []                              # optional: idents of other functions of this file,
                                            # bound in the function's own scope in this order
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

    [[element]]
    name = "align"                          # the element function's name
    title = "Align"
    type = "AlignElem"                      # the generated record; its descriptor is AlignElem::vtable()
    type_name = "AlignElem"                 # optional: the descriptor's type name where two modules
                                            # share one
    docs = "..."
    keywords = []
    construct = "generated"                 # "generated" (default), "custom" (hand-written
                                            # `AlignElem::construct`) or "none" (made by the library only)
    set = "generated"                       # or "custom" (hand-written `AlignElem::set`)
    capabilities = ["Locatable"]            # markers answer themselves; capabilities with functions
                                            # answer the hand-written `AlignElem::capability_table`
    eq = false                              # true: hand-written `AlignElem::eq`
    repr = false                            # true: hand-written `AlignElem::repr`
    scope = false                           # true: hand-written `AlignElem::scope`; or a list of
                                            # element types and function idents of this file,
                                            # bound by their names in this order
    local_name = false                      # true: the element's name is its translation key for its
                                            # local name; or the key itself ("figure")
    members = []                            # further member declarations, written by hand
      [[element.field]]
      name = "alignment"
      kind = "PS"                           # PR, PVR, PS, S (default), P (settable, only ever a style
                                            # property), X (external: an argument only, never stored)
                                            # or Y (synthesized)
      type = "Alignment"                    # the value type; settable ones are stored as optionals
      default = "Alignment(...)"            # settable and external fields: a C++ expression of `type`
      fold = "fold"                         # optional: a callable (inner, outer) -> type
      input = ["alignment"]                 # optional; else Reflect<type>::input()
      docs = ""
      [[element.internal]]
      name = "attach"                       # stored, hashed and printed; no descriptor, no name
      type = "std::optional<bool>"          # the stored type
      construct = "false"                   # optional: what the generated construct stores
      init = "{}"                           # optional: the member's default initialiser
      set = "false"                         # optional: the property every set rule pushes (of the
                                            # type without its optional); gives `set_<name>`

Each element gets its record with typed storage, `get_<field>(StyleChain)` (the styles' value or
the default), `<field>_with(StyleChain)` (the instance's own value, folded onto the styles' value
where the field folds) and `set_<field>(value)` (the property of a set rule) for every settable
field, its field table with the eight slots of each field, and its descriptor. The field table and the
parameter rows of functions are constant data; a slot that holds nothing of its field (an external
field's reads, a required field's styles) is one of the shared ones in foundations/gen_rows.h, and an
input is the type's own `Reflect<T>::input` unless the field or parameter names its own.

Each type gets `type_docs_<id>`, `type_constructor_<id>` and `type_scope_<id>`, the builders of its record's lazy
parts; with --type-hooks FILE, the generator writes the builders of every type that no definition
file covers (no docs, no constructor, an empty scope) into FILE, reading the types from native_types.def.

    [[enum]]
    name = "ImageFit"                       # an enum class whose values the language writes as names
    docs = "How an image fills its area."
    header = "runel/library/..."            # optional: the hand-written header that defines it
      [[enum.variant]]
      name = "cover"                        # the variant is Cover; "old-style" gives OldStyle
      docs = "..."

Each enum gets `name_of`, `debug_name` and its cast: exactly one of the names, else the mismatch
listing them all in declaration order. An enum with a `header` is defined there, with the variants
in the same order (a layer below the values uses it without its casts): the generated header
includes that header and declares only the casts.

`returns` and `input` list type names (short names of the native types, or "any" for every value)
and literal strings written as {value = "utf8", docs = "..."}, joined left to right.
"""

import argparse
import os
import re
import shutil
import subprocess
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


def constant_rows(declaration, rows):
    """The lines of an array of aggregate rows, one designated initialiser per line."""
    lines = [f"{declaration} = {{"]
    for row in rows:
        lines.append("    {")
        lines.extend(f"        {item}," for item in row)
        lines.append("    },")
    lines.append("};")
    return lines


def cast_info(items, where):
    if not isinstance(items, list) or not items:
        raise DefError(f"{where}: expected a non-empty list of type names and values")
    parts = []
    for item in items:
        if item == "any":
            parts.append("CastInfo::any()")
        elif isinstance(item, str):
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
    check_keys(data, {"file", "header", "includes", "func", "type", "element", "enum"}, path)
    if "file" not in data:
        raise DefError(f"{path}: missing `file`")
    if data.get("header", "public") not in ("public", "private"):
        raise DefError(f"{path}: `header` is \"public\" or \"private\"")
    funcs = data.get("func", [])
    names = set()
    for func in funcs:
        where = f"{path}: func `{func.get('name', '?')}`"
        check_keys(func, {"name", "title", "ident", "record", "impl", "docs", "result", "fails", "uses",
                          "returns", "keywords", "contextual", "pass_args", "param", "scope"}, where)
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
    for func in funcs:
        for part in func.get("scope", []):
            if part not in idents or part == func["ident"]:
                raise DefError(f"{path}: func `{func['name']}`: `{part}` in its scope is no other function of this file")
    for enum in data.get("enum", []):
        check_enum(enum, f"{path}: enum `{enum.get('name', '?')}`")
    types = {elem.get("type") for elem in data.get("element", [])}
    for elem in data.get("element", []):
        where = f"{path}: element `{elem.get('name', '?')}`"
        check_element(elem, where)
        for part in elem.get("scope", []) if isinstance(elem.get("scope"), list) else []:
            if part not in types and part not in idents:
                raise DefError(f"{where}: `{part}` in its scope is no element or function of this file")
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
                "virtual", "void", "volatile", "case", "const", "namespace", "typename", "inline"}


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
    # The declarations need the cast traits, content and styles only; the native-call machinery
    # is for the generated source.
    includes = ["runel/library/foundations/generated.h"]
    includes += data.get("includes", [])
    includes += [enum["header"] for enum in data.get("enum", []) if "header" in enum and enum["header"] not in includes]
    for inc in includes:
        out.append(f'#include "{inc}"')
    out += ["", "namespace runel {", ""]
    caps = {cap for elem in data.get("element", []) for cap in elem.get("capabilities", [])}
    declared = [name for cap, name in (("Count", "CounterUpdate"), ("Refable", "Counter"), ("Refable", "Numbering"))
                if cap in caps]
    if declared:
        out += [f"class {name};" for name in sorted(declared)] + [""]
    for enum in data.get("enum", []):
        out.append(enum_header_text(enum))
        out.append("")
    for elem in data.get("element", []):
        out.append(element_header_text(elem))
        out.append("")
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
    rows = []
    for param in params:
        kind = param.get("kind", "positional")
        var = cpp_ident(param["name"])
        ty = param["type"]
        where = f"func `{func['name']}`, param `{param['name']}`"
        if "default" in param:
            lines.append(f"Value default_{rec}_{var}() {{ return into_value<{ty}>({ty}({param['default']})); }}")
            lines.append("")
        if "input" in param:
            lines.append(f"CastInfo input_{rec}_{var}() {{ return {cast_info(param['input'], where)}; }}")
            lines.append("")
            input_fn = f"input_{rec}_{var}"
        else:
            input_fn = f"&Reflect<{ty}>::input"
        fields = [
            f".input = {input_fn}",
            f".name = {c_string(param['name'])}",
            f".docs = {c_text(param.get('docs', ''), 14)}",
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
        rows.append(fields)
    # The list is built from constant rows on first read; a function without parameters shares
    # the empty one.
    if rows:
        lines.extend(constant_rows(f"constexpr NativeParamRow kParams_{rec}[]", rows))
        lines.append(f"std::vector<NativeParamInfo> params_{rec}() {{ return native_params(kParams_{rec}, kFile); }}")
        lines.append("")
    if func.get("returns") == []:
        lines.append(f"CastInfo returns_{rec}() {{ return CastInfo::union_({{}}); }}")
    elif "returns" in func:
        returns = cast_info(func["returns"], f"func `{func['name']}`, returns")
        lines.append(f"CastInfo returns_{rec}() {{ return {returns}; }}")
    if func.get("scope"):
        lines += ["", f"Scope scope_{rec}() {{", "  Scope scope = Scope::deduplicating();"]
        for part in func["scope"]:
            lines.append(f"  scope.define_func_with_data({record_of(part)});")
        lines += ["  return scope;", "}"]
    return "\n".join(lines)


def returns_init(func):
    """The initialiser of a record's return description: the result type's own where none is given."""
    if "returns" in func:
        return f"returns_{local_name(func['ident'])}"
    return f"&Reflect<{func['result']}>::output"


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
    if func.get("scope"):
        lines.append(f"    .scope = Lazy<Scope>(scope_{local}),")
    params = f"params_{local}" if func.get("param") else "no_params_init"
    lines.append(f"    .params = Lazy<std::vector<NativeParamInfo>>({params}),")
    lines.append(f"    .returns = Lazy<CastInfo>({returns_init(func)}),")
    if func.get("contextual"):
        lines.append("    .contextual = true,")
    lines.append("};")
    return "\n".join(lines)


def source_text(defs_rel, header_include, data):
    out = [f"// Generated from defs/{defs_rel}; edit that file.", f'#include "{header_include}"', "",
           "#include <optional>", "#include <utility>", "#include <vector>", "",
           '#include "runel/library/foundations/element_gen.h"', '#include "runel/library/foundations/gen_rows.h"',
           '#include "runel/library/foundations/native.h"',
           "", "namespace runel {", "",
           "namespace {", "", f"constexpr std::string_view kFile = {c_string(data['file'])};", ""]
    if data.get("enum"):
        out.insert(out.index('#include "runel/library/foundations/native.h"') + 1,
                   '#include "runel/library/foundations/str_options.h"')
    if any(cap in FUNCTION_CAPABILITIES for elem in data.get("element", []) for cap in elem.get("capabilities", [])):
        out.insert(out.index("namespace runel {") - 1, '#include "runel/library/foundations/capability_tables.h"')
        out.insert(out.index("namespace runel {") - 1, '#include "runel/library/foundations/plain_text.h"')
    if any(elem.get("local_name") for elem in data.get("element", [])):
        out.insert(out.index("namespace runel {") - 1, '#include "runel/library/text/translations.h"')
    for enum in data.get("enum", []):
        out.append(enum_table_text(enum))
        out.append("")
    for func in data.get("func", []):
        out.append(wrapper_text(func))
        out.append("")
        out.append(params_text(func))
        out.append("")
    idents = {func["ident"] for func in data.get("func", [])}
    for elem in data.get("element", []):
        out.append(element_source_text(elem, idents))
        out.append("")
    out.append("}  // namespace")
    out.append("")
    for enum in data.get("enum", []):
        out.append(enum_source_text(enum))
        out.append("")
    for elem in data.get("element", []):
        out.append(element_members_text(elem))
        out.append("")
    if data.get("element"):
        # The catalogue declares this by name and so reads none of the element headers.
        descriptors = ", ".join(f"&k{elem['type']}" for elem in data["element"])
        out.append(f"void {elements_list_name(defs_rel)}(std::vector<const ContentVtable*>& out) {{")
        out.append(f"  out.insert(out.end(), {{{descriptors}}});")
        out.append("}")
        out.append("")
    for func in data.get("func", []):
        out.append(record_text(func))
        out.append("")
    for ty in data.get("type", []):
        out.append(type_hooks_text(ty))
        out.append("")
    out.append("}  // namespace runel")
    # Each file names its path constant apart, so that files can share a unity build.
    return re.sub(r"\bkFile\b", file_constant(data["file"]), "\n".join(out)) + "\n"


def elements_list_name(defs_rel):
    """The function of a definition file's source that lists its elements: "model/table.toml" gives
    append_elements_model_table."""
    return "append_elements_" + re.sub(r"[^A-Za-z0-9]", "_", defs_rel[: -len(".toml")])


def file_constant(path):
    return "k" + camel(re.sub(r"[^A-Za-z0-9]", "_", path)) + "File"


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
           "namespace runel {", "", "// The types that no definition file covers: no constructor, an empty scope."]
    for tid in ids:
        if tid in covered:
            continue
        out.append(f"std::string_view type_docs_{tid}() {{ return {{}}; }}")
        out.append(f"const NativeFuncData* type_constructor_{tid}() {{ return nullptr; }}")
        out.append(f"Scope type_scope_{tid}() {{ return Scope::deduplicating(); }}")
    out += ["", "}  // namespace runel"]
    return "\n".join(out) + "\n"


# ---- Elements ------------------------------------------------------------------------------------

# The field kinds of the catalogue: (positional, variadic, required, settable, synthesized).
FIELD_KINDS = {
    "PR": (True, False, True, False, False),
    "PVR": (True, True, True, False, False),
    "PS": (True, False, False, True, False),
    "S": (False, False, False, True, False),
    "P": (False, False, False, True, False),  # settable, but only ever a style property
    "X": (False, False, False, False, False),
    "Y": (False, False, False, False, True),
}
CONSTRUCTS = ("generated", "custom", "none")
CAPABILITIES = ("Locatable", "LocationNeeded", "SelectorExcluded", "MathOnly", "LabelSkipped", "FigureBody",
                "ShowSet", "Synthesize", "Count", "PlainText", "Refable", "Outlinable")
# Capabilities whose tables hold functions; the others are markers. For each: the table type and
# the static members an element declaring it writes by hand, in table order. An Outlinable table
# starts with the Refable one.
FUNCTION_CAPABILITIES = {
    "ShowSet": ("ShowSetImpl", ["static Styles show_set(const Content& elem, StyleChain styles);"]),
    "Synthesize": ("SynthesizeImpl",
                   ["static SourceResult<void> synthesize(Content& elem, Engine& engine, StyleChain styles);"]),
    "Count": ("CountImpl", ["static std::optional<CounterUpdate> count_update(const Content& elem);"]),
    "PlainText": ("PlainTextImpl", ["static void plain_text(const Content& elem, std::string& out);"]),
    "Refable": ("RefableImpl", ["static Content ref_supplement(const Content& elem);",
                                "static Counter ref_counter(const Content& elem);",
                                "static std::optional<Numbering> ref_numbering(const Content& elem);"]),
    "Outlinable": ("OutlinableImpl", ["static bool outline_outlined(const Content& elem);",
                                      "static uint64_t outline_level(const Content& elem);",
                                      "static Content outline_prefix(const Content& elem, Content numbers);",
                                      "static Content outline_body(const Content& elem);"]),
}


def member_name(decl):
    return re.search(r"(\w+)\(", decl).group(1)


def capability_table_init(ty, cap):
    """The braced initialiser of an element's table for a function capability."""
    members = ", ".join(f"&{ty}::{member_name(d)}" for d in FUNCTION_CAPABILITIES[cap][1])
    if cap == "Outlinable":
        return f"{{{capability_table_init(ty, 'Refable')}, {members}}}"
    return f"{{{members}}}"


def check_enum(enum, where):
    check_keys(enum, {"name", "docs", "header", "variant"}, where)
    if "name" not in enum or not enum.get("variant"):
        raise DefError(f"{where}: needs a `name` and at least one variant")
    if not isinstance(enum.get("header", ""), str):
        raise DefError(f"{where}: `header` must be a header path")
    names = set()
    for variant in enum["variant"]:
        check_keys(variant, {"name", "docs"}, f"{where}, variant")
        if "name" not in variant or "docs" not in variant:
            raise DefError(f"{where}: a variant needs a `name` and `docs`")
        if variant["name"] in names:
            raise DefError(f"{where}: variant `{variant['name']}` is defined twice")
        names.add(variant["name"])


def variant_ident(name):
    return "".join(part[:1].upper() + part[1:] for part in re.split(r"[-_]+", name) if part)


def enum_header_text(enum):
    ty = enum["name"]
    out = []
    if "header" in enum:
        out.append(f"// {ty} is defined in {enum['header']}.")
    else:
        if enum.get("docs"):
            out += [f"// {line}".rstrip() for line in enum["docs"].splitlines()]
        out.append(f"enum class {ty} : uint8_t {{ {', '.join(variant_ident(v['name']) for v in enum['variant'])} }};")
    out += [f"std::string_view name_of({ty} value);",
            f"std::string_view debug_name({ty} value);",
            "template <>",
            f"struct Reflect<{ty}> {{",
            "  static CastInfo input();",
            "  static CastInfo output() { return input(); }",
            "  static bool castable(const Value& v);",
            "};",
            "template <>",
            f"struct FromValue<{ty}> {{",
            f"  static HintedResult<{ty}> from_value(Value v);",
            "};",
            "template <>",
            f"struct IntoValue<{ty}> {{",
            f"  static Value into_value({ty} value) {{ return Value::str(name_of(value)); }}",
            "};"]
    return "\n".join(out)


def enum_table_text(enum):
    ty = enum["name"]
    out = [f"constexpr StrOption<{ty}> k{ty}Options[] = {{"]
    for v in enum["variant"]:
        ident = variant_ident(v["name"])
        out.append(f"    {{{ty}::{ident}, {c_string(v['name'])}, {c_string(ident)},")
        out.append(f"     {c_text(v['docs'], 5)}}},")
    out.append("};")
    return "\n".join(out)


def enum_source_text(enum):
    ty = enum["name"]
    table = f"k{ty}Options"
    # A definition elsewhere keeps the variants in the order of the definition file.
    order = [f"static_assert(static_cast<int>({ty}::{variant_ident(v['name'])}) == {i});"
             for i, v in enumerate(enum["variant"])] if "header" in enum else []
    return "\n".join(order + [
        f"std::string_view name_of({ty} value) {{ return str_option_of({table}, value).name; }}",
        f"std::string_view debug_name({ty} value) {{ return str_option_of({table}, value).debug; }}",
        f"CastInfo Reflect<{ty}>::input() {{ return str_options_input({table}); }}",
        f"bool Reflect<{ty}>::castable(const Value& v) {{ return find_str_option({table}, v) != nullptr; }}",
        f"HintedResult<{ty}> FromValue<{ty}>::from_value(Value v) {{ return str_option_from_value({table}, v); }}",
    ])


def check_element(elem, where):
    check_keys(elem, {"name", "title", "type", "type_name", "docs", "keywords", "construct", "set", "capabilities",
                      "eq", "repr", "scope", "local_name", "members", "field", "internal"}, where)
    for key in ("name", "title", "type", "docs"):
        if key not in elem:
            raise DefError(f"{where}: missing `{key}`")
    if elem.get("construct", "generated") not in CONSTRUCTS:
        raise DefError(f"{where}: `construct` must be generated, custom or none")
    if elem.get("set", "generated") not in ("generated", "custom"):
        raise DefError(f"{where}: `set` must be generated or custom")
    if not isinstance(elem.get("local_name", False), (bool, str)):
        raise DefError(f"{where}: `local_name` must be true, false or a translation key")
    for cap in elem.get("capabilities", []):
        if cap not in CAPABILITIES:
            raise DefError(f"{where}: unknown capability `{cap}`")
    if "Outlinable" in elem.get("capabilities", []) and "Refable" not in elem["capabilities"]:
        raise DefError(f"{where}: `Outlinable` needs `Refable`")
    names = set()
    for field in elem.get("field", []):
        fwhere = f"{where}, field `{field.get('name', '?')}`"
        check_keys(field, {"name", "kind", "type", "default", "fold", "input", "docs"}, fwhere)
        for key in ("name", "type"):
            if key not in field:
                raise DefError(f"{fwhere}: missing `{key}`")
        if field["name"] in names:
            raise DefError(f"{fwhere}: defined twice")
        names.add(field["name"])
        kind = field.get("kind", "S")
        if kind not in FIELD_KINDS:
            raise DefError(f"{fwhere}: `kind` must be one of {', '.join(FIELD_KINDS)}")
        settable = FIELD_KINDS[kind][3]
        if settable and "default" not in field:
            raise DefError(f"{fwhere}: a settable field needs a default")
        if not settable and kind != "X" and "default" in field:
            raise DefError(f"{fwhere}: only settable and external fields have a default")
        if "fold" in field and not settable:
            raise DefError(f"{fwhere}: only settable fields fold")
        if kind == "P" and elem.get("construct", "generated") == "generated":
            raise DefError(f"{fwhere}: an element with property-only fields constructs by hand or not at all")
    for internal in elem.get("internal", []):
        iwhere = f"{where}, internal `{internal.get('name', '?')}`"
        check_keys(internal, {"name", "type", "construct", "set", "init"}, iwhere)
        for key in ("name", "type"):
            if key not in internal:
                raise DefError(f"{iwhere}: missing `{key}`")
    if len(elem.get("field", [])) > 254:
        raise DefError(f"{where}: more than 254 fields")


def field_kind(field):
    return field.get("kind", "S")


def is_stored(field):
    return field_kind(field) not in ("X", "P")


def is_optional(field):
    kind = field_kind(field)
    return FIELD_KINDS[kind][3] or FIELD_KINDS[kind][4]


def member(field):
    return cpp_ident(field["name"])


def stored_type(field):
    ty = field["type"]
    if field_kind(field) == "PVR":
        return f"std::vector<{ty}>"
    if is_optional(field):
        return f"FieldSlot<{ty}>"
    return ty


def property_type(internal):
    """The value type of an internal field's property: the stored type without its optional."""
    m = re.fullmatch(r"std::optional<(.*)>", internal["type"])
    return m.group(1) if m else internal["type"]


def snake(type_name):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", type_name).lower()


def element_header_text(elem):
    ty = elem["type"]
    fields = elem.get("field", [])
    out = [f"struct {ty} {{"]
    for field in fields:
        if is_stored(field):
            out.append(f"  {stored_type(field)} {member(field)};")
    internals = elem.get("internal", [])
    if internals:
        out.append("  // Stored, but no field of the element function.")
    for internal in internals:
        # `init` lets code that builds the element leave the field out.
        out.append(f"  {internal['type']} {cpp_ident(internal['name'])}{internal.get('init', '')};")
    if any(is_stored(field) for field in fields) or internals:
        out.append("")
    out.append("  static const ContentVtable& vtable();")
    for i, field in enumerate(fields):
        out.append(f"  static constexpr uint8_t k{camel(field['name'].replace('-', '_'))}Field = {i};")
    settable = [f for f in fields if FIELD_KINDS[field_kind(f)][3]]
    if settable:
        out.append("")
        out.append("  // The value that the styles give each settable field, the default when none does; an")
        out.append("  // instance's own value where it has one; and the property that sets the field.")
    for field in settable:
        a = key_ident(field["name"])
        t = field["type"]
        out.append(f"  static {t} get_{a}(StyleChain styles);")
        if is_stored(field):
            out.append(f"  {t} {a}_with(StyleChain styles) const;")
        out.append(f"  static Style set_{a}({t} value);")
    pushed = [i for i in internals if "set" in i]
    if pushed:
        out.append("")
        out.append("  // The properties that every set rule pushes for internal fields.")
    for internal in pushed:
        out.append(f"  static Style set_{key_ident(internal['name'])}({property_type(internal)} value);")
    custom = []
    if elem.get("construct", "generated") == "custom":
        custom.append("  static SourceResult<Content> construct(Engine& engine, Args& args);")
    if elem.get("set", "generated") == "custom":
        custom.append("  static SourceResult<Styles> set(Engine& engine, Args& args);")
    if elem.get("eq"):
        custom.append("  static bool eq(const Content& a, const Content& b);")
    if elem.get("repr"):
        custom.append("  static SharedString repr(const Content& content);")
    if elem.get("scope") is True:
        custom.append("  static Scope scope();")
    for cap in elem.get("capabilities", []):
        if cap in FUNCTION_CAPABILITIES:
            custom.append(f"  // {cap}.")
            custom += [f"  {decl}" for decl in FUNCTION_CAPABILITIES[cap][1]]
    for decl in elem.get("members", []):
        custom.append(f"  {decl}")
    if custom:
        out.append("")
        out.append("  // Written by hand.")
        out += custom
    out.append("")
    out.append("  void hash(StableHasher& h) const;")
    out.append("  std::string debug() const;")
    out.append("};")
    return "\n".join(out)


def value_of(field, expr):
    """The language value of a stored (non-optional) value."""
    if field_kind(field) == "PVR":
        return f"values_of({expr})"
    return f"into_value<{field['type']}>({expr})"


def field_input(field, where):
    if "input" in field:
        return cast_info(field["input"], where)
    return f"Reflect<{field['type']}>::input()"


def settable_take(field):
    """The statement that takes a settable field from the arguments: by type when positional."""
    m, t = member(field), field["type"]
    if field_kind(field) == "PS":
        return f"  std::optional<{t}> {m} = RUNEL_TRY(args.find_positional<{t}>());"
    return f"  std::optional<{t}> {m} = RUNEL_TRY(args.take_named<{t}>({c_string(field['name'])}));"


def element_source_text(elem, func_idents):
    ty = elem["type"]
    pre = snake(ty)
    fields = elem.get("field", [])
    out = []
    if any(is_stored(field) for field in fields):
        out += [f"const {ty}& {pre}_of(const Content& content) {{ return unpack<{ty}>(content); }}", ""]
    field_records = []
    for i, field in enumerate(fields):
        m = member(field)
        a = key_ident(field["name"])
        t = field["type"]
        kind = field_kind(field)
        positional, variadic, required, settable, synthesized = FIELD_KINDS[kind]
        f = f"{pre}_{m}"
        where = f"element `{elem['name']}`, field `{field['name']}`"
        # A field's own slots; those that hold nothing of the field share the common ones.
        slots = {"is_set": f"{f}_is_set", "get": f"{f}_get", "get_with_styles": f"{f}_get_with_styles",
                 "get_from_styles": f"{f}_get_from_styles", "materialize": f"{f}_materialize", "eq": f"{f}_eq"}
        if "input" in field:
            out.append(f"CastInfo {f}_input() {{ return {field_input(field, where)}; }}")
        if settable or kind == "X":
            out.append(f"const {t}& {f}_default_cell() {{")
            # Never released: a default holding content may outlive the release queue at exit.
            out.append(f"  static const {t}* const value = new {t}({field['default']});")
            out.append("  return *value;")
            out.append("}")
            out.append(f"Value {f}_default() {{ return into_value<{t}>({f}_default_cell()); }}")
        if kind in ("X", "P"):
            slots.update(is_set="field_never_set", get="field_no_value", materialize="field_nothing_to_materialize",
                         eq="field_always_equal")
        if kind == "X":
            slots.update(get_with_styles="field_no_value_with_styles", get_from_styles="field_no_style_value")
        elif kind == "P":
            out.append(f"std::optional<Value> {f}_get_with_styles(const Content&, StyleChain styles) {{")
            out.append(f"  return {value_of(field, f'{ty}::get_{a}(styles)')};")
            out.append("}")
            out.append(f"std::optional<Value> {f}_get_from_styles(StyleChain styles) {{")
            out.append(f"  return {value_of(field, f'{ty}::get_{a}(styles)')};")
            out.append("}")
        elif is_optional(field):
            out.append(f"bool {f}_is_set(const Content& content) {{ return {pre}_of(content).{m}.has_value(); }}")
            out.append(f"std::optional<Value> {f}_get(const Content& content) {{")
            out.append(f"  const auto& own = {pre}_of(content).{m};")
            out.append(f"  if (!own) return std::nullopt;")
            out.append(f"  return {value_of(field, '*own')};")
            out.append("}")
            if settable:
                out.append(f"std::optional<Value> {f}_get_with_styles(const Content& content, StyleChain styles) {{")
                out.append(f"  return {value_of(field, f'{pre}_of(content).{a}_with(styles)')};")
                out.append("}")
                out.append(f"std::optional<Value> {f}_get_from_styles(StyleChain styles) {{")
                out.append(f"  return {value_of(field, f'{ty}::get_{a}(styles)')};")
                out.append("}")
                out.append(f"void {f}_materialize(Content& content, StyleChain styles) {{")
                out.append(f"  if ({pre}_of(content).{m}) return;")
                out.append(f"  {t} value = {ty}::get_{a}(styles);")
                out.append(f"  auto& slot = static_cast<ElemBox<{ty}>*>(content.raw_box_mut())->elem.{m};")
                out.append(f"  fill_unset_field<{t}, {f}_default_cell>(slot, std::move(value));")
                out.append("}")
            else:
                out.append(f"std::optional<Value> {f}_get_with_styles(const Content& content, StyleChain) {{")
                out.append(f"  return {f}_get(content);")
                out.append("}")
                slots.update(get_from_styles="field_no_style_value", materialize="field_nothing_to_materialize")
            out.append(f"bool {f}_eq(const Content& a, const Content& b) {{ return {pre}_of(a).{m} == {pre}_of(b).{m}; }}")
        else:
            out.append(f"std::optional<Value> {f}_get(const Content& content) {{")
            out.append(f"  return {value_of(field, f'{pre}_of(content).{m}')};")
            out.append("}")
            out.append(f"std::optional<Value> {f}_get_with_styles(const Content& content, StyleChain) {{")
            out.append(f"  return {f}_get(content);")
            out.append("}")
            out.append(f"bool {f}_eq(const Content& a, const Content& b) {{ return {pre}_of(a).{m} == {pre}_of(b).{m}; }}")
            slots.update(is_set="field_always_set", get_from_styles="field_no_style_value",
                         materialize="field_nothing_to_materialize")
        out.append("")
        qualified = f"{elem.get('type_name', ty)}::{field['name'].replace('-', '_')}"
        rec = [f".name = {c_string(field['name'])}",
               f".docs = {c_text(field.get('docs', ''), 16)}",
               ".source_path = kFile",
               f".qualified_name = {c_string(qualified)}"]
        for flag, on in zip(("positional", "variadic", "required", "settable", "synthesized"),
                            FIELD_KINDS[kind]):
            if on:
                rec.append(f".{flag} = true")
        rec.append(f".input = {f}_input" if "input" in field else f".input = &Reflect<{t}>::input")
        if settable or kind == "X":
            rec.append(f".default_ = {f}_default")
        for slot, fn in slots.items():
            rec.append(f".{slot} = {fn}")
        field_records.append(rec)

    # Construct and set.
    construct = elem.get("construct", "generated")
    if construct == "generated":
        takes = any(field_kind(field) in ("PS", "PR", "PVR", "S") for field in fields)
        out.append(f"SourceResult<Content> {pre}_construct(Engine&, Args&{' args' if takes else ''}) {{")
        inits = []
        for field in fields:
            m = member(field)
            t = field["type"]
            kind = field_kind(field)
            name = c_string(field["name"])
            if kind in ("PS", "S"):
                out.append(settable_take(field))
            elif kind == "PR":
                out.append(f"  {t} {m} = RUNEL_TRY(args.expect_positional<{t}>({name}));")
            elif kind == "PVR":
                out.append(f"  std::vector<{t}> {m} = RUNEL_TRY(args.take_all<{t}>());")
            if is_stored(field):
                inits.append(f"std::move({m})" if kind != "Y" else "std::nullopt")
        for internal in elem.get("internal", []):
            inits.append(internal.get("construct", "{}"))
        out.append(f"  return pack({ty}{{{', '.join(inits)}}});")
        out.append("}")
        out.append("")
    elif construct == "none":
        out.append(f"SourceResult<Content> {pre}_construct(Engine&, Args& args) {{")
        out.append('  return Err(Diagnostics{CompilerDiagnostic::error_at_str(args.span(), "cannot be constructed manually")});')
        out.append("}")
        out.append("")
    if elem.get("set", "generated") == "generated":
        settable = [f for f in fields if FIELD_KINDS[field_kind(f)][3]]
        out.append(f"SourceResult<Styles> {pre}_set(Engine&, Args&{' args' if settable else ''}) {{")
        out.append("  Styles styles;")
        for field in settable:
            m = member(field)
            out.append(settable_take(field))
            out.append(f"  if ({m}) styles.push({ty}::set_{key_ident(field['name'])}(std::move(*{m})));")
        for internal in elem.get("internal", []):
            if "set" in internal:
                out.append(f"  styles.push({ty}::set_{key_ident(internal['name'])}({internal['set']}));")
        out.append("  return styles;")
        out.append("}")
        out.append("")

    caps = elem.get("capabilities", [])
    if caps:
        for cap in caps:
            if cap in FUNCTION_CAPABILITIES:
                out.append(f"constexpr {FUNCTION_CAPABILITIES[cap][0]} k{ty}{cap}{capability_table_init(ty, cap)};")
        out.append(f"const void* {pre}_capability(u128 type_id) {{")
        for cap in caps:
            table = f"&k{ty}{cap}" if cap in FUNCTION_CAPABILITIES else "&kCapabilityMarker"
            out.append(f"  if (type_id == type_id_of(Capability::{cap})) return {table};")
        out.append("  return nullptr;")
        out.append("}")
        out.append("")

    out.append(f"std::vector<NativeParamInfo> {pre}_params() {{ return element_params({ty}::vtable()); }}")
    scope = elem.get("scope")
    if isinstance(scope, list) and scope:
        out.append(f"Scope {pre}_scope() {{")
        out.append("  Scope scope = Scope::deduplicating();")
        for part in scope:
            if part in func_idents:
                out.append(f"  scope.define_func_with_data({record_of(part)});")
            else:
                out.append(f"  define_element(scope, {part}::vtable());")
        out.append("  return scope;")
        out.append("}")
    elif scope:
        out.append(f"Scope {pre}_scope() {{ return {ty}::scope(); }}")
    if elem.get("local_name"):
        key = elem["local_name"] if isinstance(elem["local_name"], str) else elem["name"]
        out.append(f"std::string_view {pre}_local_name(Lang lang, std::optional<Region> region) {{")
        out.append(f"  return localized_str(lang, region, {c_string(key)});")
        out.append("}")
    out.append("")
    if fields:
        out.extend(constant_rows(f"constexpr FieldVtable k{ty}Fields[]", field_records))
        out.append("")
    keywords = elem.get("keywords", [])
    if keywords:
        out.append(f"constexpr std::string_view k{ty}Keywords[] = {{{', '.join(c_string(k) for k in keywords)}}};")
        out.append("")
    out.append(f"const ContentVtable k{ty}{{")
    out.append(f"    .name = {c_string(elem['name'])},")
    out.append(f"    .title = {c_string(elem['title'])},")
    out.append(f"    .docs = {c_text(elem['docs'], 12)},")
    out.append("    .source_path = kFile,")
    out.append(f"    .type_name = {c_string(elem.get('type_name', ty))},")
    out.append(f"    .keywords = {f'k{ty}Keywords' if keywords else '{}'},")
    out.append(f"    .fields = {f'k{ty}Fields' if fields else '{}'},")
    if construct == "custom":
        out.append(f"    .construct = {ty}::construct,")
    else:
        out.append(f"    .construct = {pre}_construct,")
    if elem.get("set", "generated") == "custom":
        out.append(f"    .set = {ty}::set,")
    else:
        out.append(f"    .set = {pre}_set,")
    if elem.get("local_name"):
        out.append(f"    .local_name = {pre}_local_name,")
    if caps:
        out.append(f"    .capability = {pre}_capability,")
    out.append(f"    .drop = elem_entries::drop<{ty}>,")
    out.append(f"    .clone = elem_entries::clone<{ty}>,")
    out.append(f"    .hash = elem_entries::hash<{ty}>,")
    out.append(f"    .debug = elem_entries::debug<{ty}>,")
    if elem.get("eq"):
        out.append(f"    .eq = {ty}::eq,")
    if elem.get("repr"):
        out.append(f"    .repr = {ty}::repr,")
    out.append(f"    .params = Lazy<std::vector<NativeParamInfo>>({pre}_params),")
    if elem.get("scope"):
        out.append(f"    .scope = Lazy<Scope>({pre}_scope),")
    out.append("};")
    return "\n".join(out)


def element_members_text(elem):
    """The element's members that live outside the anonymous namespace."""
    ty = elem["type"]
    fields = elem.get("field", [])
    out = [f"const ContentVtable& {ty}::vtable() {{ return k{ty}; }}", ""]
    for i, field in enumerate(fields):
        if not FIELD_KINDS[field_kind(field)][3]:
            continue
        m = member(field)
        a = key_ident(field["name"])
        t = field["type"]
        f = f"{snake(ty)}_{m}"
        if "fold" in field:
            fold = field["fold"]
            out.append(f"{t} {ty}::get_{a}(StyleChain styles) {{")
            out.append(f"  auto fold = [](auto inner, auto outer) {{ return {fold}(std::move(inner), std::move(outer)); }};")
            out.append(f"  return styles.get_folded<{t}>(k{ty}, {i}, {f}_default_cell(), fold);")
            out.append("}")
            if is_stored(field):
                out.append(f"{t} {ty}::{a}_with(StyleChain styles) const {{")
                out.append(f"  {t} chain = get_{a}(styles);")
                out.append(f"  return {m} ? {fold}({t}(*{m}), std::move(chain)) : chain;")
                out.append("}")
        else:
            # Layout reads these for every element it lays out: the chain's quick test stays
            # inlined however small the rest of the unit is.
            out.append(f"[[gnu::flatten]] {t} {ty}::get_{a}(StyleChain styles) {{")
            out.append(f"  if (const {t}* value = styles.find_value<{t}>(k{ty}, {i})) return *value;")
            out.append(f"  return {f}_default_cell();")
            out.append("}")
            if is_stored(field):
                out.append(f"{t} {ty}::{a}_with(StyleChain styles) const {{ return {m} ? *{m} : get_{a}(styles); }}")
        out.append(f"Style {ty}::set_{a}({t} value) {{ return Property(k{ty}, {i}, Block::make(std::move(value))); }}")
        out.append("")
    for j, internal in enumerate(elem.get("internal", [])):
        if "set" not in internal:
            continue
        a = key_ident(internal["name"])
        t = property_type(internal)
        out.append(f"Style {ty}::set_{a}({t} value) {{ return Property(k{ty}, {len(fields) + j}, Block::make(std::move(value))); }}")
        out.append("")
    stored = [f for f in fields if is_stored(f)] + elem.get("internal", [])
    out.append(f"void {ty}::hash(StableHasher& h) const {{")
    if not stored:
        out.append("  (void)h;")
    for field in stored:
        out.append(f"  stable_hash(h, {member(field)});")
    out.append("}")
    out.append("")
    out.append(f"std::string {ty}::debug() const {{")
    if not stored:
        out.append(f"  return {c_string(ty)};")
    else:
        out.append(f"  std::string out = {c_string(ty + ' { ')};")
        for j, field in enumerate(stored):
            if j > 0:
                out.append('  out += ", ";')
            out.append(f"  out += {c_string(field['name'].replace('-', '_') + ': ')};")
            out.append(f"  out += debug_of({member(field)});")
        out.append('  out += " }";')
        out.append("  return out;")
    out.append("}")
    return "\n".join(out)


def outputs(defs_dir, path):
    rel = os.path.relpath(path, defs_dir).replace(os.sep, "/")
    stem = rel[: -len(".toml")]
    include = f"runel/library/gen/{stem}.gen.h"
    data = load(path)
    return {
        include: format_cpp(header_text(rel, data)),
        f"runel/library/gen/{stem}.gen.cpp": format_cpp(source_text(rel, include, data)),
    }


def catalogue_file(defs_dir, paths):
    """Every element that a definition file declares, in file and declaration order."""
    types = []
    lists = []
    enums = {}  # name -> defining file: one enum may be declared only once in the library
    for path in sorted(paths):
        data = load(path)
        for enum in data.get("enum", []):
            if enum["name"] in enums:
                raise DefError(f"{path}: enum `{enum['name']}` is declared in {enums[enum['name']]} already")
            enums[enum["name"]] = path
        elems = data.get("element", [])
        for elem in elems:
            if elem["type"] in types:
                raise DefError(f"{path}: element type `{elem['type']}` is declared twice")
        if elems:
            lists.append(elements_list_name(os.path.relpath(path, defs_dir).replace(os.sep, "/")))
            types += [elem["type"] for elem in elems]
    out = ["// Generated from the definition files; edit those.", "#include <vector>", "",
           '#include "runel/library/foundations/element.h"', "", "namespace runel {", ""]
    if lists:
        out.append("// Each definition file's elements in declaration order, listed by its generated source.")
        out += [f"void {name}(std::vector<const ContentVtable*>& out);" for name in lists]
        out.append("")
    out.append("std::span<const ContentVtable* const> generated_elements() {")
    if lists:
        out.append("  static const std::vector<const ContentVtable*> kElements = [] {")
        out.append("    std::vector<const ContentVtable*> all;")
        out += [f"    {name}(all);" for name in lists]
        out += ["    return all;", "  }();", "  return kElements;"]
    else:
        out.append("  return {};")
    out += ["}", "", "}  // namespace runel"]
    return "\n".join(out) + "\n"


# The style file of the checkout, found by clang-format from a path beside this script.
STYLE_ANCHOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "generated.cpp")


def format_cpp(text):
    """The text laid out as the hand-written code is, by clang-format and the checkout's style."""
    tool = shutil.which("clang-format")
    if tool is None:
        raise DefError("clang-format is needed to format the generated code (scripts/install-deps.sh installs it)")
    done = subprocess.run([tool, f"--assume-filename={STYLE_ANCHOR}"], input=text, capture_output=True,
                          text=True, check=False)
    if done.returncode != 0:
        raise DefError(f"clang-format failed: {done.stderr.strip()}")
    return done.stdout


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
    parser.add_argument("--catalogue")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    if args.type_hooks:
        covered = set()
        try:
            for path in args.files:
                covered.update(ty["id"] for ty in load(path).get("type", []))
            write_if_changed(args.type_hooks, format_cpp(type_hooks_file(args.types, covered)))
        except (DefError, tomllib.TOMLDecodeError) as e:
            print(f"error: {e}", file=sys.stderr)
            return 1
        return 0
    if args.catalogue:
        try:
            write_if_changed(args.catalogue, format_cpp(catalogue_file(args.defs, args.files)))
        except (DefError, tomllib.TOMLDecodeError) as e:
            print(f"error: {e}", file=sys.stderr)
            return 1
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
