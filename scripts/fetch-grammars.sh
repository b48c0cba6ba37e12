#!/usr/bin/env bash
# Writes the built-in grammar collection's data into compiler/runel-assets/grammars/ from the npm
# package tm-grammars. Run it by hand when the collection changes and commit what it writes; the
# build never runs it, so building needs neither network nor npm.
#
# It takes the files that compiler/runel-highlight/src/collection.def names, and the files those
# embed (transitively), minified; the package's LICENSE and its NOTICE cut down to the kept files;
# and grammars.def, the list the assets embed. Left out, whatever the table or an embedding asks:
#   - GPL-3.0 grammars (ada, gnuplot, nginx, org, racket): the program is not GPL.
#   - grammars without a licence, marked missing or NOASSERTION in the package's index (among
#     them yaml, toml, tcl, glsl, matlab, applescript, erb): nothing allows us to ship them.
# Their rows in the table keep their names and extensions and show lines without colour.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/compiler/runel-assets/grammars
table=$root/compiler/runel-highlight/src/collection.def
version=1.32.22
integrity=sha512-VKWL+UiqlGqbGHonRbrBc0kkqDIHUUiVO/A2rBTBz5LBXKA8Fe2f34O1YiBI7ED37tTUlT3MGmLf9+0F/H4/Ww==

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
npm pack --silent "tm-grammars@$version" >/dev/null
tgz=tm-grammars-$version.tgz
actual="sha512-$(openssl dgst -sha512 -binary "$tgz" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  echo "fetch-grammars: $tgz has integrity $actual, expected $integrity" >&2
  exit 1
fi
tar xzf "$tgz"
# The index is an ES module; node prints what the filter needs.
node --input-type=module -e "
import {grammars} from './package/index.js';
console.log(JSON.stringify(grammars.map(g => ({name: g.name, scope: g.scopeName,
  license: g.license || null, embedded: g.embedded || []}))));
" >index.json

python3 - "$table" "$out" index.json package <<'PY'
import json, os, re, shutil, sys

table, out, index_path, pkg = sys.argv[1:5]
index = {g["name"]: g for g in json.load(open(index_path))}
excluded = {"GPL-3.0", "NOASSERTION", None}
# A few embedded grammars have no index entry: they come with the grammar that embeds them, under
# its licence.
for g in list(index.values()):
    for e in g["embedded"]:
        if e not in index:
            scope = json.load(open(f"{pkg}/grammars/{e}.json", encoding="utf-8"))["scopeName"]
            index[e] = {"name": e, "scope": scope, "license": g["license"], "embedded": []}

rows = re.findall(r'^RUNEL_SYNTAX\("[^"]*", "[^"]*", "([^"]*)", (?:true|false), "([^"]*)"\)$',
                  open(table).read(), re.M)
wanted = []
for scope, file in rows:
    if not file:
        continue
    name = file[:-len(".json")]
    g = index[name]
    if g["license"] in excluded:
        sys.exit(f"fetch-grammars: the table names {file}, whose licence is {g['license']}")
    if g["scope"] != scope:
        sys.exit(f"fetch-grammars: {file} has scope {g['scope']}, the table says {scope}")
    wanted.append(name)

kept, queue = [], list(wanted)
while queue:
    name = queue.pop(0)
    if name in kept or index[name]["license"] in excluded:
        continue
    kept.append(name)
    queue.extend(index[name]["embedded"])
kept.sort()

if os.path.isdir(out):
    shutil.rmtree(out)
os.makedirs(out)
for name in kept:
    data = json.load(open(f"{pkg}/grammars/{name}.json", encoding="utf-8"))
    with open(f"{out}/{name}.json", "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, separators=(",", ":"))
shutil.copy(f"{pkg}/LICENSE", f"{out}/LICENSE")

# NOTICE: one section per grammar, opening with a line of "=" and "Files: NAME.json".
notice = open(f"{pkg}/NOTICE", encoding="utf-8").read()
parts = re.split(r"(?m)^(?==+\nFiles:)", notice)
head, sections = parts[0], parts[1:]
keep = []
for section in sections:
    files = re.match(r"=+\nFiles:\s*(.*)", section).group(1).replace(",", " ").split()
    if any(f.removesuffix(".json") in kept for f in files):
        keep.append(section)
with open(f"{out}/NOTICE", "w", encoding="utf-8") as f:
    f.write(head + "".join(keep))

with open(f"{out}/grammars.def", "w") as f:
    f.write("// Written by scripts/fetch-grammars.sh: RUNEL_GRAMMAR(symbol, file, top-level scope).\n")
    for name in kept:
        sym = re.sub(r"[^a-z0-9]", "_", name)
        f.write(f'RUNEL_GRAMMAR({sym}, "{name}.json", "{index[name]["scope"]}")\n')
print(f"{len(kept)} grammars, {len(keep)} notice sections")
PY
du -cb "$out"/*.json | tail -n 1
