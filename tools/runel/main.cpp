// `runel eval FILE`: evaluates FILE as the main file of the project in its folder, prints the
// representation of the document's content to stdout and the diagnostics to stderr; the exit status
// is 1 when there are errors. `runel parse FILE`: prints the syntax tree and the syntax errors and
// warnings of one file.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "runel/compiler/library.h"
#include "runel/eval/main_report.h"
#include "runel/kit/project_world.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/lines.h"
#include "runel/syntax/parser.h"
#include "runel/syntax/source.h"
#include "runel/syntax/syntax_node.h"
#include "runel/syntax/path.h"
#include "runel/utils/hash.h"
#include "runel/utils/version.h"

namespace {

// The project of a file opened on its own: its folder is the root, and the file its main file.
struct Project {
  std::filesystem::path folder;
  runel::FileId main;
};

std::optional<Project> project_of(const std::filesystem::path& host) {
  auto vpath = runel::VirtualPath::new_(host.filename().string());
  if (vpath.is_err()) {
    fmt::print(stderr, "error: cannot name {} inside a project\n", host.string());
    return std::nullopt;
  }
  return Project{host.parent_path(), runel::FileId::new_(runel::RootedPath{runel::PathRoot::project(), vpath.value()})};
}

runel::kit::ProjectWorld open_world(const Project& project) {
  return runel::kit::ProjectWorld(runel::default_library(), project.folder.empty() ? "." : project.folder, project.main);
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

// The project root is the file's folder; diagnostics name project files below the folder as typed.
int eval_file(const std::filesystem::path& host) {
  std::optional<Project> project = project_of(host);
  if (!project) return 1;
  const std::filesystem::path& folder = project->folder;
  runel::kit::ProjectWorld world = open_world(*project);
  runel::MainReport report = runel::eval_main(world, [&](runel::FileId id) {
    const runel::RootedPath& path = id.get();
    if (!path.root.is_project()) return runel::project_file_name(id);
    return (folder / std::string(path.path.get_without_slash())).string();
  });
  fmt::print(stderr, "{}", report.diagnostics);
  fmt::print("{}", report.output);
  return report.ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  std::string_view command = argc == 3 ? argv[1] : "";
  if (command == "eval") return eval_file(argv[2]);
  if (command == "parse") return parse_file(argv[2]);
  fmt::print(stderr, "usage: runel eval FILE\n       runel parse FILE\n");
  return 2;
}
