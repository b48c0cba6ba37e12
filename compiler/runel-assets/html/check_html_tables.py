#!/usr/bin/env python3
"""Checks the HTML element and attribute tables against the counts, orders and kinds the typed
element functions rely on.

Usage: check_html_tables.py HTML_ELEMENTS_DEF HTML_ATTRIBUTES_DEF HTML_KEYWORDS_DEF
"""

import re
import sys

ELEMENTS = """a abbr address area article aside audio b base bdi bdo blockquote body br button canvas
caption cite code col colgroup data datalist dd del details dfn dialog div dl dt em embed fieldset
figcaption figure footer form h1 h2 h3 h4 h5 h6 head header hgroup hr html i iframe img input ins kbd
label legend li link main map mark menu meta meter nav noscript object ol optgroup option output p
picture pre progress q rp rt ruby s samp script search section select slot small source span strong
style sub summary sup table tbody td template textarea tfoot th thead time title tr track u ul var
video wbr""".split()

OWN = {
    "a": "download href hreflang ping referrerpolicy rel target type",
    "area": "alt coords download href ping referrerpolicy rel shape target",
    "audio": "autoplay controls crossorigin loop muted preload src",
    "base": "href target",
    "blockquote": "cite",
    "button": "command commandfor disabled form formaction formenctype formmethod formnovalidate "
              "formtarget name popovertarget popovertargetaction type value",
    "canvas": "height width", "col": "span", "colgroup": "span", "data": "value",
    "del": "cite datetime", "details": "name open", "dialog": "open",
    "embed": "height src type width", "fieldset": "disabled form name",
    "form": "accept-charset action autocomplete enctype method name novalidate rel target",
    "iframe": "allow allowfullscreen height loading name referrerpolicy sandbox src srcdoc width",
    "img": "alt crossorigin decoding fetchpriority height ismap loading referrerpolicy sizes src "
           "srcset usemap width",
    "input": "accept alpha alt autocomplete checked colorspace dirname disabled form formaction "
             "formenctype formmethod formnovalidate formtarget height list max maxlength min minlength "
             "multiple name pattern placeholder popovertarget popovertargetaction readonly required "
             "size src step type value width",
    "ins": "cite datetime", "label": "for", "li": "value",
    "link": "as blocking color crossorigin disabled fetchpriority href hreflang imagesizes imagesrcset "
            "integrity media referrerpolicy rel sizes type",
    "map": "name", "meta": "charset content http-equiv media name",
    "meter": "high low max min optimum value", "object": "data form height name type width",
    "ol": "reversed start type", "optgroup": "disabled label",
    "option": "disabled label selected value", "output": "for form name", "progress": "max value",
    "q": "cite",
    "script": "async blocking crossorigin defer fetchpriority integrity nomodule referrerpolicy src type",
    "select": "autocomplete disabled form multiple name required size", "slot": "name",
    "source": "height media sizes src srcset type width", "style": "blocking media",
    "td": "colspan headers rowspan",
    "template": "shadowrootclonable shadowrootcustomelementregistry shadowrootdelegatesfocus "
                "shadowrootmode shadowrootserializable",
    "textarea": "autocomplete cols dirname disabled form maxlength minlength name placeholder readonly "
                "required rows wrap",
    "th": "abbr colspan headers rowspan scope", "time": "datetime",
    "track": "default kind label src srclang",
    "video": "autoplay controls crossorigin height loop muted playsinline poster preload src width",
}

GLOBALS = """accesskey aria-activedescendant aria-atomic aria-autocomplete aria-busy aria-checked
aria-colcount aria-colindex aria-colspan aria-controls aria-current aria-describedby aria-details
aria-disabled aria-errormessage aria-expanded aria-flowto aria-haspopup aria-hidden aria-invalid
aria-keyshortcuts aria-label aria-labelledby aria-level aria-live aria-modal aria-multiline
aria-multiselectable aria-orientation aria-owns aria-placeholder aria-posinset aria-pressed
aria-readonly aria-relevant aria-required aria-roledescription aria-rowcount aria-rowindex
aria-rowspan aria-selected aria-setsize aria-sort aria-valuemax aria-valuemin aria-valuenow
aria-valuetext autocapitalize autocorrect autofocus class contenteditable dir draggable enterkeyhint
hidden id inert inputmode is itemid itemprop itemref itemscope itemtype lang nonce popover role slot
spellcheck style tabindex title translate writingsuggestions""".split()

