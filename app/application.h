#pragma once
// The application object of the desktop app. Its default error report: an
// exception that leaves an event handler is shown in a message box with its
// text, and the program goes on.

#include <QApplication>

#include "platform/user_interaction.h"

namespace qs::app {

class QuillstoneApplication : public QApplication {
 public:
  QuillstoneApplication(int& argc, char** argv);

  // The port the error report shows its message box through; referenced,
  // not owned. Without one the report goes to standard error.
  void SetErrorReport(platform::UserInteraction* ui) { error_report_ = ui; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void ReportError(const std::string& text);

  platform::UserInteraction* error_report_ = nullptr;
};

}  // namespace qs::app
