#pragma once
// frm_Data, the backup/restore dialog, and its two launchers. The caption
// tells the mode: "数据备份" backs every table up into a package in a chosen
// folder, "数据恢复" restores a chosen package or first volume. The last
// package written is remembered in the user's settings.

#include <QDialog>

#include "app/data_module.h"
#include "components/Quillstone/quillstone.h"
#include "platform/user_interaction.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace qs::app {

inline constexpr const char* kBackupCaption = "数据备份";
inline constexpr const char* kRestoreCaption = "数据恢复";

class Tfrm_Data : public QDialog {
 public:
  Tfrm_Data(TDMMain& dm, platform::UserInteraction& ui, QWidget* owner);

  QFrame* Bevel1;
  QLabel* lbl_Caption;
  QLineEdit* edt_Path;
  QToolButton* SpeedButton1;
  QProgressBar* ProgressBar;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  quillstone::TQuillstone Quillstone;
  QWidget* Panel_Hide;
  QLabel* Label2;
  QLineEdit* Edt_FileName;

  // What the launchers return.
  bool Succeeded() const { return succeeded_; }

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  friend bool ShowBackupDialog(TDMMain& dm, platform::UserInteraction& ui, QWidget* owner);
  friend bool ShowRestoreDialog(TDMMain& dm, platform::UserInteraction& ui, QWidget* owner);
  enum class Mode { kBackup, kRestore, kOther };
  class RunningJob;

  Mode CurrentMode() const;
  bool RunModal();
  void FormShow();
  void SpeedButton1Click();
  void btnOKClick();
  void btnCancelClick();
  void QuillstoneProcession(int ratio);
  void RunBackup();
  void RunRestore();
  void ShowNotice(const char* text);

  TDMMain& dm_;
  platform::UserInteraction& ui_;
  bool succeeded_ = false;
  bool job_running_ = false;
};

// Each creates the dialog in its mode, shows it modally, frees it and
// returns its Succeeded; an exception goes on to the caller.
bool ShowBackupDialog(TDMMain& dm, platform::UserInteraction& ui, QWidget* owner);
bool ShowRestoreDialog(TDMMain& dm, platform::UserInteraction& ui, QWidget* owner);

}  // namespace qs::app