# The element-specific rows no element lists, by name.
UNLISTED = sorted("closedby dir readonly title title title title".split())


def kw(words):
    return "KW[" + " ".join(words.split()) + "]"


def one(*variants):
    return "ONE[" + "|".join(variants) + "]"


def lst(item, sep, shorthand):
    return f"LIST[{sep!r} {shorthand} {item}]"


TARGETS = "_blank _self _parent _top"
REL = ("alternate canonical author bookmark dns-prefetch expect external help icon manifest "
       "modulepreload license next nofollow noopener noreferrer opener pingback preconnect prefetch "
       "preload prev privacy-policy search stylesheet tag terms-of-service")
AUTOFILL = ("shipping billing name honorific-prefix given-name additional-name family-name "
            "honorific-suffix nickname username new-password current-password one-time-code "
            "organization-title organization street-address address-line1 address-line2 address-line3 "
            "address-level4 address-level3 address-level2 address-level1 country country-name "
            "postal-code cc-name cc-given-name cc-additional-name cc-family-name cc-number cc-exp "
            "cc-exp-month cc-exp-year cc-csc cc-type transaction-currency transaction-amount language "
            "bday bday-day bday-month bday-year sex url photo home work mobile fax pager tel "
            "tel-country-code tel-national tel-area-code tel-local tel-local-prefix tel-local-suffix "
            "tel-extension email impp")
ROLES = ("alert alertdialog application article banner button cell checkbox columnheader combobox "
         "command complementary composite contentinfo definition dialog directory document feed figure "
         "form grid gridcell group heading img input landmark link list listbox listitem log main "
         "marquee math menu menubar menuitem menuitemcheckbox menuitemradio navigation note option "
         "presentation progressbar radio radiogroup range region roletype row rowgroup rowheader "
         "scrollbar search searchbox section sectionhead select separator slider spinbutton status "
         "structure switch tab table tablist tabpanel term textbox timer toolbar tooltip tree treegrid "
         "treeitem widget window")
ENCTYPES = "application/x-www-form-urlencoded multipart/form-data text/plain"


def by_words(kind, names):
    return {n: kind for n in names.split()}


