// PackagesSettingsView: the Packages page: the package versions in the compiler's cache, with a
// download by specifier, and the local namespaces, with a folder to link under a checked name.
// Everything it shows lives in its PackageLibrary, made with the page and dropped with it; the
// page keeps only what is typed into its two fields. PackageRow and NamespaceRow are the lists'
// rows, whose buttons show at 35 % until the pointer is over the row. The package list makes its
// rows only as they scroll into view: a cache holds thousands of versions. Main thread.
#pragma once

#include <QList>
#include <QScrollArea>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/packages/package_library.h"

class DefaultsStore;
class Panels;
class QBoxLayout;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// A row's button and its opacity, which follows the pointer.
class PackagesHoverRow : public QWidget {
  Q_OBJECT
public:
  explicit PackagesHoverRow(QWidget* parent = nullptr);
  QToolButton* button() const { return button_; }
  double buttonOpacity() const;
  // The row's context menu, built anew for each request.
  virtual std::unique_ptr<QMenu> makeMenu() = 0;

protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  QToolButton* button_ = nullptr;
  QGraphicsOpacityEffect* opacity_ = nullptr;
};

class PackageRow : public PackagesHoverRow {
  Q_OBJECT
public:
  PackageRow(InstalledPackage package, std::function<void()> onDelete, std::function<void(const QString&)> reveal,
             QWidget* parent = nullptr);
  const InstalledPackage& package() const { return package_; }
  // "@namespace/name:version", as plain text on the clipboard.
  void copyImportSpec() const;
  std::unique_ptr<QMenu> makeMenu() override;

private:
  InstalledPackage package_;
  std::function<void()> onDelete_;
  std::function<void(const QString&)> reveal_;
};

// The downloaded versions, one row each, made when it first scrolls into view (or is asked for)
// and placed by its index: every row has the first one's height.
class PackageRowList : public QScrollArea {
  Q_OBJECT
public:
  PackageRowList(std::function<void(const InstalledPackage&)> onDelete, std::function<void(const QString&)> reveal,
                 QWidget* parent = nullptr);
  void setPackages(const QList<InstalledPackage>& packages);
  int count() const { return int(packages_.size()); }
  // The row at `index`, made now if it was not yet.
  PackageRow* row(int index);
  int madeRowCount() const;
  int rowHeight() const { return rowHeight_; }

protected:
  void scrollContentsBy(int dx, int dy) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

private:
  void placeRow(int index);
  void makeVisibleRows();

  std::function<void(const InstalledPackage&)> onDelete_;
  std::function<void(const QString&)> reveal_;
  QWidget* column_ = nullptr;
  QList<InstalledPackage> packages_;
  QVector<PackageRow*> rows_;
  int rowHeight_ = 0;
};

class NamespaceRow : public PackagesHoverRow {
  Q_OBJECT
public:
  NamespaceRow(LocalNamespace entry, int packageCount, std::function<void()> onRemove,
               std::function<void(const QString&)> reveal, QWidget* parent = nullptr);
  const LocalNamespace& entry() const { return entry_; }
  QLabel* pathText() const { return path_; }
  QLabel* countText() const { return count_; }
  std::unique_ptr<QMenu> makeMenu() override;

private:
  LocalNamespace entry_;
  std::function<void()> onRemove_;
  std::function<void(const QString&)> reveal_;
  QLabel* path_ = nullptr;
  QLabel* count_ = nullptr;
};

class PackagesSettingsView : public QWidget {
  Q_OBJECT
public:
  // `reveal` shows a folder in the file manager; the desktop's by default.
  PackagesSettingsView(DefaultsStore& defaults, Panels& panels, QWidget* parent = nullptr);
  PackagesSettingsView(DefaultsStore& defaults, Panels& panels, std::function<void(const QString&)> reveal,
                       QWidget* parent = nullptr);
  ~PackagesSettingsView() override;

  PackageLibrary& library() const { return *library_; }
  void startDownload();
  void linkFolder();
  void delete_(const InstalledPackage& package);

  QLineEdit* specField() const { return spec_; }
  QPushButton* downloadButton() const { return download_; }
  QProgressBar* spinner() const { return spinner_; }
  QLabel* downloadErrorText() const { return downloadError_; }
  QLabel* packagesEmptyText() const { return packagesEmpty_; }
  PackageRowList* packageList() const { return packageList_; }
  QLineEdit* namespaceField() const { return namespace_; }
  QPushButton* linkButton() const { return link_; }
  QLabel* namespaceErrorText() const { return namespaceError_; }
  QLabel* namespacesEmptyText() const { return namespacesEmpty_; }
  const QList<NamespaceRow*>& namespaceRows() const { return namespaceRows_; }

private:
  void refresh();
  void updateDownloadControls();

  Panels& panels_;
  std::function<void(const QString&)> reveal_;
  std::unique_ptr<PackageLibrary> library_;
  QLineEdit* spec_ = nullptr;
  QPushButton* download_ = nullptr;
  QProgressBar* spinner_ = nullptr;
  QLabel* downloadError_ = nullptr;
  QLabel* packagesEmpty_ = nullptr;
  PackageRowList* packageList_ = nullptr;
  QLineEdit* namespace_ = nullptr;
  QPushButton* link_ = nullptr;
  QLabel* namespaceError_ = nullptr;
  QLabel* namespacesEmpty_ = nullptr;
  QWidget* namespaceList_ = nullptr;
  QVBoxLayout* namespaceRowsLayout_ = nullptr;
  QList<NamespaceRow*> namespaceRows_;
  // What the lists were built from: unchanged lists keep their rows (and the hovered one).
  QList<InstalledPackage> shownPackages_;
  QList<LocalNamespace> shownNamespaces_;
};
