// The icon theme holds the program's icon at every size, each drawn at that size: the cells keep
// their colours down to 16 pixels, and no size is a smaller one with its pixels repeated.
#include <gtest/gtest.h>

#include <QImage>
#include <map>

#include "tests/packaging/themeicon.h"

namespace {

using themeicon::At;
using themeicon::kSizes;

QImage Icon(int size) { return themeicon::Icon(QStringLiteral(VARNO_ICON_THEME), size); }

TEST(ThemeIcons, EverySizeShowsTheCellsAndTheFrame) {
  const QColor pass(0xc8, 0xff, 0xc8), fail(0xff, 0xc8, 0xc8), frame(0x1d, 0x4f, 0x91), bar(0x96, 0x96, 0xff);
  for (const int size : kSizes) {
    SCOPED_TRACE(size);
    const QImage icon = Icon(size);
    ASSERT_EQ(icon.size(), QSize(size, size));
    // Sample points sit inside a whole pixel of the drawing at 16 pixels too.
    EXPECT_EQ(At(icon, 27, 12), pass);
    EXPECT_EQ(At(icon, 51, 12), fail);
    EXPECT_EQ(At(icon, 27, 36), pass);
    EXPECT_EQ(At(icon, 51, 36), pass);
    EXPECT_EQ(At(icon, 45, 24), bar);
    EXPECT_EQ(At(icon, 32, 4), frame);
    // The rounded corner leaves the very corner empty.
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
  }
}

TEST(ThemeIcons, NoSizeIsASmallerOneEnlarged) {
  std::map<int, QImage> icons;
  for (const int size : kSizes) icons[size] = Icon(size);
  for (const auto& [size, icon] : icons) {
    for (const auto& [smaller, small] : icons) {
      if (smaller >= size || size % smaller != 0 || small.isNull()) continue;
      SCOPED_TRACE(QStringLiteral("%1 from %2").arg(size).arg(smaller).toStdString());
      EXPECT_FALSE(icon == small.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation))
          << "its pixels repeat the smaller icon's";
    }
  }
}

}  // namespace