GLOBAL_KINDS = {
    **by_words("Flag", "autofocus inert itemscope"),
    **by_words("TrueFalseBool", "aria-atomic aria-busy aria-disabled aria-modal aria-multiline "
               "aria-multiselectable aria-readonly aria-required draggable spellcheck writingsuggestions"),
    "translate": "YesNoBool", "autocorrect": "OnOffBool",
    **by_words("Text", "aria-activedescendant aria-details aria-errormessage aria-keyshortcuts aria-label "
               "aria-placeholder aria-roledescription aria-valuetext id is itemid nonce slot style title"),
    **by_words("Integer", "aria-colcount aria-colindex aria-colspan aria-level aria-posinset "
               "aria-rowcount aria-rowindex aria-rowspan aria-setsize tabindex"),
    **by_words("Number", "aria-valuemax aria-valuemin aria-valuenow"),
    "enterkeyhint": kw("enter done go next previous search send"),
    "aria-live": kw("assertive off polite"),
    "aria-orientation": kw("horizontal undefined vertical"),
    "dir": one("HorizontalDir", "AutoKeyword"),
    "lang": one("Text", "NoneEmpty"),
    "popover": one("AutoKeyword", kw("manual")),
    "hidden": one("Flag", kw("until-found")),
    "contenteditable": one("TrueFalseBool", kw("plaintext-only")),
    "autocapitalize": one("OnOffBool", "NoneKeyword", kw("sentences words characters")),
    "inputmode": one("NoneKeyword", kw("text tel email url numeric decimal search")),
    "role": one("NoneKeyword", kw(ROLES)),
    "aria-autocomplete": one("NoneKeyword", kw("inline list both")),
    "aria-sort": one("NoneKeyword", kw("ascending descending other")),
    **by_words(one("TrueFalseBool", "NoneUndefined"), "aria-expanded aria-hidden aria-selected"),
    **by_words(one("TrueFalseBool", kw("mixed")), "aria-checked aria-pressed"),
    "aria-current": one("TrueFalseBool", kw("page step location date time")),
    "aria-haspopup": one("TrueFalseBool", kw("menu listbox tree grid dialog")),
    "aria-invalid": one("TrueFalseBool", kw("grammar spelling")),
    "accesskey": lst("SingleChar", " ", True),
    **by_words(lst("Text", " ", True), "aria-controls aria-describedby aria-flowto aria-labelledby "
               "aria-owns class itemprop itemref itemtype"),
    "aria-relevant": lst(kw("additions"), " ", True),  # the one multi-word keyword is fixed below
}
GLOBAL_KINDS["aria-relevant"] = "LIST[' ' True KW[additions|additions text|all|removals|text]]"

