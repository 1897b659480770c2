/*
 * Builds the backup/restore dialog by hand at fixed pixel positions; the window title a launcher
 * sets decides every later branch through CurrentMode. On show, the last saved package path fills
 * the path box, and the '...' button picks a folder or a package. OK runs a backup or a restore on
 * the Quillstone component, whose progress callback drives the bar. While a job runs, RunningJob
 * disables the buttons and job_running_ blocks reject and close; succeeded_ is what RunModal hands
 * back to the launchers.
 */
#include "app/data_dialog.h"

#include <QCloseEvent>
#include <QDate>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <algorithm>
#include <cctype>

#include "components/DialogEx/song_ti_font.h"
#include "components/Quillstone/quillstone_helpers.h"
#include "platform/error.h"

namespace qs::app {

namespace {

constexpr int kClientWidth = 424;
constexpr int kClientHeight = 156;
constexpr const char* kNoticeCaption = "系统提示";
constexpr const char* kBackupPathKey = "1.0/BackupPath";

// The same organisation and application names are used on every call, so the path written after a
// backup is the one read at the next show.
QSettings BackupSettings() { return QSettings("Tessaroon", "test"); }

// The name is the current local date in yyyy-MM-dd form followed by .dat.
std::string TodaysPackageName() { return QDate::currentDate().toString("yyyy-MM-dd").toStdString() + ".dat"; }

// Without spaces and control characters at either end.
std::string Trim(const std::string& text) {
  // Any byte up to space counts as blank, read as unsigned char so UTF-8 bytes of 0x80 and above
  // stay; all-blank text gives an empty string because first then is not before last.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  auto first = std::find_if_not(text.begin(), text.end(), blank);
  auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

// Keeps a second job from starting while one runs: the engine lets the
// dialog handle input between blocks.
class Tfrm_Data::RunningJob {
 public:
  explicit RunningJob(Tfrm_Data& dialog) : dialog_(dialog) { Set(true); }
  ~RunningJob() { Set(false); }
  RunningJob(const RunningJob&) = delete;
  RunningJob& operator=(const RunningJob&) = delete;

 private:
  // Called from both the constructor and the destructor, so the buttons come back even when the
  // job leaves by an exception.
  void Set(bool running) {
    dialog_.job_running_ = running;
    for (QWidget* control : {static_cast<QWidget*>(dialog_.btnOK), static_cast<QWidget*>(dialog_.btnCancel),
                             static_cast<QWidget*>(dialog_.SpeedButton1)}) {
      control->setEnabled(!running);
    }
  }
  Tfrm_Data& dialog_;
};

Tfrm_Data::Tfrm_Data(TDMMain& dm, platform::UserInteraction& ui, QWidget* owner)
    : QDialog(owner), Quillstone(ui), dm_(dm), ui_(ui) {
  setWindowTitle("frm_Data");
  QFont font = dialogex::SongTiFont();
  font.setPixelSize(14);
  setFont(font);
  setFixedSize(kClientWidth, kClientHeight);

  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(18, 8, 393, 89);
  lbl_Caption = new QLabel(this);
  lbl_Caption->setGeometry(30, 33, 77, 14);
  edt_Path = new QLineEdit(this);
  edt_Path->setGeometry(112, 29, 257, 22);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setText("...");
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  SpeedButton1->setGeometry(370, 30, 23, 22);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  ProgressBar->setGeometry(18, 108, 393, 9);
  btnOK = new QPushButton("确定&A", this);
  btnOK->setGeometry(243, 125, 75, 25);
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton("取消&Q", this);
  btnCancel->setGeometry(337, 125, 75, 25);
  btnCancel->setAutoDefault(false);
  Panel_Hide = new QWidget(this);
  Panel_Hide->setGeometry(20, 64, 383, 30);
  Label2 = new QLabel("备份文件名:", Panel_Hide);
  Label2->setGeometry(12, 3, 77, 14);
  Edt_FileName = new QLineEdit(Panel_Hide);
  Edt_FileName->setGeometry(92, 0, 165, 22);
  setTabOrder(edt_Path, btnOK);
  setTabOrder(btnOK, btnCancel);
  setTabOrder(btnCancel, Edt_FileName);

  Quillstone.BackUpFileName = "Save.dat";
  Quillstone.ADOConnection = &dm_.ADOConnection1;
  Quillstone.IsDevide = false;
  // Progress ratios from the component go straight to the bar, whose range is 0 to 100.
  Quillstone.Procession = [this](quillstone::TQuillstone&, int ratio) { QuillstoneProcession(ratio); };

  connect(SpeedButton1, &QToolButton::clicked, this, &Tfrm_Data::SpeedButton1Click);
  connect(btnOK, &QPushButton::clicked, this, &Tfrm_Data::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &Tfrm_Data::btnCancelClick);
}

Tfrm_Data::Mode Tfrm_Data::CurrentMode() const {
  // The mode is kept only in the title, so a launcher must set the title before the dialog is
  // shown.
  if (windowTitle() == kBackupCaption) return Mode::kBackup;
  if (windowTitle() == kRestoreCaption) return Mode::kRestore;
  return Mode::kOther;
}

bool Tfrm_Data::RunModal() {
  // Reset first, because only btnOKClick sets it while the modal loop runs.
  succeeded_ = false;
  exec();
  return succeeded_;
}

void Tfrm_Data::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as restoring a minimised window, and would
  // otherwise overwrite an edited path.
  if (!event->spontaneous()) FormShow();
}

void Tfrm_Data::FormShow() {
  Mode mode = CurrentMode();
  QString value = BackupSettings().value(kBackupPathKey).toString();
  // Restore shows the whole saved path, while backup shows only its folder up to and including the
  // last slash: /bk/pkg.dat gives /bk/, and a value with no slash gives an empty text.
  if (value.isEmpty() || mode == Mode::kOther) return;
  edt_Path->setText(mode == Mode::kRestore ? value : value.left(value.lastIndexOf('/') + 1));
}

void Tfrm_Data::SpeedButton1Click() {
  switch (CurrentMode()) {
    case Mode::kBackup: {
      QString folder = QFileDialog::getExistingDirectory(
          this, "请选择备份路径", "/", QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
      if (!folder.isEmpty()) edt_Path->setText(folder);
      break;
    }
    case Mode::kRestore: {
      std::string path = Quillstone.ChooseRestoreFile();
      if (!path.empty()) edt_Path->setText(QString::fromStdString(path));
      break;
    }
    case Mode::kOther: break;
  }
}

void Tfrm_Data::btnOKClick() {
  // Set before the job runs so that a failing job can clear it; a title matching neither caption
  // still accepts and reports success.
  succeeded_ = true;
  switch (CurrentMode()) {
    case Mode::kBackup: RunBackup(); break;
    case Mode::kRestore: RunRestore(); break;
    case Mode::kOther: break;
  }
  done(QDialog::Accepted);
}

void Tfrm_Data::RunBackup() {
  RunningJob running(*this);
  std::vector<std::string> tables = dm_.ADOConnection1.GetTableNames();
  platform::StringList statements;
  // One select-all statement per table, in the reverse of the order GetTableNames gives.
  for (auto table = tables.rbegin(); table != tables.rend(); ++table) statements.push_back(quillstone::SelectAllStatement(*table));
  Quillstone.SetSQLStrings(&statements);

  std::string path = edt_Path->text().toStdString();
  // A folder without a trailing slash gets one, so /bk becomes /bk/; an empty path stays empty.
  if (!path.empty() && path.back() != '/') path += '/';
  std::string file_name = Trim(Edt_FileName->text().toStdString());
  // The trimmed name is written back so the box shows the name actually used; an empty name falls
  // back to today's package name.
  Edt_FileName->setText(QString::fromStdString(file_name));
  Quillstone.BackUpFileName = file_name.empty() ? TodaysPackageName() : file_name;
  platform::StringList info = Quillstone.Info();
  info.push_back("* 所有数据");
  Quillstone.SetInfo(&info);

  if (Quillstone.Backup(path)) {
    QSettings settings = BackupSettings();
    // Saves the folder plus the file name; FormShow cuts it back to the folder in backup mode and
    // shows it whole in restore mode.
    settings.setValue(kBackupPathKey, QString::fromStdString(path + Quillstone.BackUpFileName));
    ShowNotice("备份成功！");
  } else {
    succeeded_ = false;
    ShowNotice("备份失败！");
  }
}

void Tfrm_Data::RunRestore() {
  // The path box text goes to Restore unchanged, and the buttons stay disabled until the notice is
  // closed.
  RunningJob running(*this);
  try {
    if (Quillstone.Restore(edt_Path->text().toStdString())) {
      ShowNotice("恢复成功！");
    } else {
      succeeded_ = false;
      ShowNotice("恢复失败！");
    }
  } catch (const std::exception&) {
    // The restore runs in one transaction, so a failed one changed nothing;
    // the grid is read again all the same.
    ShowNotice("恢复失败！");
  }
}

void Tfrm_Data::QuillstoneProcession(int ratio) { ProgressBar->setValue(ratio); }

void Tfrm_Data::btnCancelClick() { reject(); }

// Both Escape and Cancel arrive here, and both are ignored while a job runs.
void Tfrm_Data::reject() {
  if (!job_running_) QDialog::reject();
}

void Tfrm_Data::closeEvent(QCloseEvent* event) {
  if (job_running_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void Tfrm_Data::ShowNotice(const char* text) {
  ui_.ShowMessage(text, kNoticeCaption, platform::MessageIcon::kInformation, platform::MessageButtons::kOk);
}

bool ShowBackupDialog(TDMMain& dm, platform::UserInteraction& ui, QWidget* owner) {
  Tfrm_Data dialog(dm, ui, owner);
  dialog.setWindowTitle(kBackupCaption);
  dialog.lbl_Caption->setText("备份路径:");
  dialog.Edt_FileName->setText(QString::fromStdString(TodaysPackageName()));
  return dialog.RunModal();
}

bool ShowRestoreDialog(TDMMain& dm, platform::UserInteraction& ui, QWidget* owner) {
  Tfrm_Data dialog(dm, ui, owner);
  dialog.setWindowTitle(kRestoreCaption);
  // The panel's height of 30 is taken off the bevel, the bar, the buttons and the dialog. The
  // bevel goes from 89 to 59 high, the bar from y 108 to 78, the buttons from 125 to 95, and the
  // dialog from 156 to 126.
  int hidden = dialog.Panel_Hide->height();
  dialog.Panel_Hide->hide();
  dialog.Bevel1->resize(dialog.Bevel1->width(), dialog.Bevel1->height() - hidden);
  for (QWidget* control : {static_cast<QWidget*>(dialog.ProgressBar), static_cast<QWidget*>(dialog.btnOK),
                           static_cast<QWidget*>(dialog.btnCancel)}) {
    control->move(control->x(), control->y() - hidden);
  }
  dialog.setFixedSize(dialog.width(), dialog.height() - hidden);
  dialog.lbl_Caption->setText("备份文件:");
  return dialog.RunModal();
}

}  // namespace qs::app
