// `runel compile FILE [OUT] [--root DIR] [--ignore-system-fonts] [--pdf-standard LIST]
// [--package-registry URL]`: compiles FILE as the main file of the project in DIR (by default
// FILE's folder), which must contain FILE, and writes the PDF to OUT (FILE with the extension pdf),
// never leaving a partial file; the diagnostics and a timing line go to stderr, the exit status is
// 1 on any error. LIST names the PDF version and standards to write and check, comma-separated
// ("a-2b,ua-1", "1.4"); a list that names none, or standards that cannot be met together, exits
// with 2 before compiling. Packages come from the user's data folder and package cache; with a
// registry, a `preview` package on neither is downloaded into the cache.
// `runel eval FILE [--root DIR]`: evaluates FILE the same way, prints the representation of the
// document's content to stdout and the diagnostics to stderr; the exit status is 1 when there are
// errors.
// `runel layout FILE [--root DIR]`: compiles the same project into pages and prints each page's
// size and its text runs, with diagnostics and exit status as for `eval`.
// These three also take `--input KEY=VALUE`, as often as wanted, which `sys.inputs` shows as
// strings (the last value of a repeated key), and `--features LIST`, comma-separated names of the
// library's optional parts ("html", "a11y-extras"); a malformed input or an unknown feature exits
// with 2.
// `runel parse FILE`: prints the syntax tree and the syntax errors and warnings of one file.
// A usage error exits with 2.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "atomic_write.h"
#include "runel/compiler/compile.h"
#include "runel/compiler/compile_pdf.h"
#include "runel/compiler/library.h"
#include "runel/eval/diagnostic_text.h"
#include "runel/eval/main_report.h"
#include "runel/kit/packages.h"
#include "runel/kit/project_world.h"
#include "runel/library/file_error.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/transform.h"
#include "runel/library/library_builder.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/text_item.h"
#include "runel/memo/release.h"
#include "runel/pdf/pdf.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/lines.h"
#include "runel/syntax/parser.h"
#include "runel/syntax/path.h"
#include "runel/syntax/source.h"
#include "runel/syntax/syntax_node.h"
#include "runel/utils/hash.h"
#include "runel/utils/version.h"

namespace {

// The project of a run: the root folder as the user gave it and the main file below it.
struct Project {
  std::filesystem::path folder;
  runel::FileId main;
};

// FILE inside ROOT, or inside its own folder without one; none, with the error printed, when FILE
// cannot be named there.
std::optional<Project> project_of(const std::filesystem::path& host,
                                  const std::optional<std::filesystem::path>& root = std::nullopt) {
  namespace fs = std::filesystem;
  std::string inside = host.filename().string();
  fs::path folder = host.parent_path();
  if (root) {
    std::error_code error;
    if (!fs::is_directory(*root, error)) {
      fmt::print(stderr, "error: project root {} is not a folder\n", root->string());
      return std::nullopt;
    }
    // Both folders as the system sees them, so that "..", "." and links in either compare alike;
    // the main file itself is left to the world, which opens it beneath the root.
    fs::path base = fs::weakly_canonical(fs::absolute(*root, error), error);
    fs::path within = fs::weakly_canonical(fs::absolute(folder.empty() ? fs::path(".") : folder, error), error);
    fs::path relative = error ? fs::path() : within.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") {
      fmt::print(stderr, "error: {} is not inside the project root {}\n", host.string(), root->string());
      return std::nullopt;
    }
    if (relative != ".") inside = (relative / inside).generic_string();
    folder = *root;
  }
  auto vpath = runel::VirtualPath::new_(inside);
  if (vpath.is_err()) {
    fmt::print(stderr, "error: cannot name {} inside a project\n", host.string());
    return std::nullopt;
  }
  return Project{folder, runel::FileId::new_(runel::RootedPath{runel::PathRoot::project(), vpath.value()})};
}

