// The data loaders as documents call them: `read`, `json`, `toml` and `csv` over the files of an
// in-memory project or over bytes, the encoders, and where each failure is reported.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/trace_target.h"

namespace runel {
namespace loading_test {

using test_support::test_library;

// A project whose main file binds `v`; its value's representation, or its errors as
// "message @ place | hint", where the place is the main file's text or "path:start-end" inside
// a data file.
class Project {
 public:
  // The expression is pasted verbatim after `#let v = `, so it has to be a single expression; rows
  // that need a binding of their own wrap it in braces, as in `{ let d = ...; ... }`. The main
  // path also matters to the rows: a relative path such as "bad.txt" is looked up beside it.
  Project(std::string_view main_path, std::string_view expr)
      : m_world(test_library(), main_path, "#let v = " + std::string(expr)) {}

  // Stores raw bytes without checking them, which lets a row supply invalid UTF-8. Files must be
  // added before `outcome()` runs, because the loaders look them up during evaluation.
  Project& file(std::string_view path, std::string_view data) {
    m_world.add_bytes(path, Bytes::from_string(data));
    return *this;
  }

  // Evaluates the main file from a fresh root route and turns either result into one string, so a
  // row can expect a value or a failure in the same way. Nothing reads `sink` afterwards, so what
  // is reported there does not show in the outcome.
  std::string outcome() {
    Source main = m_world.source(m_world.main()).release_value();
    Route route = Route::root();
    TraceTarget no_target;
    Sink sink;
    SourceResult<Module> module = eval(m_world, test_library(), no_target, sink, route, main);
    if (module.is_err()) return errors(module.error());
    const Binding* v = module.value().scope().get("v");
    // A main file that evaluates without defining `v` gives a visible marker instead of a null
    // dereference.
    return v ? v->value().repr().str() : "<unbound>";
  }

 private:
  // Diagnostics are separated by line breaks, with hints following the place they belong to. The
  // exact comparison in `check` therefore also catches an additional diagnostic, a lost hint or a
  // changed order.
  std::string errors(const Diagnostics& diagnostics) const {
    std::string out;
    for (const CompilerDiagnostic& diag : diagnostics) {
      if (!out.empty()) out += "\n";
      out += diag.message.str() + " @ " + place(diag.span);
      for (const Hint& hint : diag.hints) out += " | " + hint.text.str();
    }
    return out;
  }

  // Distinguishes errors inside a data file, which carry plain offsets, from errors at an
  // expression, which name a syntax node. The first kind is printed as numbers, such as
  // `/bad.toml:6-7`; the second has to be looked up in its source to get the text, such as `1` for
  // a wrong delimiter.
  std::string place(DiagSpan span) const {
    DiagSpanTarget target = span.get();
    if (target.kind == DiagSpanTarget::Kind::Range) {
      return std::string(FileId::from_raw(target.file)->path.get_with_slash()) + ":" + std::to_string(target.start) +
             "-" + std::to_string(target.end);
    }
    if (target.kind != DiagSpanTarget::Kind::Node) return "<detached>";
    // A node span holds a file id and a node number, not offsets. The source is fetched from the
    // world again so that `range` can translate the number, narrowed by `sub_range`, into
    // positions in the text.
    Source source = m_world.source(FileId::from_raw(target.file)).release_value();
    std::optional<IndexRange> range = source.range(target.number, target.sub_range);
    if (!range) return "<no range>";
    // The range excludes its end, and `substr` takes a length, hence the subtraction.
    return "`" + std::string(source.text().substr(range->first, range->second - range->first)) + "`";
  }

