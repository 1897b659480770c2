/*
 * Builds an open-file dialog on Qt's non-native file dialog and adds a preview column to its grid:
 * a bold hint label above a read-only text pane. Each change of the current file calls
 * DoSelectionChange. It records the path, lets platform::ShowPreview fill target_ through the
 * OnPreview handler, then copies target_ into the label and the pane. NameFilters turns a
 * "label|pattern;pattern" filter into Qt name filters, and Execute fixes the dialog's size before
 * running it modally.
 */
#include "components/DialogEx/open_preview_dialog.h"

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include "components/DialogEx/song_ti_font.h"

namespace qs::dialogex {

namespace {

constexpr int kPaneWidth = 220;
constexpr int kHintHeight = 34;

// The dialog's Chinese font family at 9 points.
QFont PreviewFont() {
  QFont font = SongTiFont();
  font.setPointSize(9);
  return font;
}

}  // namespace

QStringList NameFilters(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  // Parts come in label/pattern pairs, and a trailing label without patterns is dropped;
  // "Data|*.*|Text|*.txt;*.log" gives "Data (*)" and "Text (*.txt *.log)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    // "*.*" means every file where it comes from; here it would skip names
    // without a dot.
    patterns.replaceInStrings(QStringLiteral("*.*"), QStringLiteral("*"));
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

TOpenPreviewDialog::TOpenPreviewDialog(QWidget* owner)
    : QFileDialog(owner),
      ScrollBox(new QFrame),
      PreviewMemo(new QPlainTextEdit(ScrollBox)),
      HintPanel(new QFrame),
      HintLabel(new QLabel(HintPanel)) {
  // DontUseNativeDialog is what gives the dialog the grid layout the constructor extends below.
  setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  setFileMode(QFileDialog::AnyFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  setSizeGripEnabled(false);

  ScrollBox->setObjectName("ScrollBox");
  ScrollBox->setFrameStyle(QFrame::Box | QFrame::Sunken);
  ScrollBox->setFixedWidth(kPaneWidth);
  auto* pane_layout = new QVBoxLayout(ScrollBox);
  pane_layout->setContentsMargins(1, 1, 1, 1);
  pane_layout->addWidget(PreviewMemo);
  PreviewMemo->setObjectName("PreviewMemo");
  PreviewMemo->setReadOnly(true);
  PreviewMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  PreviewMemo->setFrameStyle(QFrame::NoFrame);
  PreviewMemo->setFont(PreviewFont());
  PreviewMemo->setStyleSheet("background: white; color: black;");

  HintPanel->setObjectName("HintPanel");
  HintPanel->setFrameStyle(QFrame::NoFrame);
  HintPanel->setFixedSize(kPaneWidth, kHintHeight);
  auto* hint_layout = new QVBoxLayout(HintPanel);
  hint_layout->setContentsMargins(0, 0, 0, 0);
  hint_layout->addWidget(HintLabel);
  HintLabel->setObjectName("HintLabel");
  HintLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont bold = PreviewFont();
  bold.setBold(true);
  HintLabel->setFont(bold);

  auto* preview = new QWidget;
  auto* preview_layout = new QVBoxLayout(preview);
  preview_layout->setContentsMargins(0, 0, 0, 0);
  preview_layout->setSpacing(1);
  preview_layout->addWidget(HintPanel);
  preview_layout->addWidget(ScrollBox, 1);
  // The non-native dialog lays its controls out in a grid: the preview takes
  // a column of its own on the right, over every row.
  auto* grid = static_cast<QGridLayout*>(layout());
  // The new column is placed just past the last one and spans every existing row.
  grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);

  connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { DoSelectionChange(path); });
}

bool TOpenPreviewDialog::Execute() {
  // At least 760 by 420, or larger if the size hint asks for more; the size is fixed so the dialog
  // cannot be resized.
  setFixedSize(sizeHint().expandedTo(QSize(760, 420)));
  return exec() == QDialog::Accepted;
}

std::string TOpenPreviewDialog::FileName() const {
  // After acceptance this is the first selected file; otherwise it is the last path the preview
  // followed, which is empty if none was.
  if (result() == QDialog::Accepted) return selectedFiles().value(0).toStdString();
  return selected_.toStdString();
}

void TOpenPreviewDialog::SetFilter(const std::string& filter) { setNameFilters(NameFilters(filter)); }

void TOpenPreviewDialog::SetHintCaption(const std::string& text) {
  // Kept in target_ as well, so ShowTarget shows it again after a preview unless the handler
  // replaced it.
  target_.hint = text;
  HintLabel->setText(QString::fromStdString(text));
}

void TOpenPreviewDialog::MoveSelectionTo(const QString& path) {
  selectFile(path);
  // selectFile leaves the current item, which the preview follows, alone.
  for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
    if (auto* files = qobject_cast<QFileSystemModel*>(view->model())) {
      // Sets the current item of the first view backed by a file system model, which is what
      // raises currentChanged and so refreshes the preview.
      view->setCurrentIndex(files->index(path));
      return;
    }
  }
}

void TOpenPreviewDialog::done(int result) {
  QFileDialog::done(result);
  // Hides any tooltip still showing when the dialog closes.
  QToolTip::hideText();
}

void TOpenPreviewDialog::DoSelectionChange(const QString& path) {
  selected_ = path;
  platform::ShowPreview(OnPreview, path.toStdString(), target_);
  ShowTarget();
}

void TOpenPreviewDialog::ShowTarget() {
  HintLabel->setText(QString::fromStdString(target_.hint));
  QStringList lines;
  for (const std::string& line : target_.lines) lines << QString::fromStdString(line);
  PreviewMemo->setPlainText(lines.join('\n'));
  // Only kRed gives red text; any other colour shows black. The style sheet is set on every
  // preview, so red does not carry over to the next file.
  const char* colour = target_.colour == platform::PreviewColour::kRed ? "red" : "black";
  PreviewMemo->setStyleSheet(QString("background: white; color: %1;").arg(colour));
}

}  // namespace qs::dialogex
