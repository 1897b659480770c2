/*
 * Catches any std::exception that escapes an event handler in notify and passes its text to
 * ReportError. ReportError shows it in an error box through the port given to SetErrorReport, or
 * prints it to standard error when no port is set.
 */
#include "app/application.h"

#include <cstdio>
#include <exception>

namespace qs::app {

namespace {

constexpr const char* kTitle = "Quillstone";

}  // namespace

QuillstoneApplication::QuillstoneApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("quillstone-gui");
  setApplicationDisplayName(kTitle);
}

bool QuillstoneApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ReportError(error.what());
  }
  // The event counts as handled, so its delivery stops here.
  return true;  // the report has dealt with it
}

void QuillstoneApplication::ReportError(const std::string& text) {
  if (error_report_ == nullptr) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  error_report_->ShowMessage(text, kTitle, platform::MessageIcon::kError, platform::MessageButtons::kOk);
}

}  // namespace qs::app