  // Holds the main file and the data files. `place` reads sources back from it after evaluation,
  // so it has to live until the errors have been rendered.
  MemoryWorld m_world;
};

// `expected` is compared with the whole outcome: a value's representation, or the complete error
// text with its place and hints.
struct Case {
  const char* expr;
  const char* expected;
};

// Every row in a fresh project (under its own main path: file ids live for the process) with
// the given data files.
void check(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string_view>> files,
           std::initializer_list<Case> cases) {
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    // The counter gives rows the paths `/read-0.rnl`, `/read-1.rnl` and so on. It restarts in each
    // call of `check`, so two calls sharing a name would reuse paths; a new call needs a name of
    // its own.
    Project project("/" + std::string(name) + "-" + std::to_string(row++) + ".rnl", c.expr);
    for (const auto& [path, data] : files) project.file(path, data);
    // A mismatch does not stop the loop, so one run reports the failing rows together, each with
    // its expression from the trace.
    EXPECT_EQ(project.outcome(), c.expected);
  }
}

// Text is returned unaltered: the byte order mark stays and line ends are not normalised, so the
// length of "bom.txt" is 3 + 2 + 2 = 7 bytes. Invalid UTF-8 is located by line and column in the
// message, but the error points at the path argument. An address is treated as a project path, its
// double slash collapsing to one, and gains a hint about network access.
TEST(Read, TextAndBytes) {
  // A hex escape in a C++ literal continues as long as hex digits follow. Here `h` and `z` end it;
  // a letter from `a` to `f` directly after `\xFF` would be taken into the escape.
  check(
      "read",
      {{"/empty.txt", ""}, {"/bom.txt", "\xEF\xBB\xBFhi\r\n"}, {"/bad.txt", "ok\nab\xFFz"}, {"/dir/x.txt", "x"}},
      {
          {R"(read("empty.txt"))", R"("")"},
          {R"(read("empty.txt", encoding: none))", "bytes(0)"},
          {R"(read("bom.txt").codepoints().first())", R"("\u{feff}")"},
          {R"(read("bom.txt").len())", "7"},
          {R"(read(path("dir/x.txt")))", R"("x")"},
          {R"(read("bad.txt", encoding: none).len())", "7"},
          {R"(read("bad.txt"))",
           "failed to convert to string (file is not valid UTF-8 in bad.txt:2:3) @ `\"bad.txt\"`"},
          {R"(read("empty.txt", encoding: "utf-8"))", "expected \"utf8\" or none @ `\"utf-8\"`"},
          {R"(read("https://example.com/a.txt"))",
           "file not found (searched at /https:/example.com/a.txt) @ `\"https://example.com/a.txt\"` | network access "
           "is not supported"},
          {R"(read("missing.txt"))", "file not found (searched at /missing.txt) @ `\"missing.txt\"`"},
          {R"(read(bytes("x")))", "expected path or string, found bytes @ `bytes(\"x\")`"},
      });
}

// A repeated key keeps its first position and takes its last value, so z, a, z gives `(z: 3, a:
// 2)`. An integer one past the 64-bit maximum becomes a float. A date-time map whose text has a
// fraction stays a dictionary, which is why that row compares pairs. Of the 300 open brackets the
// 257th is the first beyond the nesting limit, hence column 257.
TEST(Json, Reading) {
  check(
      "json",
      {{"/bom.json", "\xEF\xBB\xBF{}"}, {"/bad.json", "{\n  \"\xC3\xA9\": x}"}, {"/ok.json", "[1, {\"a\": null}]"}},
      {
          {R"(json(bytes("{\"z\":1,\"a\":2,\"z\":3}")))", "(z: 3, a: 2)"},
          {R"(json("ok.json"))", "(1, (a: none))"},
          {R"(type(json(bytes("9223372036854775807"))))", "int"},
          {R"(json(bytes("9223372036854775808")))", "9.223372036854776e18"},
          {R"(json(bytes("\"s\"")))", R"("s")"},
          {R"(json("bom.json"))",
           "failed to parse JSON (unexpected Byte Order Mark) @ /bom.json:0-0 | JSON requires UTF-8 without a BOM"},
          {R"(json(bytes((0xEF, 0xBB))))",
           "failed to parse JSON (syntax error while parsing value - invalid BOM; must be 0xEF 0xBB 0xBF if given; "
           "last read: '\uFFFD' at line 1 column 2) @ `bytes((0xEF, 0xBB))`"},
          // Inside the file at the reported line and column; from bytes at the call.
          {R"(json("bad.json"))",
           "failed to parse JSON (syntax error while parsing value - invalid literal; last read: '\"\xC3\xA9\": x' at "
           "line 2 column 8) @ /bad.json:10-10"},
          {R"(json(bytes("[1,\n2,]")))",
           "failed to parse JSON (syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal "
           "at line 2 column 3) @ `bytes(\"[1,\\n2,]\")`"},
          // The one-key map of a TOML date-time is a date when its text is one of the plain forms.
          {R"(json(bytes("{\"$__toml_private_datetime\": \"2024-01-31\"}")))",
           "datetime(year: 2024, month: 1, day: 31)"},
          {R"(json(bytes("{\"$__toml_private_datetime\": \"2024-01-31T10:00:00.5Z\"}")).pairs() == (("$__toml_private_datetime", "2024-01-31T10:00:00.5Z"),))",
           "true"},
          {R"(json(bytes("[" * 300 + "]" * 300)))",
           "failed to parse JSON (exceeded the nesting limit of 256 at line 1 column 257) @ `bytes(\"[\" * "
           "300 + \"]\" * 300)`"},
      });
}

