// FileOps: the disk calls of the workspace's file operations (move, copy, make a folder, move to
// the Trash and back), each answering with the error's description or nothing on success. Tests
// put a fake over the disk to inject failures, which running as root would otherwise hide. None
// follows a symbolic link: a link is moved, copied and trashed as a link. Main thread.
#pragma once

#include <QString>
#include <optional>

class FileOps {
public:
  virtual ~FileOps();

  // Renames `from` to `to`; refuses when something is at `to` already.
  virtual std::optional<QString> move(const QString& from, const QString& to);
  // Copies a file or a whole folder, links as links; a failed copy leaves nothing at `to`.
  virtual std::optional<QString> copy(const QString& from, const QString& to);
  // One folder, without intermediate ones.
  virtual std::optional<QString> makeFolder(const QString& path);

  struct Trashed {
    std::optional<QString> error;
    QString location;  // where the item lies in the Trash; empty on failure
  };
  // Moves the item into the user's Trash, with its ".trashinfo".
  virtual Trashed trash(const QString& path);
  // Moves an item back from the Trash to `to` and drops its ".trashinfo".
  virtual std::optional<QString> restore(const QString& location, const QString& to);
  // Deletes a file, a link (not what it points to) or a whole folder.
  virtual std::optional<QString> remove(const QString& path);

  // The real disk, for the whole process.
  static FileOps& disk();
  // Whether anything (a dangling link too) is at `path`.
  static bool exists(const QString& path);
  // Whether `path` is a folder itself, not a link to one.
  static bool isFolder(const QString& path);
  // $XDG_DATA_HOME/Trash, or ~/.local/share/Trash; empty without either.
  static QString homeTrash();
};
