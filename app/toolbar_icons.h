#pragma once
// The main window's two 32 × 32 toolbar images, drawn at start: a database
// with an arrow into a disk (backup) and out of it (restore).

#include <QIcon>

namespace qs::app {

QIcon BackupIcon();
QIcon RestoreIcon();

}  // namespace qs::app