// Output is indented by two spaces unless `pretty` is false. NaN has no JSON form and becomes
// `null`, while 2.0 keeps its fraction so that it reads back as a float. Bytes, dates and lengths
// are written as their representation in a string, so they do not read back as the same type.
// Content becomes an object that starts with its `func` name.
TEST(Json, Encoding) {
  check("json-encode", {},
        {
            {R"(json.encode((a: 1, b: (2.5, "x"))))", R"("{\n  \"a\": 1,\n  \"b\": [\n    2.5,\n    \"x\"\n  ]\n}")"},
            {R"(json.encode((a: 1, b: (), c: (:)), pretty: false))", R"("{\"a\":1,\"b\":[],\"c\":{}}")"},
            {R"(json.encode(float.nan))", R"("null")"},
            {R"(json.encode(none))", R"("null")"},
            {R"(json.encode(2.0))", R"("2.0")"},
            {R"(json.encode(bytes((1, 2, 3))))", R"("\"bytes(3)\"")"},
            {R"(json.encode(datetime(year: 2024, month: 1, day: 31)))",
             R"("\"datetime(year: 2024, month: 1, day: 31)\"")"},
            {R"(json.encode((auto, 1pt, sym.arrow.r), pretty: false))", R"("[\"auto\",\"1pt\",\"→\"]")"},
            {R"(json.encode(heading[A], pretty: false))",
             R"("{\"func\":\"heading\",\"body\":{\"func\":\"text\",\"text\":\"A\"}}")"},
            {R"(json(bytes(json.encode((a: (1, "é\n"), b: -0.0)))) == (a: (1, "é\n"), b: -0.0))", "true"},
        });
}

// Plain dates, times and date-times ending in `Z` become `datetime` values, with a space accepted
// in place of `T`. A numeric offset or a fraction of a second keeps the value as a one-key
// dictionary holding the original text, and that includes `+00:00`, although it denotes the same
// instant as `Z`. In "/bad.toml" the first line takes bytes 0 to 5, so the repeated key is 6-7.
TEST(Toml, Reading) {
  check(
      "toml", {{"/bad.toml", "a = 1\na = 2\n"}},
      {
          {R"(toml(bytes("")))", "(:)"},
          {R"(toml(bytes("b = [1, 'x']\n[t]\nc = true\n")))", R"((b: (1, "x"), t: (c: true)))"},
          {R"(toml(bytes("a = 1979-05-27T07:32:00Z")).a == datetime(year: 1979, month: 5, day: 27, hour: 7, minute: 32, second: 0))",
           "true"},
          {R"(toml(bytes("a = 1979-05-27 07:32:00Z")).a == datetime(year: 1979, month: 5, day: 27, hour: 7, minute: 32, second: 0))",
           "true"},
          {R"(toml(bytes("a = 1979-05-27")).a)", "datetime(year: 1979, month: 5, day: 27)"},
          {R"(toml(bytes("a = 07:32:00")).a)", "datetime(hour: 7, minute: 32, second: 0)"},
          {R"(toml(bytes("a = 1979-05-27T07:32:00+01:00")).a.pairs() == (("$__toml_private_datetime", "1979-05-27T07:32:00+01:00"),))",
           "true"},
          {R"(toml(bytes("a = 1979-05-27T07:32:00+00:00")).a.values())", R"(("1979-05-27T07:32:00+00:00",))"},
          {R"(toml(bytes("a = 07:32:00.5")).a.values())", R"(("07:32:00.5",))"},
          {R"(toml("bad.toml"))", "failed to parse TOML (duplicate key `a`) @ /bad.toml:6-7"},
          {R"(toml(bytes((0x61, 0x3D, 0xFF))))",
           "failed to convert to string (file is not valid UTF-8 at 1:3) @ `bytes((0x61, 0x3D, 0xFF))`"},
      });
}

// A `none` entry of a dictionary is left out, as `b` is, but `none` inside an array is an error.
// The top level must be a dictionary, since a TOML document is a table. Plain entries have to come
// before the `[t]` and `[[l]]` headers, because a key after a header belongs to that table. A date
// is written as a string, so it reads back as text and not as a `datetime`.
TEST(Toml, Encoding) {
  check("toml-encode", {},
        {
            {R"(toml.encode((a: 1, b: none, t: (c: "x"), l: ((n: 1), (n: 2))), pretty: false))",
             R"("a = 1\n\n[t]\nc = \"x\"\n\n[[l]]\nn = 1\n\n[[l]]\nn = 2\n")"},
            {R"(toml.encode((a: (1, 2))))", R"("a = [\n    1,\n    2,\n]\n")"},
            {R"(toml.encode((a: (1, none))))",
             "failed to encode value as TOML (unsupported none value) @ `(a: (1, none))`"},
            {R"(toml.encode((1, 2)))", "expected dictionary, found array @ `(1, 2)`"},
            {R"(toml.encode("a"))", "expected dictionary, found string @ `\"a\"`"},
            {R"(toml.encode((d: datetime(year: 2024, month: 1, day: 31)), pretty: false))",
             R"("d = \"datetime(year: 2024, month: 1, day: 31)\"\n")"},
            {R"({ let d = (a: 1, "b c": (x: 1.5, y: ("s", "t")), l: ((k: true),)); toml(bytes(toml.encode(d))) == d })",
             "true"},
        });
}

// With `row-type: dictionary` the first record supplies the keys, so a header alone gives no rows,
// and with the header `a,a` the later field wins. Spaces around a field are kept. The delimiter
// must be one character and also ASCII: ",," fails the first condition and "é" the second.
TEST(Csv, Rows) {
  check("csv", {{"/a.csv", "x,y\n1,2\n3,4,5\n"}},
        {
            {R"(csv(bytes("")))", "()"},
            {R"(csv(bytes(""), row-type: dictionary))", "()"},
            {R"(csv(bytes("a,b\n"), row-type: dictionary))", "()"},
            {R"(csv(bytes("a,b\n1,2")))", R"((("a", "b"), ("1", "2")))"},
            {R"(csv(bytes("a,b\n1,2"), row-type: dictionary))", R"(((a: "1", b: "2"),))"},
            {R"(csv(bytes("a,a\n1,2"), row-type: dictionary))", R"(((a: "2"),))"},
            {R"(csv(bytes("a; b \n1;2"), delimiter: ";"))", R"((("a", " b "), ("1", "2")))"},
            {R"(csv("a.csv", row-type: dictionary))",
             "failed to parse CSV (found 3 instead of 2 fields in line 3) @ /a.csv:8-8"},
            {R"(csv(bytes("a,b\n1,2,3")))",
             "failed to parse CSV (found 3 instead of 2 fields in line 2 at 2:1) @ `bytes(\"a,b\\n1,2,3\")`"},
            // Lines count records: the quoted field over two lines is one.
            {R"(csv(bytes("\"a\nb\",c\nd")))",
             "failed to parse CSV (found 1 instead of 2 fields in line 2 at 3:1) @ `bytes(\"\\\"a\\nb\\\",c\\nd\")`"},
            {R"(csv(bytes("a\n\"b")))",
             "failed to parse CSV (unterminated quoted field in line 2 at 2:1) @ `bytes(\"a\\n\\\"b\")`"},
            {R"(csv(bytes("a"), delimiter: "é"))", "delimiter must be an ASCII character @ `\"é\"`"},
            {R"(csv(bytes("a"), delimiter: ",,"))", "expected exactly one character @ `\",,\"`"},
            {R"(csv(bytes("a"), delimiter: 1))", "expected string, found integer @ `1`"},
            {R"(csv(bytes("a"), row-type: str))", "expected `array` or `dictionary` @ `str`"},
            {R"(csv(bytes("a"), 1))", "unexpected argument @ `1`"},
        });
}