runel::kit::ProjectWorld open_world(const Project& project, runel::Library library = runel::default_library(),
                                    bool installed_fonts = true, std::optional<std::string> registry = std::nullopt) {
  runel::kit::ProjectWorldOptions options;
  options.installed_fonts = installed_fonts;
  options.packages =
      std::make_shared<const runel::kit::SystemPackages>(runel::kit::SystemPackages::for_user(std::move(registry)));
  return runel::kit::ProjectWorld(std::move(library), project.folder.empty() ? "." : project.folder, project.main,
                                  std::move(options));
}

// Project files by their path on disk as the user typed the main file's folder.
runel::FileNamer host_namer(const std::filesystem::path& folder) {
  return [folder](runel::FileId id) {
    const runel::RootedPath& path = id.get();
    if (!path.root.is_project()) return runel::project_file_name(id);
    return (folder / std::string(path.path.get_without_slash())).string();
  };
}

// Chains such as a.a.a... nest as deep as the input is long: walk with an explicit stack.
void print_tree(const runel::SyntaxNode& root) {
  std::vector<std::pair<const runel::SyntaxNode*, size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    std::string indent(depth * 2, ' ');
    if (node->is_inner()) {
      fmt::print("{}{}\n", indent, node->kind().debug_name());
      auto children = node->children();
      for (auto child = children.rbegin(); child != children.rend(); ++child) stack.push_back({&*child, depth + 1});
      continue;
    }
    std::string text = node->leaf_text().str();
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\n");
    fmt::print("{}{} \"{}\"\n", indent, node->kind().debug_name(), text);
  }
}

// "file:line:column: error: message", the position from the problem's span in the source.
void print_problems(const std::vector<runel::SyntaxDiagnostic>& problems, const char* what,
                    const runel::Source& source) {
  for (const runel::SyntaxDiagnostic& problem : problems) {
    std::string where = source.id().fmt().str();
    runel::DiagSpanTarget target = problem.span.get();
    if (target.kind == runel::DiagSpanTarget::Kind::Node) {
      if (auto range = source.range(target.number, target.sub_range)) {
        if (auto lc = source.lines().byte_to_line_column(range->first)) {
          where += fmt::format(":{}:{}", lc->first + 1, lc->second + 1);
        }
      }
    }
    fmt::print("{}: {}: {}\n", where, what, problem.message.view());
    for (const runel::Hint& hint : problem.hints) fmt::print("  hint: {}\n", hint.text.view());
  }
}

// The tree, then the syntax errors and warnings, on stdout.
int parse_file(const std::filesystem::path& host) {
  std::optional<Project> project = project_of(host);
  if (!project) return 1;
  runel::FileId id = project->main;
  auto read = open_world(*project).source(id);
  if (read.is_err()) {
    fmt::print(stderr, "error: {}\n", read.error().fmt().view());
    return 1;
  }
  runel::Source source = read.release_value();
  const runel::Lines& lines = source.lines();
  size_t utf16 = lines.byte_to_utf16(lines.text().size()).value_or(0);
  runel::u128 hash = runel::hash128(lines.text());

  fmt::print("runel {}\n", runel::version::version().text);
  fmt::print("{}: file id {}, {} bytes, {} UTF-16 units, {} lines, hash {:016x}{:016x}\n", id.fmt().view(), id.raw(),
             lines.text().size(), utf16, lines.len_lines(), static_cast<uint64_t>(hash >> 64),
             static_cast<uint64_t>(hash));
  print_tree(source.root());
  runel::SyntaxDiagnostics problems = source.root().errors_and_warnings();
  print_problems(problems.errors, "error", source);
  print_problems(problems.warnings, "warning", source);
  return problems.errors.empty() ? 0 : 1;
}

// The main file's name to put before its errors when it cannot be read, for they have no place of
// their own; empty when it reads, or when the error (file not found) names the file already.
std::string unreadable_main_prefix(const runel::World& world, const runel::FileNamer& name) {
  runel::FileResult<runel::Source> main = world.source(world.main());
  if (main.is_ok() || main.error().kind == runel::FileError::Kind::NotFound) return "";
  return name(world.main()) + ": ";
}

