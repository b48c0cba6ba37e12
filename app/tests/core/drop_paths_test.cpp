// The paths dropped files insert.
#include "core/editor/drop_paths.h"

#include <gtest/gtest.h>

namespace drop_paths_test {

// Builds a local-file URL from a UTF-8 path, the form in which insertionPath takes the dropped
// file, the root and the edited file.
QUrl file(const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); }

// A file under the root is written relative to the edited file's folder: from /proj/chapters,
// /proj/img/a.png becomes ../img/a.png. Without a root or an edited file the path stays absolute.
TEST(DropPaths, InsideTheProjectRelativeToTheEditedFileElseAbsolute) {
  const QUrl root = file("/proj");
  const QUrl current = file("/proj/chapters/one.rnl");
  const struct {
    const char* name;
    QUrl dropped, root, current;
    const char* path;
  } cases[] = {
      {"a sibling folder", file("/proj/img/a.png"), root, current, "../img/a.png"},
      {"the same folder", file("/proj/chapters/two.rnl"), root, current, "two.rnl"},
      {"a folder below", file("/proj/chapters/fig/x.svg"), root, current, "fig/x.svg"},
      {"outside the root", file("/elsewhere/b.png"), root, current, "/elsewhere/b.png"},
      {"a root prefix is not the root", file("/project2/c.png"), root, current, "/project2/c.png"},
      {"no root", file("/proj/img/a.png"), QUrl(), current, "/proj/img/a.png"},
      {"no current file", file("/proj/img/a.png"), root, QUrl(), "/proj/img/a.png"},
      {"dot segments are cleaned", file("/proj/chapters/../img/a.png"), root, current, "../img/a.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DropPaths::insertionPath(c.dropped, c.root, c.current), QString::fromUtf8(c.path)) << c.name;
  // The http URL has no local path to insert, so it is left out, and the two remaining paths are
  // joined by one space.
  EXPECT_EQ(DropPaths::insertionText({file("/proj/img/a.png"), QUrl(QStringLiteral("http://x.org/a.png")),
                                      file("/proj/b.png")},
                                     root, current),
            QStringLiteral("../img/a.png ../b.png"));
  // A file taken relative to itself comes out as its own name, not as an empty string or a dot.
  EXPECT_EQ(DropPaths::relativePath(QStringLiteral("/a/b"), QStringLiteral("/a/b")), QStringLiteral("b"));
}

}  // namespace drop_paths_test