NAVIGABLE = one(kw(TARGETS), "Text")
TEXTS = one("Text", "Number", "Datetime")
# Element-specific kinds: by name, or by (name, element) where rows of one name differ.
KINDS = {
    **by_words("Flag", "allowfullscreen alpha async autoplay checked controls default defer disabled "
               "formnovalidate ismap loop multiple muted nomodule novalidate open playsinline readonly "
               "required reversed selected shadowrootclonable shadowrootcustomelementregistry "
               "shadowrootdelegatesfocus shadowrootserializable"),
    ("autocomplete", "form"): "OnOffBool",
    **by_words("Text", "abbr action allow alt cite commandfor content data dirname download form "
               "formaction href hreflang integrity label list media pattern placeholder popovertarget "
               "poster src srcdoc srclang usemap"),
    ("for", "label"): "Text",
    **{("name", e): "Text" for e in "button fieldset input output select textarea details form map meta slot".split()},
    **{("type", e): "Text" for e in "a link embed object source".split()},
    **{("value", e): "Text" for e in "button option data".split()},
    "start": "Integer", ("value", "li"): "Integer",
    **by_words("Unsigned", "height width maxlength minlength rowspan"),
    **by_words("PositiveInteger", "cols colspan rows size span"),
    **by_words("Number", "high low optimum"),
    ("max", "meter"): "Number", ("max", "progress"): "Number", ("min", "meter"): "Number",
    ("value", "meter"): "Number", ("value", "progress"): "Number",
    ("datetime", "del"): "Datetime", ("datetime", "ins"): "Datetime",
    "color": "Color",
    **by_words(kw("utf-8"), "accept-charset charset"),
    "as": kw("audio audioworklet document embed font frame iframe image json manifest object "
             "paintworklet report script serviceworker sharedworker style track video webidentity "
             "worker xslt"),
    "colorspace": kw("limited-srgb display-p3"),
    "crossorigin": kw("anonymous use-credentials"),
    **by_words(kw(ENCTYPES), "enctype formenctype"),
    **by_words(kw("GET POST dialog"), "formmethod method"),
    "http-equiv": kw("content-type default-style refresh x-ua-compatible content-security-policy"),
    "kind": kw("subtitles captions descriptions chapters metadata"),
    "loading": kw("lazy eager"),
    "popovertargetaction": kw("toggle show hide"),
    "scope": kw("row col rowgroup colgroup"),
    "shadowrootmode": kw("open closed"),
    "shape": kw("circle default poly rect"),
    ("type", "button"): kw("submit reset button"),
    ("type", "input"): kw("hidden text search tel url email password date month week time "
                          "datetime-local number range color checkbox radio file submit image reset button"),
    ("type", "ol"): kw("1 a A i I"),
    "wrap": kw("soft hard"),
    "decoding": one("AutoKeyword", kw("sync async")),
    "fetchpriority": one("AutoKeyword", kw("high low")),
    "preload": one("NoneKeyword", "AutoKeyword", kw("metadata")),
    "step": one("PositiveNumber", kw("any")),
    ("datetime", "time"): one("Duration", "Datetime"),
    ("max", "input"): TEXTS, ("min", "input"): TEXTS,
    ("value", "input"): one("Text", "Number", "Datetime", "Color", lst("Text", ",", False)),
    "formtarget": NAVIGABLE, "target": NAVIGABLE,
    ("name", "iframe"): NAVIGABLE, ("name", "object"): NAVIGABLE,
    "referrerpolicy": one(kw("no-referrer no-referrer-when-downgrade same-origin origin strict-origin "
                             "origin-when-cross-origin strict-origin-when-cross-origin unsafe-url"),
                          "NoneEmpty"),
    ("type", "script"): one(kw("module"), "Text"),
    "command": one(kw("toggle-popover show-popover hide-popover close request-close show-modal"), "Text"),
    **by_words(lst("Text", " ", True), "headers ping"),
    ("for", "output"): lst("Text", " ", True),
    "blocking": lst(kw("blocking"), " ", True),
    "rel": lst(kw(REL), " ", True),
    "sandbox": lst(kw("allow-downloads allow-forms allow-modals allow-orientation-lock "
                      "allow-pointer-lock allow-popups allow-popups-to-escape-sandbox allow-presentation "
                      "allow-same-origin allow-scripts allow-top-navigation "
                      "allow-top-navigation-by-user-activation allow-top-navigation-to-custom-protocols"),
                   " ", True),
    **{("autocomplete", e): lst(kw(AUTOFILL), " ", True) for e in "input select textarea".split()},
    ("sizes", "link"): lst("IconSize", " ", False),
    "accept": lst("Text", ",", True),
    "coords": lst("Number", ",", False),
    **by_words(lst("ImageCandidate", ",", False), "srcset imagesrcset"),
    ("sizes", "img"): lst("SourceSize", ",", False), ("sizes", "source"): lst("SourceSize", ",", False),
    "imagesizes": lst("SourceSize", ",", False),
}
UNLISTED_KINDS = {"closedby": one("NoneKeyword", kw("any closerequest")), "dir": "HorizontalDir",
                  "readonly": "Flag", "title": "Text"}
# Kinds that stand only inside a union, and kinds that stand only as list items.
UNION_ONLY = {"NoneKeyword", "NoneEmpty", "NoneUndefined", "AutoKeyword", "HorizontalDir",
              "PositiveNumber", "Duration"}
ITEM_ONLY = {"SingleChar", "IconSize", "ImageCandidate", "SourceSize"}
DESCRIBED = {"role", "aria-autocomplete", "aria-checked", "aria-pressed", "aria-current", "aria-haspopup",
             "aria-invalid", "aria-live", "aria-orientation", "aria-relevant", "aria-sort"}
QUOTED = {
    "accesskey": "Keyboard shortcut to activate or focus element. Expects a single-codepoint string or an array thereof.",
    "coords": "Coordinates for the shape to be created in an image map. Expects an array of floating point numbers.",
    ("sizes", "link"): 'Sizes of the icons (for rel="icon"). Expects an array of sizes. Each size is specified as an array of two integers (width and height).',
    ("sizes", "img"): "Image sizes for different page layouts. Expects an array of dictionaries with the keys `condition` (string) and `size` (length).",
    "imagesizes": 'Image sizes for different page layouts (for rel="preload"). Expects an array of dictionaries with the keys `condition` (string) and `size` (length).',
    "srcset": "Images to use in different situations, e.g., high-resolution displays, small monitors, etc. Expects an array of dictionaries with the keys `src` (string) and `width` (integer) or `density` (float).",
    "imagesrcset": 'Images to use in different situations, e.g., high-resolution displays, small monitors, etc. (for rel="preload"). Expects an array of dictionaries with the keys `src` (string) and `width` (integer) or `density` (float).',
}
ELEMENT_DOCS = {"a": "Hyperlink.", "div": "Generic flow container, or container for name-value groups in dl elements.",
                **{f"h{i}": "Heading." for i in range(1, 7)}, "img": "Image.", "picture": "Image.",
                "script": "Embedded script.", "style": "Embedded styling information.",
                "textarea": "Multiline text controls.", "title": "Document title."}