std::string error_text(const runel::World& world, const runel::CompilerDiagnostic& error,
                       const runel::FileNamer& name, const std::string& detached_prefix) {
  std::string text = runel::diagnostic_text(world, error, name);
  return error.span.get().id() ? text : detached_prefix + text;
}

// Diagnostics name project files below the root folder as typed.
int eval_file(const std::filesystem::path& host, const std::optional<std::filesystem::path>& root,
              runel::Library library) {
  std::optional<Project> project = project_of(host, root);
  if (!project) return 1;
  runel::kit::ProjectWorld world = open_world(*project, std::move(library));
  runel::FileNamer name = host_namer(project->folder);
  runel::FileResult<runel::Source> main = world.source(world.main());
  if (main.is_err()) {
    // The errors and hints that a compile of the same file reports.
    std::string prefix = unreadable_main_prefix(world, name);
    for (const runel::CompilerDiagnostic& error : runel::hint_invalid_main_file(world, main.error(), world.main())) {
      fmt::print(stderr, "{}", error_text(world, error, name, prefix));
    }
    return 1;
  }
  runel::MainReport report = runel::eval_main(world, name);
  fmt::print(stderr, "{}", report.diagnostics);
  fmt::print("{}", report.output);
  return report.ok ? 0 : 1;
}

// "at (x, y) family weight size "text"", in points, for every text run below `frame`; `ts` maps the
// frame's coordinates onto the page's.
void print_runs(const runel::Frame& frame, const runel::Transform& ts) {
  for (const auto& [pos, item] : frame.items()) {
    if (const runel::GroupItem* group = item.as_group()) {
      runel::Transform inner = runel::Transform::translate(pos.x, pos.y).pre_concat(group->transform);
      print_runs(group->frame, ts.pre_concat(inner));
      continue;
    }
    if (item.kind() != runel::FrameItem::Kind::Text) continue;
    const runel::TextItem& text = *item.as_text();
    const runel::FontInfo& info = text.font.font().info();
    runel::Point at = pos.transform(ts);
    fmt::print("  at ({:.2f}, {:.2f}) {} {} {:.2f}pt \"{}\"\n", at.x.to_pt(), at.y.to_pt(), info.family,
               info.variant.weight.value, text.size.to_pt(), text.text.view());
  }
}

// A compile's warnings, then its errors: what a failed compile warned about before it stopped
// often explains the failure.
std::string compile_report(const runel::World& world, const runel::CompileResult& result, const runel::FileNamer& name) {
  std::string report;
  for (const runel::CompilerDiagnostic& warning : result.warnings) report += runel::diagnostic_text(world, warning, name);
  if (result.output.is_err()) {
    std::string prefix = unreadable_main_prefix(world, name);
    for (const runel::CompilerDiagnostic& error : result.output.error()) report += error_text(world, error, name, prefix);
  }
  return report;
}

int layout_file(const std::filesystem::path& host, const std::optional<std::filesystem::path>& root,
                runel::Library library) {
  std::optional<Project> project = project_of(host, root);
  if (!project) return 1;
  runel::kit::ProjectWorld world = open_world(*project, std::move(library));
  runel::FileNamer name = host_namer(project->folder);
  runel::CompileResult result = runel::compile(world);
  fmt::print(stderr, "{}", compile_report(world, result, name));
  if (result.output.is_err()) return 1;
  const runel::PagedDocument& document = result.output.value();
  for (size_t i = 0; i < document.pages.size(); i++) {
    const runel::Frame& frame = document.pages[i].frame;
    fmt::print("page {}: {:.2f}pt x {:.2f}pt\n", i + 1, frame.width().to_pt(), frame.height().to_pt());
    print_runs(frame, runel::Transform::identity());
  }
  return 0;
}

struct Args {
  std::vector<std::string_view> paths;
  std::optional<std::filesystem::path> root;
  bool ignore_system_fonts = false;
  std::optional<std::string_view> pdf_standard;
  std::optional<std::string> registry;
  std::vector<std::string_view> inputs;
  std::optional<std::string_view> features;
};

