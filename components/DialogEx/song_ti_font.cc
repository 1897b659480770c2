/*
 * Returns a font whose family list tries SimSun first, then the CJK fallbacks in order.
 */
#include "components/DialogEx/song_ti_font.h"

#include <QStringList>

namespace qs::dialogex {

QFont SongTiFont() {
  QFont font;
  font.setFamilies({"SimSun", "宋体", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  return font;
}

}  // namespace qs::dialogex
