// Older compilers through stub libraries: loading, releasing compile state, the calls across and
// the package resolver they are given.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compat_loader.h"
#include "packages.h"
#include "runel_bridge.h"
#include "temp_folder.h"

namespace runel::bridge::compat_test {

namespace {

namespace fs = std::filesystem;

struct Diagnostic {
  std::string message;
  std::string path;
  uint32_t start, end, severity;
};

std::vector<Diagnostic> diagnostics() {
  DiagnosticsResult result = runel_get_diagnostics(0);
  std::vector<Diagnostic> out;
  for (uint64_t i = 0; i < result.count; ++i) {
    const DiagnosticItemRecord& item = result.items[i];
    out.push_back({item.message, item.path, item.start, item.end, item.severity});
  }
  runel_free_diagnostics_result(result);
  return out;
}

// A copy of a stub under the version's own file name, so each version loads a library of its own.
std::string stub_copy(const test::TempFolder& folder, const char* stub, uint32_t version) {
  std::string path = folder.path("librunel_compat_" + std::to_string(version) + ".so");
  fs::copy_file(stub, path, fs::copy_options::overwrite_existing);
  return path;
}

// The stub's own functions, reached through the handle the loader already holds.
template <class Fn>
Fn stub_function(const std::string& path, const char* name) {
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  auto fn = reinterpret_cast<Fn>(dlsym(handle, name));
  dlclose(handle);
  return fn;
}

int releases(const std::string& path) {
  auto count = stub_function<int (*)()>(path, "stub_release_count");
  return count ? count() : -1;
}

uint8_t* compile(uint32_t version, const char* source, size_t* length) {
  return compile_runel_to_pdf_in_project(nullptr, "main.rnl", source, nullptr, nullptr, version, length);
}

TEST(Compat, AnUnregisteredVersionIsUnavailable) {
  size_t length = 7;
  EXPECT_EQ(compile(9, "x", &length), nullptr);
  EXPECT_EQ(length, 0u);
  std::vector<Diagnostic> items = diagnostics();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].message,
            "Selected Runel compiler unavailable (not downloaded). Download it in Settings \u25B8 Runel Compiler.");
  EXPECT_EQ(items[0].path, "");
  EXPECT_EQ(items[0].start, 0u);
  EXPECT_EQ(items[0].end, 0u);
  EXPECT_EQ(items[0].severity, 0u);
  runel_unregister_compat_version(9);
}

TEST(Compat, ReleasesTheCompileStateOfTheVersionLeft) {
  test::TempFolder folder;
  std::string one = stub_copy(folder, RUNEL_COMPAT_STUB, 1);
  std::string two = stub_copy(folder, RUNEL_COMPAT_STUB, 2);
  runel_register_compat_version(1, one.c_str());
  runel_register_compat_version(2, two.c_str());
  for (uint32_t version : {1u, 1u, 2u, 0u, 2u}) {
    size_t length = 0;
    uint8_t* pdf = compile(version, "Text", &length);
    ASSERT_NE(pdf, nullptr) << version;
    free_pdf_buffer(pdf);
  }
  EXPECT_EQ(releases(one), 1);
  EXPECT_EQ(releases(two), 1);

  // The library's answer and its diagnostics, which replace the bridge's.
  size_t length = 0;
  uint8_t* pdf = compile(2, "Text", &length);
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pdf), length), "%PDF-stub");
  free_pdf_buffer(pdf);
  std::vector<Diagnostic> items = diagnostics();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].message, "stub warning");
  EXPECT_EQ(items[0].start, 1u);
  EXPECT_EQ(items[0].severity, 1u);
  EXPECT_TRUE(diagnostics().size() == 1 && runel_get_diagnostics(1).count == 0);
  // A set flag without bytes gives nothing.
  length = 9;
  EXPECT_EQ(compile(2, "no pdf", &length), nullptr);
  EXPECT_EQ(length, 0u);
  // A PDF beside an error is the library's old document: the preview's entry takes it, the
  // export's does not.
  pdf = compile(2, "stale", &length);
  EXPECT_NE(pdf, nullptr);
  free_pdf_buffer(pdf);
  length = 9;
  EXPECT_EQ(runel_compile_pdf_for_export(nullptr, "main.rnl", "stale", nullptr, nullptr, 2, &length), nullptr);
  EXPECT_EQ(length, 0u);
  pdf = runel_compile_pdf_for_export(nullptr, "main.rnl", "Text", nullptr, nullptr, 2, &length);
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(length, 9u);
  free_pdf_buffer(pdf);

  // Jumps go to the library: a yes without a path is no jump.
  uint32_t offset = 0;
  char* path = nullptr;
  ASSERT_TRUE(runel_jump_from_click(0, 2, 1, 1, &offset, &path));
  EXPECT_EQ(offset, 5u);
  EXPECT_STREQ(path, "/stub/main.rnl");
  runel_free_string(path);
  path = nullptr;
  EXPECT_FALSE(runel_jump_from_click(7, 2, 1, 1, &offset, &path));
  EXPECT_EQ(path, nullptr);
  uint64_t page = 0;
  float x = 0, y = 0;
  ASSERT_TRUE(runel_jump_from_cursor(6, 2, &page, &x, &y));
  EXPECT_EQ(page, 6u);
  EXPECT_EQ(x, 3.0F);

  runel_unregister_compat_version(1);
  runel_unregister_compat_version(2);
  EXPECT_EQ(compile(2, "Text", &length), nullptr);
}

