#pragma once
// TOpenPreviewDialog: an open-file dialog with a hint strip and a read-only
// text pane on its right. It knows nothing of what it previews: for every
// file selected it calls OnPreview, which fills the strip and the pane.
//
// Qt's own file dialog is used, not the desktop's: only in it can the
// preview sit beside the file list and follow every selection.

#include <QFileDialog>
#include <string>

#include "platform/user_interaction.h"

class QLabel;
class QFrame;
class QPlainTextEdit;

namespace qs::dialogex {

class TOpenPreviewDialog : public QFileDialog {
 public:
  using TPreviewEvent = platform::PreviewHandler;

  explicit TOpenPreviewDialog(QWidget* owner = nullptr);

  // Runs the dialog; true when the user confirmed a file name.
  bool Execute();
  // The chosen path after Execute; while the dialog is up, the selected one.
  std::string FileName() const;
  // "label|pattern;pattern" entries; "*.*" matches every file.
  void SetFilter(const std::string& filter);
  void SetHintCaption(const std::string& text);
  // Selects `path` as a click in the file list would, preview included.
  void MoveSelectionTo(const QString& path);

  TPreviewEvent OnPreview;

  QFrame* ScrollBox;
  QPlainTextEdit* PreviewMemo;
  QFrame* HintPanel;
  QLabel* HintLabel;

  void done(int result) override;

 private:
  void DoSelectionChange(const QString& path);
  void ShowTarget();

  platform::PreviewTarget target_;
  QString selected_;
};

// Qt name filters for a filter in "label|pattern;pattern" form.
QStringList NameFilters(const std::string& filter);

}  // namespace qs::dialogex