// An unsigned integer beyond the signed 64-bit range becomes a float, as 18446744073709551615 does
// here. Tagged values and keys that are not strings are refused, and bytes after the first
// complete value are ignored, so `(0x01, 0x02)` reads as 1. Unlike JSON errors, one in a file
// names it in the message and points at the path argument.
TEST(Cbor, ReadingAndEncoding) {
  // Floats are encoded in the shortest form that keeps them exact: 1.5 fits a half in three bytes,
  // 100000.0 is too large for that and takes five, and 1.1 needs a double in nine. Bytes have a
  // native form in CBOR, so they survive the round trip that JSON turns into text.
  check(
      "cbor", {{"/data.cbor", "\xA1\x01\x02"}},
      {
          {R"(cbor(bytes((0x00,))))", "0"},
          {R"(cbor(bytes((0x1B, 255, 255, 255, 255, 255, 255, 255, 255))))", "1.8446744073709552e19"},
          {R"(cbor(bytes((0xC1, 0x00))))",
           "failed to parse CBOR (invalid type: enum, expected a Runel value) @ `bytes((0xC1, 0x00))`"},
          {R"(cbor(bytes(())))", "failed to parse CBOR (IO error: unexpected end of data) @ `bytes(())`"},
          {R"(cbor("data.cbor"))",
           "failed to parse CBOR (invalid type: integer, expected str in data.cbor) @ `\"data.cbor\"`"},
          {R"(cbor(bytes((0xA2, 0x61, 0x62, 0x01, 0x61, 0x61, 0x02))))", "(b: 1, a: 2)"},
          {R"(cbor(bytes((0x01, 0x02))))", "1"},
          {R"(array(cbor.encode((:))))", "(160,)"},
          {R"(array(cbor.encode((a: 1))))", "(161, 97, 97, 1)"},
          {R"(array(cbor.encode(bytes((7, 8)))))", "(66, 7, 8)"},
          {R"(array(cbor.encode(1.5)))", "(249, 62, 0)"},
          {R"(cbor.encode(100000.0).len())", "5"},
          {R"(cbor.encode(1.1).len())", "9"},
          {R"(cbor(cbor.encode((a: none, b: (true, -3, 2.5, "x", bytes((1,)))))) == (a: none, b: (true, -3, 2.5, "x", bytes((1,)))))",
           "true"},
          {R"(cbor(cbor.encode(heading[A])).func)", R"("heading")"},
      });
}