// The arguments after the command; none on a usage error. Only `compile` takes the font, PDF and
// registry options.
std::optional<Args> parse_args(int argc, char** argv, bool compile) {
  Args args;
  for (int i = 2; i < argc; i++) {
    std::string_view arg = argv[i];
    if (arg == "--root") {
      if (args.root || i + 1 == argc || std::string_view(argv[i + 1]).empty()) return std::nullopt;
      args.root = std::filesystem::path(argv[++i]);
    } else if (compile && arg == "--ignore-system-fonts") {
      args.ignore_system_fonts = true;
    } else if (compile && arg == "--pdf-standard") {
      if (args.pdf_standard || i + 1 == argc) return std::nullopt;
      args.pdf_standard = std::string_view(argv[++i]);
    } else if (compile && arg == "--package-registry") {
      if (args.registry || i + 1 == argc || std::string_view(argv[i + 1]).empty()) return std::nullopt;
      args.registry = std::string(argv[++i]);
    } else if (arg == "--input") {
      if (i + 1 == argc) return std::nullopt;
      args.inputs.push_back(argv[++i]);
    } else if (arg == "--features") {
      if (args.features || i + 1 == argc) return std::nullopt;
      args.features = std::string_view(argv[++i]);
    } else if (arg.starts_with("--") || arg.empty()) {
      return std::nullopt;
    } else {
      args.paths.push_back(arg);
    }
  }
  if (args.paths.empty() || args.paths.size() > (compile ? 2u : 1u)) return std::nullopt;
  return args;
}

// The library with the inputs and features the arguments name, or the error to report.
runel::Result<runel::Library, std::string> library_of(const Args& args) {
  runel::Dict inputs;
  for (std::string_view input : args.inputs) {
    size_t equals = input.find('=');
    if (equals == std::string_view::npos)
      return runel::Err(fmt::format("input `{}` is not of the form KEY=VALUE", input));
    if (equals == 0) return runel::Err(fmt::format("input `{}` has an empty key", input));
    inputs.insert(runel::Str(input.substr(0, equals)), runel::Value(runel::Str(input.substr(equals + 1))));
  }
  runel::Features features;
  if (args.features) {
    struct Named {
      std::string_view name;
      runel::Feature feature;
    };
    static constexpr Named kNamed[] = {{"html", runel::Feature::Html}, {"a11y-extras", runel::Feature::A11yExtras}};
    std::string_view list = *args.features;
    for (size_t at = 0; at <= list.size();) {
      size_t end = std::min(list.find(',', at), list.size());
      std::string_view name = list.substr(at, end - at);
      at = end + 1;
      const Named* known =
          std::find_if(std::begin(kNamed), std::end(kNamed), [&](const Named& n) { return n.name == name; });
      if (known == std::end(kNamed))
        return runel::Err(fmt::format("unknown feature `{}` (accepted: html, a11y-extras)", name));
      features.with(known->feature);
    }
  }
  return runel::LibraryBuilder::from_routines(runel::routines())
      .with_features(std::move(features))
      .with_inputs(std::move(inputs))
      .build();
}

struct CompileArgs {
  std::filesystem::path input = {};
  std::filesystem::path output = {};
  std::optional<std::filesystem::path> root = {};
  bool ignore_system_fonts = false;
  runel::PdfOptions options = runel::PdfOptions::default_();
  std::optional<std::string> registry = {};
  runel::Library library;
};

CompileArgs compile_args(const Args& parsed, runel::Library library) {
  CompileArgs args{.library = std::move(library)};
  args.input = parsed.paths[0];
  args.output = parsed.paths.size() == 2 ? std::filesystem::path(parsed.paths[1])
                                         : std::filesystem::path(args.input).replace_extension("pdf");
  args.root = parsed.root;
  args.ignore_system_fonts = parsed.ignore_system_fonts;
  args.registry = parsed.registry;
  return args;
}

