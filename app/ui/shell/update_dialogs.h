// The answers to a check for updates the user asked for: up to date, a newer version with a button
// that opens its https page, or the reason the check failed. Each is a message box of its own,
// deleted on close; the caller gets it to place or test. Main thread.
#pragma once

class QMessageBox;
class QWidget;
struct UpdateCheckResult;

namespace UpdateDialogs {

QMessageBox* show(QWidget* parent, const UpdateCheckResult& result);

}  // namespace UpdateDialogs