// Namespace prefixes are dropped from tags and attributes, so `svg:rect` becomes "rect" and `a:x`
// becomes "x", and the `xmlns` declarations do not appear among the attributes. Whitespace in text
// is kept. A comment is a node with an empty tag, so code that walks the result meets it beside
// the elements. An expanded entity and the CDATA section next to it merge into a single string
// child.
TEST(Xml, Reading) {
  // The mismatched closing tag in "/bad.xml" begins at offset 9, and the error points past its
  // `</`, at the name: 9 + 2 = 11. Given as bytes, a document gets a line and column instead: the
  // second `x` of the duplicate attribute row is the sixteenth character.
  check(
      "xml", {{"/bad.xml", "<a>\n  <b></c>\n</a>"}},
      {
          {R"(xml(bytes("<a>hi</a>")) == ((namespace: none, tag: "a", attrs: (:), children: ("hi",)),))", "true"},
          {R"(xml(bytes("<a>\n <b/></a>")).first().children.first())", R"("\n ")"},
          {R"(xml(bytes("<a xmlns='urn:x'/>")).first().namespace)", R"("urn:x")"},
          {R"(xml(bytes("<r x='1' y='2' x='3'/>")))",
           "failed to parse XML (duplicate attribute 'x' at 1:16) @ `bytes(\"<r x='1' y='2' x='3'/>\")`"},
          {R"(xml(bytes("<svg:rect xmlns:svg='http://www.w3.org/2000/svg' a:x='1' xmlns:a='u' y='2'/>")).first().attrs)",
           R"((x: "1", y: "2"))"},
          {R"(xml(bytes("<svg:rect xmlns:svg='http://www.w3.org/2000/svg'/>")).first().tag)", R"("rect")"},
          {R"(xml(bytes("<!-- c --><a/>")).map(n => n.tag))", R"(("", "a"))"},
          {R"(xml(bytes("<!DOCTYPE a [<!ENTITY e 'ex'>]><a>&e;<![CDATA[<x>]]></a>")).first().children)",
           R"(("ex<x>",))"},
          {R"(xml("bad.xml"))", "failed to parse XML (found closing tag 'c' instead of 'b') @ /bad.xml:11-11"},
          {R"(xml(bytes("<a>&foo;</a>")))",
           "failed to parse XML (unknown entity 'foo' at 1:4) @ `bytes(\"<a>&foo;</a>\")`"},
          {R"(xml(bytes("")))", "failed to parse XML (missing root node at 1:1) @ `bytes(\"\")`"},
          {R"(xml(bytes("<a>")))", "failed to parse XML (unclosed element 'a' at 1:4) @ `bytes(\"<a>\")`"},
      });
}