// Where the world and the last compile stay until the process ends.
struct KeptUntilExit {
  runel::kit::ProjectWorld* world = nullptr;
  runel::PdfCompile* compile = nullptr;
};
KeptUntilExit& kept_until_exit() {
  static KeptUntilExit kept;
  return kept;
}

int compile_file(const CompileArgs& args) {
  std::optional<Project> project = project_of(args.input, args.root);
  if (!project) return 1;
  // The process ends soon after the compile: freeing the world's sources, trees and fonts, or the
  // laid-out document, record by record would only cost time (at 1,000 sections, 8 ms for the
  // world alone). Held from statics, both stay reachable, so leak checkers keep quiet.
  runel::kit::ProjectWorld& world =
      *(kept_until_exit().world =
            new runel::kit::ProjectWorld(open_world(*project, args.library, !args.ignore_system_fonts, args.registry)));
  // The file is written as the export makes it, so that no buffer holds it whole. Without a
  // temporary file the bytes come back, and writing them reports why it failed.
  std::string unopened;
  std::unique_ptr<runel::AtomicFile> file = runel::AtomicFile::open(args.output, unopened);
  runel::PdfOptions options = args.options;
  options.file = file.get();
  runel::PdfCompile run = runel::compile_pdf(world, options, runel::CacheUse::OneShot);
  runel::FileNamer name = host_namer(project->folder);
  std::string report = compile_report(world, run.compile, name);
  bool ok = run.pdf && run.pdf->is_ok();
  for (const runel::CompilerDiagnostic& warning : run.pdf_warnings) report += runel::diagnostic_text(world, warning, name);
  if (run.pdf && run.pdf->is_err()) {
    for (const runel::CompilerDiagnostic& error : run.pdf->error()) report += runel::diagnostic_text(world, error, name);
  }
  if (ok) {
    std::optional<std::string> failure =
        file ? file->commit() : runel::write_atomically(args.output, run.pdf->value());
    if (failure) {
      report += fmt::format("error: failed to write PDF file {} ({})\n", args.output.string(), *failure);
      ok = false;
    }
  }
  fmt::print(stderr, "{}{}", report, runel::timing_line(run));
  kept_until_exit().compile = new runel::PdfCompile(std::move(run));
  // The caches the compile dropped are still being freed, record by record: the exit frees them
  // at once.
  runel::memo::stop_releasing();
  return ok ? 0 : 1;
}

int usage() {
  fmt::print(stderr,
             "usage: runel compile FILE.rnl [OUT.pdf] [--root DIR] [--ignore-system-fonts] [--pdf-standard LIST] "
             "[--package-registry URL]\n"
             "                     [--input KEY=VALUE]... [--features LIST]\n"
             "       runel eval FILE [--root DIR] [--input KEY=VALUE]... [--features LIST]\n"
             "       runel layout FILE [--root DIR] [--input KEY=VALUE]... [--features LIST]\n"
             "       runel parse FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view command = argc >= 2 ? argv[1] : "";
  if (command == "compile" || command == "eval" || command == "layout") {
    std::optional<Args> args = parse_args(argc, argv, command == "compile");
    if (!args) return usage();
    auto library = library_of(*args);
    if (library.is_err()) {
      fmt::print(stderr, "error: {}\n", library.error());
      return 2;
    }
    std::filesystem::path file(args->paths[0]);
    if (command == "eval") return eval_file(file, args->root, library.release_value());
    if (command == "layout") return layout_file(file, args->root, library.release_value());
    CompileArgs compile = compile_args(*args, library.release_value());
    if (args->pdf_standard) {
      auto configuration = runel::pdf_standards_from_list(*args->pdf_standard);
      if (configuration.is_err()) {
        fmt::print(stderr, "error: {}\n", configuration.error());
        return 2;
      }
      compile.options.configuration = configuration.value();
    }
    return compile_file(compile);
  }
  if (argc == 3 && command == "parse") return parse_file(argv[2]);
  return usage();
}
