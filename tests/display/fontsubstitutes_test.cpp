// The faces the program asks for by name are set in the fonts we ship, whatever the system's
// font configuration would choose for them.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

namespace {

TEST(FontSubstitutes, RequestedFacesResolveToTheShippedFonts) {
  struct Case {
    const char* requested;
    const char* resolved;
  };
  const Case cases[] = {
      {"微软雅黑", "WenQuanYi Micro Hei"},
      {"MS Shell Dlg", "WenQuanYi Micro Hei"},
      {"Arial", "Liberation Sans"},
      {"Arial Black", "Liberation Sans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    QFont font(QString::fromUtf8(c.requested));
    font.setPixelSize(20);
    EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(c.resolved));
  }
}

}  // namespace