// Unquoted scalars are typed by their spelling: `0x1F` is 31, `0o17` is 15 and `TRUE` is a
// boolean, but `yes` stays a string, as does the quoted "1". The `!!str` tag forces text, while a
// custom tag is refused. An alias yields the anchored value. On encoding, the string "true" has to
// be quoted, or it would read back as a boolean.
TEST(Yaml, ReadingAndEncoding) {
  // In "/bad.yaml" the extra bracket is the twelfth character, which is index 11 from zero. The
  // "é" before it takes one more byte, which makes the offset 12, so its match with the column
  // number is a coincidence of this input.
  check(
      "yaml", {{"/bad.yaml", "k: [\"\xC3\xA9\", 1]]\n"}},
      {
          {R"(yaml(bytes("a:")))", "(a: none)"},
          {R"(yaml(bytes("[1, 2.5, .inf, ~, \"1\", yes, 0x1F, 0o17, -1e3, Null, TRUE]")) == (1, 2.5, float.inf, none, "1", "yes", 31, 15, -1000.0, none, true))",
           "true"},
          {R"(type(yaml(bytes("9223372036854775808"))))", "float"},
          {R"(yaml(bytes("")))", "none"},
          {R"(yaml(bytes("!!str 12")))", R"("12")"},
          {R"(yaml(bytes("b: 1\na: 2\n")))", "(b: 1, a: 2)"},
          {R"(yaml(bytes("x: &a [1, 2]\ny: *a")))", "(x: (1, 2), y: (1, 2))"},
          {R"(yaml(bytes("!custom 1")))",
           "failed to parse YAML (invalid type: enum, expected a Runel value) @ `bytes(\"!custom 1\")`"},
          {R"(yaml(bytes("a: 1\n---\nb: 2")))",
           "failed to parse YAML (deserializing from YAML containing more than one document is not supported at line 2 "
           "column 1) @ `bytes(\"a: 1\\n---\\nb: 2\")`"},
          // The error after an "é" lands on its byte inside the file, and at the call with the
          // position in characters from bytes.
          {R"(yaml("bad.yaml"))",
           "failed to parse YAML (did not find expected key at line 1 column 12, while parsing a block mapping at line "
           "1 column 1) @ /bad.yaml:12-12"},
          {R"(yaml.encode(float.inf))", R"(".inf\n")"},
          {R"(yaml.encode(-float.inf))", R"("-.inf\n")"},
          {R"(yaml.encode(1pt))", R"("1pt\n")"},
          {R"(yaml.encode("true"))", R"("\"true\"\n")"},
          {R"(yaml.encode((a: (1, "b"), c: (:))))", R"("a:\n- 1\n- b\nc: {}\n")"},
          {R"(yaml(bytes("k: [\"\u{e9}\", 1]]")))",
           "failed to parse YAML (did not find expected key at line 1 column 12, while parsing a block mapping at line "
           "1 column 1) @ `bytes(\"k: [\\\"\\u{e9}\\\", 1]]\")`"},
          {R"(yaml(bytes(yaml.encode("true"))))", R"("true")"},
          {R"({ let d = (a: (1, "x: y", none, true, 2.5, "", "0x1"), b: (c: -3)); yaml(bytes(yaml.encode(d))) == d })",
           "true"},
      });
}