STRING = r'"((?:[^"\\]|\\.)*)"'


def fail(message):
    print(f"check_html_tables.py: {message}", file=sys.stderr)
    sys.exit(1)


def unquote(s):
    return s.replace('\\"', '"').replace("\\\\", "\\")


def split_args(text):
    """Splits a macro's arguments at the top-level commas."""
    args, depth, cur, quoted = [], 0, "", None
    i = 0
    while i < len(text):
        c = text[i]
        if quoted:
            cur += c
            if c == "\\":
                cur += text[i + 1]
                i += 1
            elif c == quoted:
                quoted = None
        elif c in "\"'":
            quoted = c
            cur += c
        elif c == "(":
            depth += 1
            cur += c
        elif c == ")":
            depth -= 1
            cur += c
        elif c == "," and depth == 0:
            args.append(cur.strip())
            cur = ""
        else:
            cur += c
        i += 1
    if cur.strip():
        args.append(cur.strip())
    return args


def rows(path, macro):
    text = open(path, encoding="utf-8").read()
    text = "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("//"))
    out = []
    for m in re.finditer(rf"^{macro}\(", text, re.M):
        depth, i = 1, m.end()
        start = i
        quoted = False
        while depth:
            c = text[i]
            if c == '"' and text[i - 1] != "\\":
                quoted = not quoted
            elif not quoted:
                depth += (c == "(") - (c == ")")
            i += 1
        out.append(split_args(text[start:i - 1]))
    return out


