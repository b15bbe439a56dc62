#pragma once
// The program's 48-pixel icon, "icon-48.png" in the Help folder, with a drawn
// stand-in when the file is missing.

#include <QPixmap>

namespace AppIcon {
QPixmap pixmap48();
}
