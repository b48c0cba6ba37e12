/*
 * Exercises how questions put to an introspector are answered, recorded, compared and checked
 * again later. record_introspection answers from the introspector set on the engine and leaves a
 * record in the engine's sink, which the tests read back through flat(). RecordedKind wraps one
 * question of a given type, so that it can be compared, hashed and re-asked without its asker. Its
 * check asks the question once for each entry of an IntrospectorHistory and warns if the answer
 * did not settle. RouteProbe uses those re-runs to observe the route they are given.
 */
#include "runel/library/introspection/record.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/introspection/introspector.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/path.h"
#include "stub_routines.h"

namespace runel {
namespace record_test {

// Members are initialised in the order they are declared, so sink and route must stay above
// engine, which is built from them. The engine records into this very sink, which is why tests can
// read the results from h.sink.
struct Harness {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
};

// The two spans differ in their last digit only, so a test that mixes up the measured place and
// the element's place fails.
const Span kMeasured = Span::from_raw(0x0001'0000'0000'0031);
const Span kElem = Span::from_raw(0x0001'0000'0000'0032);

// Finds location 50 for key 1 and nothing else.
class KeyIntrospector final : public EmptyIntrospector {
 public:
  // Only the key decides the answer; the location that comes with the question is ignored.
  std::optional<Location> locator(u128 key, Location) const override {
    if (key == 1) return Location(u128{50});
    return std::nullopt;
  }
};

TEST(RecordIntrospection, AnswersFromTheEngineAndKeepsEveryQuestionInOrder) {
  Harness h;
  KeyIntrospector introspector;
  h.engine.introspector = &introspector;
  // The two questions differ in nothing but the key, so the unequal records and hashes below can
  // only come from it.
  MeasureIntrospection first{1, Location(u128{9}), kMeasured, kElem};
  MeasureIntrospection second{2, Location(u128{9}), kMeasured, kElem};
  EXPECT_EQ(record_introspection(h.engine, first), std::optional<Location>(Location(u128{50})));
  EXPECT_EQ(record_introspection(h.engine, second), std::nullopt);
  EXPECT_EQ(record_introspection(h.engine, first), std::optional<Location>(Location(u128{50})));

  // The order is that of asking: first, second, first. Index 0 and 2 therefore hold equal
  // questions and index 1 the odd one, which had no answer but is recorded as well.
  SharedVec<IntrospectHandle> records = h.sink.introspections().flat();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[0]->equals(*records[2]));
  EXPECT_FALSE(records[0]->equals(*records[1]));
  EXPECT_NE(records[0], records[2]);  // asked twice, recorded twice
  EXPECT_EQ(records[0]->describe(),
            "MeasureIntrospection { key: 00000000000000000000000000000001, base: Location(9), "
            "measure_span: Span(" + std::to_string(kMeasured.raw()) + "), elem_span: Span(" +
                std::to_string(kElem.raw()) + ") }");

  // Each record gets a hasher of its own, so a digest depends on that record alone and not on what
  // was hashed before it.
  auto hash_of = [](const RecordedIntrospection& r) {
    StableHasher hasher;
    r.hash_into(hasher);
    return hasher.finish128();
  };
  EXPECT_EQ(hash_of(*records[0]), hash_of(*records[2]));
  EXPECT_NE(hash_of(*records[0]), hash_of(*records[1]));
}

TEST(RecordIntrospection, KindsAreToldApartByIdentity) {
  RecordedKind<MeasureIntrospection> measure(MeasureIntrospection{1, Location(u128{1}), kMeasured, kElem});
  RecordedKind<QueryUniqueIntrospection> unique(
      QueryUniqueIntrospection{{Selector::location(Location(u128{1})), kMeasured}});
  // Equality across types has to be settled by the kind before any field is looked at. It is asked
  // in both directions because each type brings its own equals.
  EXPECT_NE(measure.kind_id(), unique.kind_id());
  EXPECT_FALSE(measure.equals(unique));
  EXPECT_FALSE(unique.equals(measure));
}

TEST(RecordIntrospection, TheCheckComparesOnlyTheLastRunWithTheFinalDocument) {
  RecordedKind<MeasureIntrospection> measure(MeasureIntrospection{1, Location(u128{1}), kMeasured, kElem});
  const Introspector* empty = &EmptyIntrospector::shared();
  KeyIntrospector found;
  struct Case {
    const char* name;
    std::array<const Introspector*, 6> entries;
    bool warns;
  };
  // Entries 0 to 4 are the runs and entry 5 is the final document. In "settled late" entries 4 and
  // 5 both give location 50, so the earlier misses do not matter. In "moved at the end" entry 4
  // gives 50 and entry 5 nothing, so it warns. Two missing answers count as equal.
  const Case cases[] = {
      {"settled late", {empty, empty, empty, &found, &found, &found}, false},
      {"moved at the end", {empty, &found, &found, &found, &found, empty}, true},
      {"never found", {empty, empty, empty, empty, empty, empty}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    // The harness sets no introspector on its engine here; the answers come from the history
    // entries.
    std::optional<CompilerDiagnostic> warning = measure.check(h.engine, IntrospectorHistory{c.entries});
    EXPECT_EQ(warning.has_value(), c.warns);
    if (warning) {
      EXPECT_EQ(warning->message, "a measured element did not stabilize");
    }
    // Re-asking leaves the caller's sink alone.
    EXPECT_TRUE(h.sink.introspections().empty());
  }
}

// What a re-run could do on the route it was given: call one level deeper, see the file its caller
// evaluates, see the compile cancelled.
struct RouteSeen {
  bool may_call;
  bool in_file;
  bool cancelled;
};

// A question whose answer never changes, used for its side effect: each run notes what it sees of
// its route. Its field list is empty, so neither the file nor the vector counts as part of the
// question.
struct RouteProbe {
  using Output = bool;
  static constexpr std::string_view kName = "RouteProbe";
  static constexpr std::array<std::string_view, 0> kFieldNames{};

  FileId file;
  // Borrowed from the test, which must keep the vector alive while the probe is used. The pointer
  // also lets the const introspect append to it.
  std::vector<RouteSeen>* seen;

  auto fields() const { return std::tie(); }
  Output introspect(Engine& engine, const Introspector&) const {
    const Route& route = engine.route;
    seen->push_back({route.check_call_depth().is_ok(), route.contains(file), route.cancelled()});
    return true;
  }
  CompilerDiagnostic diagnose(const Observations<Output>&) const {
    return CompilerDiagnostic::warning_at(Span::detached(), SharedString("unused"));
  }
};

// The check may be asked for from deep inside a file; each re-run starts afresh all the same, and
// stops when the compile does.
TEST(RecordIntrospection, ReRunsStartOnAFreshRouteThatKeepsTheCancelFlag) {
  std::atomic<bool> cancel{false};
  Route root = Route::root(&cancel);
  Route deep = Route::extend(root);
  const FileId file = FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_("deep.rnl").release_value()});
  // The route is given the file and the deepest allowed nesting on purpose: a re-run that
  // inherited it would show in_file as true and may_call as false.
  deep.with_id(file);
  for (size_t i = 0; i < Route::MAX_CALL_DEPTH; i++) deep.increase();
  ASSERT_TRUE(deep.check_call_depth().is_err());
  Sink sink;
  Engine engine{sink, deep, test_support::stub_routines()};
  const Introspector* empty = &EmptyIntrospector::shared();
  const IntrospectorHistory history{{empty, empty, empty, empty, empty, empty}};

  std::vector<RouteSeen> seen;
  RecordedKind<RouteProbe> probe(RouteProbe{file, &seen});
  for (bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled);
    // The routes were built with a pointer to this flag, so storing a new value is enough and no
    // route has to be rebuilt.
    cancel = cancelled;
    // Without this the second pass would count twelve runs instead of six.
    seen.clear();
    EXPECT_EQ(probe.check(engine, history), std::nullopt);
    ASSERT_EQ(seen.size(), 6u);
    for (const RouteSeen& run : seen) {
      EXPECT_TRUE(run.may_call);
      EXPECT_FALSE(run.in_file);
      EXPECT_EQ(run.cancelled, cancelled);
    }
  }
}

TEST(MeasureIntrospection, DiagnosisPointsAtTheElementOnlyWhenItHasAPlace) {
  Observations<std::optional<Location>> seen{};
  struct Case {
    Span elem;
    size_t hints;
  };
  // A detached span has no place to point at, so the second hint is dropped and one remains; with
  // kElem there are two.
  for (Case c : {Case{Span::detached(), 1}, Case{kElem, 2}}) {
    CompilerDiagnostic warning = MeasureIntrospection{1, Location(u128{1}), kMeasured, c.elem}.diagnose(seen);
    EXPECT_EQ(warning.severity, Severity::Warning);
    EXPECT_EQ(warning.message, "a measured element did not stabilize");
    EXPECT_EQ(warning.span, DiagSpan::from(kMeasured));
    ASSERT_EQ(warning.hints.size(), c.hints);
    EXPECT_EQ(warning.hints[0].text,
              "measurement tries to resolve introspections by finding the closest matching elements in the real "
              "document");
    EXPECT_EQ(warning.hints[0].span, DiagSpan());
    if (c.hints == 2) {
      EXPECT_EQ(warning.hints[1].text, "the closest match for this element did not stabilize");
      EXPECT_EQ(warning.hints[1].span, DiagSpan::from(kElem));
    }
  }
}

TEST(FormatObservations, ListsFiveRunsAndTheFinalDocument) {
  Observations<int> seen{};
  // Index 5 holds the value 6 and is labelled "final", not "run 6".
  for (int i = 0; i < 6; i++) seen[i].second = i + 1;
  SharedString text = format_observations("pages", seen, [](int v) { return std::to_string(v); });
  EXPECT_EQ(text.view(),
            "the following pages were observed:\n- run 1: 1\n- run 2: 2\n- run 3: 3\n- run 4: 4\n- run 5: 5\n"
            "- final: 6");
}

}  // namespace record_test
}  // namespace runel