def main():
    elements_def, attributes_def, keywords_def = sys.argv[1:4]
    keywords = [(unquote(k[1:-1]), unquote(d[1:-1])) for k, d in rows(keywords_def, "RUNEL_HTML_KEYWORD")]
    if len(keywords) != 347:
        fail(f"{len(keywords)} keyword rows, not 347")

    named = {i: k for i, k in rows(attributes_def, "RUNEL_HTML_KIND")}
    unions = {r[0]: r[1:] for r in rows(attributes_def, "RUNEL_HTML_UNION")}

    def resolve(kind):
        kind = kind.strip()
        if m := re.fullmatch(r"K\((\w+)\)", kind):
            return m.group(1)
        if m := re.fullmatch(r"KW\((\d+), (\d+)\)", kind):
            start, end = int(m.group(1)), int(m.group(2))
            if not 0 <= start < end <= 347:
                fail(f"keyword range {start}..{end} out of the table")
            words = [k for k, _ in keywords[start:end]]
            sep = "|" if any(" " in w for w in words) else " "
            return "KW[" + sep.join(words) + "]"
        if m := re.fullmatch(r"ONE_OF\((\w+)\)", kind):
            return "ONE[" + "|".join(resolve(v) for v in unions[m.group(1)]) + "]"
        if m := re.fullmatch(r"LIST\((\w+), '(.)', (true|false)\)", kind):
            return lst(resolve(named[m.group(1)]), m.group(2), m.group(3) == "true")
        fail(f"unknown kind {kind}")

    globals_ = rows(attributes_def, "RUNEL_HTML_GLOBAL_ATTR")
    others = rows(attributes_def, "RUNEL_HTML_ATTR")
    attrs = [(r[0], unquote(r[1][1:-1]), resolve(r[2]), unquote(r[3][1:-1])) for r in globals_ + others]
    if (len(globals_), len(others)) != (76, 148):
        fail(f"{len(globals_)} global and {len(others)} other attribute rows, not 76 and 148")
    if [a[1] for a in attrs[:76]] != GLOBALS:
        fail("the global rows are not the global attributes in name order")
    names = [a[1].encode() for a in attrs[76:]]
    if names != sorted(names):
        fail("the element-specific rows are not sorted by name")
    by_id = {a[0]: a for a in attrs}
    if len(by_id) != 224:
        fail("attribute row ids repeat")

    elements = rows(elements_def, "RUNEL_HTML_ELEMENT")
    if [e[0] for e in elements] != ELEMENTS:
        fail("the elements are not the 112 elements in module order")
    listed = set()
    for e in elements:
        tag, docs, own = e[0], unquote(e[1][1:-1]), e[2:]
        if tag in ELEMENT_DOCS and docs != ELEMENT_DOCS[tag]:
            fail(f"{tag}: description {docs!r}")
        if not docs:
            fail(f"{tag}: no description")
        for i in own:
            if i not in by_id or list(by_id).index(i) < 76:
                fail(f"{tag}: {i} is not an element-specific row")
        own_names = [by_id[i][1] for i in own]
        if own_names != OWN.get(tag, "").split():
            fail(f"{tag}: own attributes {own_names}")
        for i in own:
            _, name, kind, adocs = by_id[i]
            listed.add(i)
            expected = KINDS.get((name, tag), KINDS.get(name))
            if kind != expected:
                fail(f"{tag}: {name} has kind {kind}, not {expected}")
            quoted = QUOTED.get((name, tag), QUOTED.get(name))
            if quoted and adocs != quoted:
                fail(f"{tag}: {name} description {adocs!r}")
    if sum(1 for e in elements if len(e) > 2) != 45 or len(OWN["input"].split()) != 34:
        fail("not 45 elements with attributes of their own")
    unlisted = [a for a in attrs[76:] if a[0] not in listed]
    if sorted(a[1] for a in unlisted) != UNLISTED:
        fail(f"rows no element lists: {[a[1] for a in unlisted]}")
    for _, name, kind, _ in unlisted:
        if kind != UNLISTED_KINDS[name]:
            fail(f"unlisted {name} has kind {kind}")

    for _, name, kind, docs in attrs[:76]:
        if kind != GLOBAL_KINDS[name]:
            fail(f"global {name} has kind {kind}, not {GLOBAL_KINDS[name]}")
        if name in QUOTED and docs != QUOTED[name]:
            fail(f"{name} description {docs!r}")
    for _, name, kind, docs in attrs:
        if not docs:
            fail(f"{name}: no description")
        top = re.match(r"\w+", kind).group(0)
        if top in UNION_ONLY | ITEM_ONLY and (name, kind) != ("dir", "HorizontalDir"):
            fail(f"{name}: kind {kind} stands alone")

    # Which keyword rows carry descriptions: exactly those of the accessibility attributes.
    described = set()
    for r in globals_:
        if unquote(r[1][1:-1]) in DESCRIBED:
            for m in re.finditer(r"KW\((\d+), (\d+)\)", r[2] + " " + " ".join(
                    " ".join(unions.get(u, [])) + named.get(u, "") for u in re.findall(r"\((\w+)", r[2]))):
                described.update(range(int(m.group(1)), int(m.group(2))))
    for n, (word, description) in enumerate(keywords):
        if (n in described) != bool(description):
            fail(f"keyword {n} ({word}): description {description!r}")
    mixed = next(d for k, d in keywords if k == "mixed")
    alert = next(d for k, d in keywords if k == "alert")
    if mixed != "An intermediate value between true and false." or alert != (
            "A type of live region with important, and usually time-sensitive, information. "
            "See related alertdialog and status."):
        fail("the quoted keyword descriptions differ")


if __name__ == "__main__":
    main()
