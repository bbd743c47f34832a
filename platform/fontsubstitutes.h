#pragma once

#include <QString>

namespace plat {

// The program asks for its fonts by the names the Windows desktop knows ("微软雅黑",
// "MS Shell Dlg", "Arial", "Arial Black"). Maps each of them to the font we ship that stands in
// for it, so that every text is set in the same face on every machine, whatever the system's
// own font configuration would pick. Call once, after the application object exists and before
// the first font is made.
void InstallFontSubstitutes();

// A font asked for by the height of its text cell (ascent plus descent) gets letters of the size
// the requested face itself would have: the cell's height in ems of that face, or 0 where the
// stand-in has the same proportions and its own measure serves.
double RequestedCellHeightInEms(const QString& face);

}  // namespace plat
