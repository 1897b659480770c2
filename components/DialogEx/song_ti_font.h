#pragma once
// The windows' Chinese font: SimSun where it is installed, else the CJK font
// the project's scripts install, so the texts never show as boxes.

#include <QFont>

namespace qs::dialogex {

// The family only; callers set the size.
QFont SongTiFont();

}  // namespace qs::dialogex
