/*
 * Implements the user-interaction port on Qt widgets. Each message box maps the port's icon and
 * button set to QMessageBox values, runs modally over whichever window is active, and maps the
 * clicked button back to a port result. Files are chosen through the preview dialog.
 */
#include "app/qt_interaction.h"

#include <QApplication>
#include <QMessageBox>

#include "components/DialogEx/open_preview_dialog.h"

namespace qs::app {

namespace {

using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kWarning: return QMessageBox::Warning;
    case MessageIcon::kError: return QMessageBox::Critical;
    case MessageIcon::kQuestion: return QMessageBox::Question;
    case MessageIcon::kNone: return QMessageBox::NoIcon;
  }
  // Reached only for a value outside the listed enumerators.
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return QMessageBox::Ok;
    case MessageButtons::kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kYesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kRetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
  }
  // Likewise, an unlisted button set shows just Ok.
  return QMessageBox::Ok;
}

// Maps the clicked standard button, which box.exec returns as an int, back to a port result.
MessageResult Result(int button, MessageButtons buttons) {
  switch (button) {
    case QMessageBox::Ok: return MessageResult::kOk;
    case QMessageBox::Yes: return MessageResult::kYes;
    case QMessageBox::No: return MessageResult::kNo;
    case QMessageBox::Retry: return MessageResult::kRetry;
    case QMessageBox::Cancel: return MessageResult::kCancel;
    default: return platform::SafeAnswer(buttons);  // closed without a button
  }
}

}  // namespace

MessageResult QtInteraction::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                                         MessageButtons buttons) {
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  BoxButtons(buttons), QApplication::activeWindow());
  return Result(box.exec(), buttons);
}

// Handles the events already queued, then returns.
void QtInteraction::ProcessMessages() { QCoreApplication::processEvents(); }

void QtInteraction::Beep() { QApplication::beep(); }

std::string QtInteraction::ChooseFile(const platform::FileChoice& choice) {
  dialogex::TOpenPreviewDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QString::fromStdString(choice.title));
  dialog.SetFilter(choice.filter);
  dialog.OnPreview = choice.preview;
  // An empty string means the dialog was cancelled.
  return dialog.Execute() ? dialog.FileName() : std::string();
}

}  // namespace qs::app
