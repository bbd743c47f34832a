#include "platform/fontsubstitutes.h"

#include <QFont>

#include <array>

namespace plat {
namespace {

struct Substitute {
  const char* requested;
  const char* shipped;
  double cellHeightInEms;  // of the requested face; 0: the stand-in's own serves
};

// WenQuanYi Micro Hei carries both the Chinese and the Latin letters, so a dialog's mixed texts
// keep one face. Its cell is 1.17 em high where Microsoft YaHei's is 1.32 em (2703 of 2048
// units), so a cell height alone would make its letters an eighth larger. Liberation Sans has
// Arial's metrics, and its bold stands in for the black weight.
constexpr std::array<Substitute, 4> kSubstitutes = {{
    {"微软雅黑", "WenQuanYi Micro Hei", 2703.0 / 2048.0},
    {"MS Shell Dlg", "WenQuanYi Micro Hei", 0},
    {"Arial", "Liberation Sans", 0},
    {"Arial Black", "Liberation Sans", 0},
}};

}  // namespace

void InstallFontSubstitutes() {
  for (const Substitute& substitute : kSubstitutes) {
    QFont::insertSubstitution(QString::fromUtf8(substitute.requested), QString::fromUtf8(substitute.shipped));
  }
}

double RequestedCellHeightInEms(const QString& face) {
  for (const Substitute& substitute : kSubstitutes) {
    if (face.compare(QString::fromUtf8(substitute.requested), Qt::CaseInsensitive) == 0) {
      return substitute.cellHeightInEms;
    }
  }
  return 0;
}

}  // namespace plat