TEST(Compat, ALibraryMissingASymbolIsNotKept) {
  test::TempFolder folder;
  std::string partial = stub_copy(folder, RUNEL_COMPAT_STUB_PARTIAL, 3);
  runel_register_compat_version(3, partial.c_str());
  for (int attempt = 0; attempt < 2; ++attempt) {
    size_t length = 7;
    EXPECT_EQ(compile(3, "Text", &length), nullptr);
    std::vector<Diagnostic> items = diagnostics();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].message.starts_with("Selected Runel compiler unavailable (")) << items[0].message;
    EXPECT_NE(items[0].message.find("compat_free_string"), std::string::npos) << items[0].message;
  }
  // Not kept: the next call loads again, now from the whole library.
  runel_register_compat_version(3, stub_copy(folder, RUNEL_COMPAT_STUB, 33).c_str());
  size_t length = 0;
  uint8_t* pdf = compile(3, "Text", &length);
  EXPECT_NE(pdf, nullptr);
  free_pdf_buffer(pdf);
  runel_unregister_compat_version(3);
}

TEST(Compat, TheResolverFindsTheProjectsPackages) {
  test::TempFolder root, folder;
  root.folder("lib");
  root.write("lib/runel.toml", "[package]\nname = \"mylib\"\nversion = \"0.1.0\"\nentrypoint = \"lib.rnl\"\n");
  scan_project_packages(fs::path(root.root()));
  EXPECT_EQ(compat_package_resolver("preview", nullptr, 0, 1, 0), nullptr);
  EXPECT_EQ(compat_package_resolver(nullptr, "mylib", 0, 1, 0), nullptr);
  char* found = compat_package_resolver("local", "mylib", 0, 1, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), root.path("lib"));
  std::free(found);

  // The library gets the same resolver.
  std::string stub = stub_copy(folder, RUNEL_COMPAT_STUB, 4);
  runel_register_compat_version(4, stub.c_str());
  ASSERT_EQ(compat_load_library(4), std::nullopt);
  auto resolve = stub_function<char* (*)(const char*, const char*, uint32_t, uint32_t, uint32_t)>(stub, "stub_resolve");
  ASSERT_NE(resolve, nullptr);
  char* through = resolve("any", "mylib", 0, 1, 0);
  ASSERT_NE(through, nullptr);
  EXPECT_EQ(std::string(through), root.path("lib"));
  std::free(through);
  runel_unregister_compat_version(4);
}

TEST(Compat, RegisteringIgnoresWhatCannotBeAPath) {
  runel_register_compat_version(0, "/some/lib.so");
  runel_register_compat_version(5, nullptr);
  runel_register_compat_version(5, "");
  runel_register_compat_version(5, "\xff");
  EXPECT_EQ(compat_load_library(5), std::string("not downloaded"));
  runel_unregister_compat_version(6);
}

}  // namespace

}  // namespace runel::bridge::compat_test
