/*
 * Exercises name binding from the bottom up: the ordered scope, the single binding with its
 * capture and deprecation state, the module that shares a scope, and the stack of scopes that
 * resolves a name. Lookups in that stack go through the local scopes from the innermost outwards,
 * then a captured scope if there is one, then the library, where code and math use different
 * modules. Many checks compare addresses as well as values, since callers receive pointers to the
 * stored bindings. Error texts are compared whole, message first and hints after it in order.
 */
#include "runel/library/foundations/scope.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scopes.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/library.h"
#include "runel/utils/hash.h"
#include "stub_routines.h"

namespace runel {
namespace scope_test {

// Makes spans in one fixed file that differ only by number, so a test can tell which span was
// carried along and tell it from a detached one.
Span at(uint64_t number) { return Span::from_number(FileId::from_raw(7), number); }

// Reads the names by iteration, so the result also shows the order of the entries.
std::vector<std::string> names(const Scope& scope) {
  std::vector<std::string> out;
  for (const auto& [name, binding] : scope) out.push_back(name.str());
  return out;
}

// The message followed by the hints.
std::vector<std::string> texts(const HintedString& hinted) {
  std::vector<std::string> out;
  for (const SharedString& item : hinted.items()) out.push_back(item.str());
  return out;
}

// Starts from a fresh hasher, so the result depends only on what the scope itself writes.
u128 hash_of(const Scope& scope) {
  StableHasher h;
  scope.hash(h);
  return h.finish128();
}

u128 hash_of(const Module& module) {
  StableHasher h;
  module.hash(h);
  return h.finish128();
}

// ---- Scope ---------------------------------------------------------------------------------------

TEST(Scope, RebindingANameKeepsItsPosition) {
  Scope scope;
  scope.define_value("a", Value(1));
  scope.define_value("b", Value(2));
  // The third definition reuses the first slot, so the order stays a, b although a was bound last.
  // The returned reference is to the stored binding, not to the argument, and both value and span
  // are replaced.
  Binding& again = scope.bind("a", Binding(Value(3), at(4)));
  EXPECT_EQ(names(scope), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(&again, scope.get("a"));
  EXPECT_EQ(scope.get("a")->value().as<int64_t>(), 3);
  EXPECT_EQ(scope.get("a")->span(), at(4));
  EXPECT_EQ(scope.get("b")->value().as<int64_t>(), 2);
}

TEST(Scope, LookupsFindOnlyBoundNames) {
  Scope empty;
  EXPECT_EQ(empty.get("a"), nullptr);
  EXPECT_EQ(empty.get_mut("a"), nullptr);
  EXPECT_TRUE(empty.empty());

  // Long names live on the heap; the index must still find them by text.
  const std::string long_name = "a-name-longer-than-fifteen-bytes";
  Scope scope;
  scope.define_value(long_name, Value(1));
  // The name is copied into a new string, so the lookup cannot succeed by comparing addresses.
  ASSERT_NE(scope.get(std::string(long_name)), nullptr);
  // A prefix of a bound name is not a match.
  EXPECT_EQ(scope.get("a-name"), nullptr);
  scope.get_mut(long_name)->write().value()->as_mut<int64_t>() = 5;
  EXPECT_EQ(scope.get(long_name)->value().as<int64_t>(), 5);
}

// Small scopes are scanned and larger ones indexed: every size around the switch finds each name,
// rebinds in place and copies keep finding their entries.
TEST(Scope, LookupsHoldAtEverySize) {
  for (int64_t size = 0; size <= 20; size++) {
    SCOPED_TRACE(size);
    Scope scope;
    for (int64_t i = 0; i < size; i++) scope.define_value("n" + std::to_string(i), Value(i));
    // The second pass rebinds each name, so the size must stay the same and the values become ten
    // times the position: n3 goes from 3 to 30.
    for (int64_t i = 0; i < size; i++) scope.define_value("n" + std::to_string(i), Value(i * 10));
    ASSERT_EQ(scope.size(), static_cast<size_t>(size));
    // Lookups go through the copy, which would fail if its index did not come along or still led
    // to the entries of the source.
    Scope copy = scope;
    for (int64_t i = 0; i < size; i++) {
      const std::string name = "n" + std::to_string(i);
      ASSERT_NE(copy.get(name), nullptr) << name;
      EXPECT_EQ(copy.get(name)->value().as<int64_t>(), i * 10);
      EXPECT_EQ(scope.entries()[static_cast<size_t>(i)].first.view(), name);
    }
    // The first name past the end: with three entries n0 to n2 are bound and n3 is not. At size 0
    // this asks an empty scope for n0.
    EXPECT_EQ(copy.get("n" + std::to_string(size)), nullptr);
    EXPECT_EQ(copy.get_mut("missing"), nullptr);
  }
}

// The index past the small sizes: names of every length up to past two words, names that differ
// only in their middle, a scope reserved ahead and one grown through several regrowths.
TEST(Scope, IndexedLookupsHoldAcrossLengthsAndGrowth) {
  // Reserved for more than it gets: the index is made before the first name.
  for (size_t count : {size_t{1}, size_t{5}, size_t{9}, size_t{40}}) {
    SCOPED_TRACE(count);
    Scope reserved;
    reserved.reserve(100);
    for (size_t i = 0; i < count; i++) reserved.define_value("r" + std::to_string(i), Value(static_cast<int64_t>(i)));
    for (size_t i = 0; i < count; i++) {
      ASSERT_NE(reserved.get("r" + std::to_string(i)), nullptr) << i;
      EXPECT_EQ(reserved.get("r" + std::to_string(i))->value().as<int64_t>(), static_cast<int64_t>(i));
    }
    EXPECT_EQ(reserved.get("r" + std::to_string(count)), nullptr);
  }
  std::vector<std::string> bound;
  // Starts at length 0, so the empty string is a bound name too. These 41 names fill positions 0
  // to 40, and the numbered ones follow from position 41.
  for (size_t length = 0; length <= 40; length++) bound.push_back(std::string(length, 'x'));
  for (int i = 0; i < 1000; i++) bound.push_back("a-long-prefix-" + std::to_string(i) + "-and-a-long-suffix");
  for (bool reserved : {false, true}) {
    SCOPED_TRACE(reserved);
    Scope scope;
    // The scope ends up with 1041 entries, so even the reserved one has to grow past the 100 it
    // asked for.
    if (reserved) scope.reserve(100);
    for (size_t i = 0; i < bound.size(); i++) scope.define_value(bound[i], Value(static_cast<int64_t>(i)));
    ASSERT_EQ(scope.size(), bound.size());
    Scope copy = scope;
    for (size_t i = 0; i < bound.size(); i++) {
      ASSERT_NE(copy.get(bound[i]), nullptr) << bound[i];
      EXPECT_EQ(copy.get(bound[i])->value().as<int64_t>(), static_cast<int64_t>(i));
    }
    // Near misses of bound names: one byte longer than the longest run of x, the first number not
    // used, a long name whose last byte differs, and a different name of length one.
    for (const std::string& missing : {std::string(41, 'x'), std::string("a-long-prefix-1000-and-a-long-suffix"),
                                       std::string("a-long-prefix-10-and-a-long-suffiy"), std::string("y")}) {
      EXPECT_EQ(copy.get(missing), nullptr) << missing;
    }
    // Rebinding through the index replaces in place.
    scope.define_value(bound[500], Value(int64_t{-1}));
    EXPECT_EQ(scope.size(), bound.size());
    EXPECT_EQ(scope.entries()[500].second.value().as<int64_t>(), -1);
  }
}

TEST(Scope, DefinitionsCarryTheCurrentCategory) {
  Scope scope = Scope::deduplicating();
  // The category is stamped on a binding when it is defined. Setting it affects later definitions
  // only, and clearing it leaves the earlier ones as they are: type and integer keep Math, while
  // pi gets none.
  scope.set_category(DefinitionCategory::Math);
  // No name is passed here: the function is bound under the one in its own data, which is "type".
  scope.define_func_with_data(kTypeConstructor);
  scope.define_type("integer", types::int_);
  scope.clear_category();
  scope.define_value("pi", Value(3.14));
  scope.bind("elem", Binding(Value(1), Span::detached(), scope.category()));

  struct Case {
    const char* name;
    std::optional<DefinitionCategory> category;
  };
  const Case cases[] = {
      {"type", DefinitionCategory::Math},
      {"integer", DefinitionCategory::Math},
      {"pi", std::nullopt},
      {"elem", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Binding* binding = scope.get(c.name);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->category(), c.category);
    EXPECT_TRUE(binding->span().is_detached());
    EXPECT_EQ(binding->kind(), std::nullopt);
    EXPECT_EQ(binding->deprecation(), nullptr);
  }
  // Comparing the address shows that the bound function still refers to the same static record.
  EXPECT_EQ(scope.get("type")->value().as<Func>().native_data(), &kTypeConstructor);
  EXPECT_EQ(scope.get("integer")->value().as<Type>(), Type(types::int_));
  EXPECT_EQ(scope.category(), std::nullopt);
}

TEST(Scope, DebugTextListsTheEntriesInOrder) {
  Scope scope;
  EXPECT_EQ(scope.debug(), "Scope {}");
  scope.define_value("b", Value(2));
  scope.define_value("a", Value(1));
  EXPECT_EQ(scope.debug(), "Scope {\"b\": 2, \"a\": 1}");
}

TEST(Scope, HashWritesEntriesThenFlagAndCategory) {
  Binding binding(Value(1), at(5), DefinitionCategory::Math);
  binding.set_deprecation(Deprecation{"old", "0.2"});
  Scope scope = Scope::deduplicating();
  scope.set_category(DefinitionCategory::Text);
  scope.bind("a", binding.capture(CaptureSource::Function));

  // Spells out the expected sequence of writes by hand, so a change in the order, width or tag of
  // a field shows up as a different hash. An optional field that is present is written as a 1 and
  // then its content, and an enum as its index, so a capture by a function becomes 1, 0.
  StableHasher expected;
  expected.write_usize(1);
  expected.write_str("a");
  Value(1).hash(expected);
  expected.write_usize(1);  // captured, by a function
  expected.write_usize(0);
  expected.write_u64(at(5).raw());
  expected.write_usize(1);  // category math
  expected.write_usize(4);
  expected.write_usize(1);  // deprecation
  expected.write_str("old");
  expected.write_usize(1);
  expected.write_str("0.2");
  // The flag and the scope's own category come after the entries. That category is Text while the
  // binding's is Math, so mixing up the two would change the result.
  expected.write_u8(1);     // deduplicating
  expected.write_usize(1);  // category text
  expected.write_usize(7);
  EXPECT_EQ(hash_of(scope), expected.finish128());
}

TEST(Scope, HashSeesEveryPartOfTheScope) {
  // Takes the scope by value and returns it, so the flag chosen by the caller is kept and the
  // scopes compared below have the same two entries.
  auto filled = [](Scope scope) {
    scope.define_value("a", Value(1));
    scope.define_value("b", Value(2));
    return scope;
  };
  Scope plain = filled(Scope::new_());
  Scope deduplicating = filled(Scope::deduplicating());
  Scope reordered;
  reordered.define_value("b", Value(2));
  reordered.define_value("a", Value(1));
  // The category is set after the entries are defined, so they carry none themselves and the hash
  // can differ only through the scope's own field.
  Scope categorised = filled(Scope::new_());
  categorised.set_category(DefinitionCategory::Foundations);
  Scope deprecated = filled(Scope::new_());
  deprecated.get_mut("a")->set_deprecation(Deprecation{"gone", std::nullopt});

  EXPECT_EQ(hash_of(plain), hash_of(filled(Scope::new_())));
  for (const Scope* other : {&deduplicating, &reordered, &categorised, &deprecated}) {
    SCOPED_TRACE(other->debug());
    EXPECT_NE(hash_of(plain), hash_of(*other));
  }
  // The flag is recorded only: both kinds of scope look names up alike.
  for (const char* name : {"a", "b", "c"}) {
    SCOPED_TRACE(name);
    const Binding* x = plain.get(name);
    const Binding* y = deduplicating.get(name);
    // Both lookups must agree on presence first; for c both are null and there are no values to
    // compare.
    ASSERT_EQ(x == nullptr, y == nullptr);
    if (x) {
      EXPECT_TRUE(x->value().eq(y->value()));
    }
  }
}

// ---- Binding -------------------------------------------------------------------------------------

TEST(Binding, WriteRefusesCapturedBindings) {
  struct Case {
    const char* name;
    std::optional<CaptureSource> source;
    const char* error;  // null when the write succeeds
  };
  const Case cases[] = {
      {"normal", std::nullopt, nullptr},
      {"function", CaptureSource::Function,
       "variables from outside the function are read-only and cannot be modified"},
      {"context", CaptureSource::Context,
       "variables from outside the context expression are read-only and cannot be modified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Binding binding(Value(1), at(2));
    // Capturing returns a new binding, so the result has to be assigned back for the write below
    // to see it.
    if (c.source) binding = binding.capture(*c.source);
    // Writing gives either a pointer to the value or an error whose wording depends on the kind of
    // capture. The check is made at run time on the binding itself.
    auto written = binding.write();
    if (!c.error) {
      ASSERT_TRUE(written.is_ok());
      *written.value() = Value(2);
      EXPECT_EQ(binding.value().as<int64_t>(), 2);
      continue;
    }
    ASSERT_FALSE(written.is_ok());
    EXPECT_EQ(written.error().view(), c.error);
    // A refused write leaves the old value in place.
    EXPECT_EQ(binding.value().as<int64_t>(), 1);
  }
}

TEST(Binding, CaptureKeepsEverythingButTheKind) {
  Binding original(Value(1), at(3), DefinitionCategory::Symbols);
  original.set_deprecation(Deprecation{"use b", "0.15"});
  // Captured twice on purpose: the second capture replaces the kind of the first, so the result is
  // Context, while span, category and deprecation pass through both.
  Binding captured = original.capture(CaptureSource::Function).capture(CaptureSource::Context);

  EXPECT_EQ(captured.kind(), CaptureSource::Context);
  EXPECT_EQ(original.kind(), std::nullopt);
  EXPECT_EQ(captured.span(), at(3));
  EXPECT_EQ(captured.category(), DefinitionCategory::Symbols);
  ASSERT_NE(captured.deprecation(), nullptr);
  // Different addresses with equal contents show that the notice was copied and is not shared.
  EXPECT_NE(captured.deprecation(), original.deprecation());
  EXPECT_EQ(*captured.deprecation(), *original.deprecation());

  // Each copy owns its notice: replacing one leaves the other.
  captured.set_deprecation(Deprecation{"replaced", std::nullopt});
  EXPECT_EQ(original.deprecation()->message, "use b");
  EXPECT_EQ(captured.deprecation()->message, "replaced");
  EXPECT_EQ(captured.deprecation()->until, std::nullopt);
}

// Reading through the warning sink returns the value in any case; a deprecation only adds a
// diagnostic beside it. The version, if given, becomes a hint, so a notice without one yields the
// message alone.
TEST(Binding, DeprecatedBindingsWarnWhenRead) {
  Binding deprecated(Value(1), Span::detached());
  deprecated.set_deprecation(Deprecation{"`a` is deprecated, use `b` instead", "0.15"});
  Binding no_until(Value(2), Span::detached());
  no_until.set_deprecation(Deprecation{"`c` is deprecated", std::nullopt});
  Binding plain(Value(3), Span::detached());

  struct Case {
    const char* name;
    Binding binding;
    std::vector<std::string> warning;  // message then hints; empty for no warning
  };
  const Case cases[] = {
      {"deprecated", deprecated, {"`a` is deprecated, use `b` instead", "it will be removed in Runel 0.15"}},
      {"captured copy", deprecated.capture(CaptureSource::Function),
       {"`a` is deprecated, use `b` instead", "it will be removed in Runel 0.15"}},
      {"without until", no_until, {"`c` is deprecated"}},
      {"not deprecated", plain, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, test_support::stub_routines()};
    // The warning must point at the place of the read, at(9), and not at the binding, whose own
    // span is detached here.
    EngineWarningSink warnings(engine, at(9));
    const Value& value = c.binding.value_with_warning(warnings);
    // The same address means that the value is returned by reference and not copied.
    EXPECT_EQ(&value, &c.binding.value());
    if (c.warning.empty()) {
      EXPECT_TRUE(sink.warnings().empty());
      continue;
    }
    ASSERT_EQ(sink.warnings().size(), 1u);
    const CompilerDiagnostic& warning = sink.warnings()[0];
    EXPECT_EQ(warning.severity, Severity::Warning);
    EXPECT_EQ(warning.span, DiagSpan::from(at(9)));
    // Joins the message and the hint texts into one list so that a single comparison covers text,
    // order and count.
    std::vector<std::string> got{warning.message.str()};
    for (const Hint& hint : warning.hints) got.push_back(hint.text.str());
    EXPECT_EQ(got, c.warning);
  }
}

// ---- Module --------------------------------------------------------------------------------------

TEST(Module, NamePresence) {
  // An absent name and an empty name are distinct states, so the expected value is optional and ""
  // does not stand for anonymous.
  struct Case {
    const char* name;
    Module module;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {"named", Module::new_("calc", Scope()), "calc"},
      {"empty stem", Module::new_("", Scope()), ""},
      {"anonymous", Module::anonymous(Scope()), std::nullopt},
      {"from an absent name", Module(std::nullopt), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.module.name(), c.expected);
  }
  // An empty name and no name are told apart by hashing too.
  EXPECT_NE(hash_of(Module::new_("", Scope())), hash_of(Module::anonymous(Scope())));
}

TEST(Module, EqualityIsBySharedRecord) {
  Scope scope;
  scope.define_value("x", Value(1));
  Module module = Module::new_("m", scope);
  Module copy = module;
  EXPECT_EQ(copy, module);
  EXPECT_TRUE(Value(copy).eq(Value(module)));
  // Two modules built from the same name and scope have separate records and are unequal, yet
  // their hashes agree because hashing goes by content. Equal hashes therefore do not imply
  // equality here, while a copy of a module equals its source.
  EXPECT_NE(Module::new_("m", scope), Module::new_("m", scope));
  EXPECT_EQ(hash_of(Module::new_("m", scope)), hash_of(Module::new_("m", scope)));
}

TEST(Module, WithFileIdCopiesASharedRecord) {
  Scope scope;
  scope.define_value("x", Value(1));
  Module original = Module::new_("m", std::move(scope));
  Module copy = original;
  // The record is still held by copy when the file id is set, so it has to be cloned first.
  // Writing in place would change copy as well, which must still report no file.
  Module changed = std::move(original).with_file_id(FileId::from_raw(3));

  EXPECT_EQ(changed.file(), FileId::from_raw(3));
  EXPECT_EQ(copy.file(), std::nullopt);
  EXPECT_NE(changed, copy);
  EXPECT_NE(hash_of(changed), hash_of(copy));
  // The clone carries the scope along.
  ASSERT_NE(changed.scope().get("x"), nullptr);
  EXPECT_EQ(changed.name(), "m");
}

TEST(Module, ContentConsumesTheModule) {
  // A module that was given no content yields the empty content, not an error.
  EXPECT_EQ(Module::new_("calc", Scope()).content(), Content::empty());

  Content produced = Content::empty();
  // The span marks this content, so the checks below can tell it from any other empty content.
  produced.set_span(at(8));
  Module file = Module::new_("main", Scope()).with_content(produced);
  Module holder = file;
  // Taking the content needs an rvalue module. The record is shared with holder at this point, so
  // the content must not be moved out of it.
  Content taken = std::move(file).content();
  EXPECT_TRUE(taken.ptr_eq(produced));
  EXPECT_EQ(taken.span(), at(8));
  // Another holder keeps its content.
  EXPECT_TRUE(holder.content().ptr_eq(produced));
  EXPECT_EQ(std::move(holder).content().span(), at(8));
}

TEST(Module, ValueScopeIsTheModulesOrTheTypes) {
  Scope scope;
  scope.define_value("x", Value(1));
  Module module = Module::new_("m", std::move(scope));
  Value value(module);
  // The scope is reached by pointer inside the module's record, not copied into the value.
  EXPECT_EQ(value.scope(), &value.as<Module>().scope());
  ASSERT_NE(value.scope()->get("x"), nullptr);

  Value type(Type(types::int_));
  ASSERT_NE(type.scope(), nullptr);
  // A separately made handle of the same type leads to the same scope address, so the scope
  // belongs to the type and not to the handle.
  EXPECT_EQ(type.scope(), &Type(types::int_).scope());
  EXPECT_TRUE(Type(types::type).scope().is_deduplicating());
  EXPECT_TRUE(Type(types::type).scope().empty());

  // A plain integer has no scope, which is reported as null and not as an empty scope.
  EXPECT_EQ(Value(1).scope(), nullptr);
}

// ---- Scopes and Library --------------------------------------------------------------------------

class ScopesTest : public testing::Test {
 protected:
  // The names are placed so that the tests can tell the modules apart: type, x and sum exist only
  // in global, alpha only in math. Changing where a name lives changes the expected errors and
  // hints below.
  static Library make_library() {
    Scope global = Scope::deduplicating();
    global.set_category(DefinitionCategory::Foundations);
    global.define_func_with_data(kTypeConstructor);
    global.define_value("x", Value(1));
    global.define_value("sum", Value(10));
    global.clear_category();
    Scope math = Scope::deduplicating();
    math.set_category(DefinitionCategory::Math);
    math.define_value("alpha", Value(20));
    return Library(Module::new_("global", std::move(global)), Module::new_("math", std::move(math)),
                   test_support::stub_routines());
  }

  // Kept as a member so that it outlives the Scopes in a test body, which are given its address.
  // Each test gets its own fixture and so its own library.
  Library library = make_library();
};

TEST_F(ScopesTest, LibraryBindsStdToTheGlobalModule) {
  const Binding& std_ = library.std_();
  EXPECT_TRUE(std_.value().is<Module>());
  // Module equality goes by shared record, so std must hold the global module itself and not a
  // rebuilt one with the same names.
  EXPECT_EQ(std_.value().as<Module>(), library.global());
  EXPECT_TRUE(std_.span().is_detached());
  EXPECT_EQ(std_.kind(), std::nullopt);
  EXPECT_EQ(std_.category(), std::nullopt);
  EXPECT_EQ(library.global().name(), "global");
  EXPECT_NE(library.math().scope().get("alpha"), nullptr);
}

TEST_F(ScopesTest, InnerBindingsHideOuterOnes) {
  // With no local bindings the first lookup falls through to the library and finds 1. After that
  // the innermost binding wins: 2 from the outer scope, then 3 from the entered one, and 2 again
  // after the exit drops the inner scope.
  Scopes scopes(&library);
  EXPECT_EQ(scopes.get("x").value()->value().as<int64_t>(), 1);
  scopes.top().define_value("x", Value(2));
  scopes.enter();
  EXPECT_TRUE(scopes.top().empty());
  EXPECT_EQ(scopes.get("x").value()->value().as<int64_t>(), 2);
  scopes.top().define_value("x", Value(3));
  EXPECT_EQ(scopes.get("x").value()->value().as<int64_t>(), 3);
  // Math lookups go through the local scopes too before they reach the math module.
  EXPECT_EQ(scopes.get_in_math("x").value()->value().as<int64_t>(), 3);
  scopes.exit();
  EXPECT_EQ(scopes.get("x").value()->value().as<int64_t>(), 2);
  EXPECT_TRUE(scopes.pushed().empty());
}

TEST_F(ScopesTest, CapturedVariablesLieBeneathTheLocalsAndStayReadOnly) {
  Scope captured;
  captured.bind(SharedString("c"), Binding(Value(5), Span::detached()).capture(CaptureSource::Function));
  captured.bind(SharedString("d"), Binding(Value(6), Span::detached()).capture(CaptureSource::Context));
  // With no library, the captured scope is the last place searched. A lookup returns a pointer to
  // the entry in captured itself, so that scope has to outlive this object.
  Scopes scopes(nullptr, captured);
  EXPECT_EQ(scopes.find("c"), captured.get("c"));
  EXPECT_EQ(scopes.find("unknown"), nullptr);
  EXPECT_EQ(texts(scopes.get("unknown").error()), (std::vector<std::string>{"unknown variable: unknown"}));
  // The mutable lookup already fails for a captured name, and the reason comes from the binding's
  // own kind: c was captured by a function, d by a context expression.
  EXPECT_EQ(texts(scopes.get_mut("c").error()),
            (std::vector<std::string>{"variables from outside the function are read-only and cannot be modified"}));
  EXPECT_EQ(texts(scopes.get_mut("d").error()),
            (std::vector<std::string>{
                "variables from outside the context expression are read-only and cannot be modified"}));

  // A local of the same name hides the captured one and is writable; the captured scope is untouched.
  scopes.top().define_value("c", Value(7));
  scopes.enter();
  EXPECT_EQ(scopes.get("c").value()->value().as<int64_t>(), 7);
  EXPECT_EQ(scopes.get_in_math("d").value(), captured.get("d"));
  // The local c now lies in a pushed scope, and the mutable lookup must reach it there before it
  // comes to the read-only one beneath.
  ASSERT_TRUE(scopes.get_mut("c").is_ok());
  scopes.exit();
  EXPECT_EQ(captured.get("c")->value().as<int64_t>(), 5);
}

TEST_F(ScopesTest, ExitWithoutEnterIsABrokenInvariant) {
  Scopes scopes(&library);
  // The death test runs the statement in a child process, which must end with this message, so a
  // failed exit does not stop the remaining tests.
  EXPECT_DEATH(scopes.exit(), "internal error: no pushed scope");
}

TEST_F(ScopesTest, CodeUsesTheGlobalScopeAndMathTheMathScope) {
  Scopes scopes(&library);
  EXPECT_EQ(scopes.get("sum").value(), library.global().scope().get("sum"));
  EXPECT_EQ(scopes.get_in_math("alpha").value(), library.math().scope().get("alpha"));
  // The name alpha exists in the math module, but a code lookup does not search there and gives no
  // hint about it.
  EXPECT_EQ(texts(scopes.get("alpha").error()), (std::vector<std::string>{"unknown variable: alpha"}));
  // A name missing from math but present in the global module gets hints for reaching it from
  // math: with a hash or through std.
  EXPECT_EQ(texts(scopes.get_in_math("sum").error()),
            (std::vector<std::string>{
                "unknown variable: sum",
                "`sum` is not available directly in math, but is in the standard library",
                "to access `sum` in code mode you can add a hash: `#sum`",
                "or access `sum` in math mode by using the `std` module: `std.sum`",
            }));
}

TEST_F(ScopesTest, MathErrors) {
  Scopes with(&library);
  // Without a library the same name sum cannot be recognised as a global, so it gets the general
  // hints about spacing letters or quoting text instead.
  Scopes without(nullptr);
  struct Case {
    const char* name;
    const Scopes* scopes;
    std::vector<std::string> error;
  };
  const Case cases[] = {
      {"ab", &with,
       {"unknown variable: ab",
        "if you meant to display multiple letters as is, try adding spaces between each letter: `a b`",
        "or if you meant to display this as text, try placing it in quotes: `\"ab\"`"}},
      {"sum", &without,
       {"unknown variable: sum",
        "if you meant to display multiple letters as is, try adding spaces between each letter: `s u m`",
        "or if you meant to display this as text, try placing it in quotes: `\"sum\"`"}},
      {"auto", &with, {"unknown variable: auto", "if you meant to use a literal, try adding a hash before it: `#auto`"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Looked up in math mode, where a run of letters may have been meant as separate symbols. The
    // suggested spacing is built from the name itself: sum becomes s u m. A literal keyword such
    // as auto gets its own hint instead.
    auto found = c.scopes->get_in_math(c.name);
    ASSERT_FALSE(found.is_ok());
    EXPECT_EQ(texts(found.error()), c.error);
  }
}

TEST_F(ScopesTest, StdResolvesOnlyThroughALibrary) {
  Scopes with(&library);
  // The address is that of the library's own binding, for code and for math alike.
  EXPECT_EQ(with.get("std").value(), &library.std_());
  EXPECT_EQ(with.get_in_math("std").value(), &library.std_());
  EXPECT_EQ(texts(with.get_mut("std").error()), (std::vector<std::string>{"cannot mutate a constant: std"}));

  Scopes without(nullptr);
  EXPECT_EQ(texts(without.get("std").error()), (std::vector<std::string>{"unknown variable: std"}));
  // The name std is refused as a constant even with no library, although reading it then reports
  // an unknown variable.
  EXPECT_EQ(texts(without.get_mut("std").error()), (std::vector<std::string>{"cannot mutate a constant: std"}));

  // A local `std` hides the library's.
  with.top().define_value("std", Value(5));
  EXPECT_EQ(with.get("std").value()->value().as<int64_t>(), 5);
  EXPECT_TRUE(with.get_mut("std").is_ok());
}

TEST_F(ScopesTest, OnlyLocalsAreMutable) {
  Scopes scopes(&library);
  scopes.top().define_value("local", Value(1));
  scopes.enter();
  scopes.top().bind("captured", Binding(Value(2), at(1)).capture(CaptureSource::Function));

  // The variable was defined before enter, so it now lies in a pushed scope and must still be
  // found for writing.
  auto local = scopes.get_mut("local");
  ASSERT_TRUE(local.is_ok());
  *local.value()->write().value() = Value(7);
  EXPECT_EQ(scopes.get("local").value()->value().as<int64_t>(), 7);

  // A captured binding placed in a local scope is found by the mutable lookup, and only the write
  // is refused. This differs from a name in the captured scope beneath, where the lookup itself
  // fails.
  auto captured = scopes.get_mut("captured");
  ASSERT_TRUE(captured.is_ok());
  EXPECT_FALSE(captured.value()->write().is_ok());

  // A name from the global module is reported as a constant, while alpha, known only to math,
  // counts as unknown because mutation follows the code lookup.
  EXPECT_EQ(texts(scopes.get_mut("type").error()), (std::vector<std::string>{"cannot mutate a constant: type"}));
  EXPECT_EQ(texts(scopes.get_mut("alpha").error()), (std::vector<std::string>{"unknown variable: alpha"}));
  EXPECT_EQ(library.global().scope().get("x")->value().as<int64_t>(), 1);
}

TEST_F(ScopesTest, UnknownNamesSuggestSubtraction) {
  struct Case {
    const char* name;
    std::vector<std::string> error;
  };
  // The hint appears only for names with a hyphen, and its wording follows their number: one gives
  // "minus sign" and two give "minus signs". Each hyphen in the suggestion gets spaces around it.
  const Case cases[] = {
      {"ab", {"unknown variable: ab"}},
      {"a-b",
       {"unknown variable: a-b", "if you meant to use subtraction, try adding spaces around the minus sign: `a - b`"}},
      {"a-b-c",
       {"unknown variable: a-b-c",
        "if you meant to use subtraction, try adding spaces around the minus signs: `a - b - c`"}},
  };
  Scopes scopes(&library);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts(scopes.get(c.name).error()), c.error);
    // The mutable lookup must give the same message and hints as the plain one.
    EXPECT_EQ(texts(scopes.get_mut(c.name).error()), c.error);
  }
  // Failed lookups must not leave a binding behind.
  EXPECT_TRUE(scopes.top().empty());
}

// A name counts as shadowed only if it is bound locally and also exists in the library's global
// scope. The table drops one condition at a time: mine has no library entry, type has no local
// one, and the last row has no library to shadow.
TEST_F(ScopesTest, CheckStdShadowed) {
  Scopes scopes(&library);
  scopes.top().define_value("mine", Value(1));
  scopes.top().define_value("sum", Value(2));
  // Pushes the scope with mine and sum below the top, so that x is found in the top scope and sum
  // in a pushed one.
  scopes.enter();
  scopes.top().define_value("x", Value(3));
  Scopes without(nullptr);
  without.top().define_value("sum", Value(2));

  struct Case {
    const char* name;
    const Scopes* scopes;
    bool shadowed;
  };
  const Case cases[] = {
      {"mine", &scopes, false},     // local only
      {"type", &scopes, false},     // library only
      {"x", &scopes, true},         // bound in top
      {"sum", &scopes, true},       // bound in a pushed scope
      {"alpha", &scopes, false},    // math names are not the global scope's
      {"sum", &without, false},     // no library
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.scopes->check_std_shadowed(c.name), c.shadowed);
  }
}

}  // namespace scope_test
}  // namespace runel