// `pdf.attach` reads its file unless bytes follow the path, which it resolves either way; the
// path reads back as written.
TEST(PdfAttach, ReadsItsFileOrTakesBytes) {
  // Given bytes replace the lookup, so "missing.csv" attaches without existing, yet a path leaving
  // the project is still refused. A string path stays as written, while a `path` value shows its
  // rooted form. An explicit `relationship: none` counts as a set field and an omitted one does
  // not, which `has` tells apart.
  check("attach", {{"/dir/data.csv", "a,b\n"}},
        {
            {R"(str(pdf.attach("dir/data.csv").data))", R"("a,b\n")"},
            {R"(str(pdf.attach(path("/dir/data.csv")).data))", R"("a,b\n")"},
            {R"(pdf.attach("dir/data.csv").path)", R"("dir/data.csv")"},
            {R"(pdf.attach(path("dir/data.csv")).path)", R"(path("/dir/data.csv"))"},
            {R"(str(pdf.attach("missing.csv", bytes("x")).data))", R"("x")"},
            {R"(pdf.attach("missing.csv"))", "file not found (searched at /missing.csv) @ `\"missing.csv\"`"},
            {R"(pdf.attach("../up.csv", bytes("x")))",
             "path `\"../up.csv\"` would escape the project root @ `\"../up.csv\"` | cannot access files outside of "
             "the project sandbox | you can adjust the project root with the `--root` argument"},
            {R"(pdf.attach("dir/data.csv", "x"))", "expected bytes, found string @ `\"x\"`"},
            {R"(pdf.attach())", "missing argument: path @ `pdf.attach()`"},
            {R"(pdf.attach("dir/data.csv", relationship: "Source"))",
             "expected \"source\", \"data\", \"alternative\", \"supplement\", or none @ `\"Source\"`"},
            {R"(pdf.attach("dir/data.csv", relationship: none).has("relationship"))", "true"},
            {R"(pdf.attach("dir/data.csv").has("relationship"))", "false"},
            {R"(pdf.attach("dir/data.csv", relationship: "supplement", mime-type: "text/csv").fields().keys())",
             R"(("path", "data", "relationship", "mime-type"))"},
            {R"(pdf.attach("dir/data.csv", description: 1))", "expected string or none, found integer @ `1`"},
            {R"(dictionary(pdf).keys())", R"(("attach", "artifact"))"},
        });
  // Without a world only given bytes attach.
  test_support::check_reprs("/attach-no-world.rnl",
                            {
                                {R"(pdf.attach("a.csv", bytes("x")).path)", R"("a.csv")"},
                                {R"(pdf.attach("a.csv"))", "error: cannot access file system from here"},
                            });
}

// Bytes need no world: code without one loads them, and refuses paths.
TEST(Loading, BytesWithoutAWorld) {
  // Errors appear here as `check_reprs` writes them, with an `error: ` prefix and no place, unlike
  // the form `Project::outcome` builds.
  test_support::check_reprs("/loading-no-world.rnl",
                            {
                                {R"(json(bytes("[1]")))", "(1,)"},
                                {R"(csv(bytes("a")))", R"((("a",),))"},
                                {R"(json("a.json"))", "error: cannot access file system from here"},
                            });
}

}  // namespace loading_test
}  // namespace runel
