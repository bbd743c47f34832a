// The records window on the line's server (a scratch PostgreSQL of the test's own): it reads
// the records with the password of the settings file, and a server that refuses the login is
// named in a message that never shows the password, with nothing written there.
#include <gtest/gtest.h>

#include <QFile>
#include <QTableWidget>

#include "records/serverstore.h"
#include "tests/records/samplerecords.h"
#include "tests/records/serverfixture.h"
#include "tests/support/scriptedprompts.h"
#include "tests/support/waituntil.h"
#include "tools/historyview.h"
#include "tools/recordswindow.h"

namespace tools {
namespace {

class WindowServerTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    records::ServerStore owner(Url(QLatin1String(kOwner)), QString::fromLatin1(kOwnerPassword));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(owner.Insert(SampleRecord(i, "line_a"))) << owner.LastError().toStdString();
  }

  QString Settings(const QByteArray& password) {
    const QString path = scratch.filePath(QStringLiteral("settings.conf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("records-server-password=" + password + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }

  QString OwnerUrl() const { return server.SocketUrl(QLatin1String(kOwner), QStringLiteral("records")); }
  ScriptedPrompts prompts;
};

TEST_F(WindowServerTest, ShowsTheServersRecords) {
  RecordsWindow window({}, OwnerUrl(), Settings(kOwnerPassword));
  window.show();
  ASSERT_TRUE(WaitUntil([&] { return window.History().Table()->rowCount() == 6; })) << window.StatusText().toStdString();
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(WindowServerTest, ARefusedLoginIsNamedWithoutThePasswordAndNothingIsWritten) {
  const int before = Count(QStringLiteral("SELECT count(*) FROM records"));
  {
    RecordsWindow window({}, OwnerUrl(), Settings("not-the-one-9c2e"));
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return !prompts.messages.empty(); }));
    EXPECT_EQ(window.History().Table()->rowCount(), 0);
  }
  ASSERT_EQ(prompts.messages.size(), 1u);
  const QString& text = prompts.messages[0].text;
  EXPECT_TRUE(text.startsWith(QStringLiteral("无法打开记录，未写入任何内容。"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("cannot connect"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("9c2e"))) << text.toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM records")), before);
}

}  // namespace
}  // namespace tools
