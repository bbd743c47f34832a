#pragma once

#include <QIcon>
#include <QPixmap>

class QWidget;

namespace resources {

// The bitmap or icon resource with that number; a null pixmap when there is none.
QPixmap Bitmap(int id);
QIcon Icon(int id);
// Fills the window's background with bitmap `id`, repeated; a missing bitmap changes nothing.
void TileBackground(QWidget* window, int id);

}  // namespace resources
