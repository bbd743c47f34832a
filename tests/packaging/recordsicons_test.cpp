// The records window's icon at every theme size, each drawn at that size: frame, white plot,
// Pareto bars and the cumulative line keep their colours down to 16 pixels.
#include <gtest/gtest.h>

#include <QImage>

#include "tests/packaging/themeicon.h"

namespace {

using themeicon::At;
using themeicon::kSizes;

QImage Icon(int size) { return themeicon::Icon(QStringLiteral(VARNO_ICON_THEME), size); }

TEST(RecordsIcon, EverySizeShowsFrameBarsAndLine) {
  const QColor frame(0x1d, 0x4f, 0x91), plot(Qt::white), bar(0x96, 0x96, 0xff), line(0xe6, 0x55, 0x0d);
  for (const int size : kSizes) {
    SCOPED_TRACE(size);
    const QImage icon = Icon(size);
    ASSERT_EQ(icon.size(), QSize(size, size));
    // Sample points sit inside a whole pixel of the drawing at 16 pixels too.
    EXPECT_EQ(At(icon, 32, 4), frame);
    EXPECT_EQ(At(icon, 52, 20), plot);
    EXPECT_EQ(At(icon, 12, 44), bar);   // the tallest bar
    EXPECT_EQ(At(icon, 44, 48), bar);   // the shortest
    EXPECT_EQ(At(icon, 44, 32), plot);  // above the shortest
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
    if (size >= 32) {  // the line is 3 units wide: under a whole pixel at 16
      EXPECT_EQ(icon.pixelColor(static_cast<int>(36 * size / 64.0), static_cast<int>(15 * size / 64.0)), line);
    }
  }
}

}  // namespace
