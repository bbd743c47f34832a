#include "platform/boarddirectorywatch.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace plat {

BoardDirectoryWatch::BoardDirectoryWatch(const QString& directory, QObject* parent)
    : QObject(parent), m_directory(directory) {
  // The directory must exist to be watched; a board plugged in later creates its socket here.
  // Its mode is the owner's business: a directory given on the command line may be shared.
  QDir().mkpath(directory);
  m_watcher.addPath(directory);
  m_boards = ListBoards();
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &BoardDirectoryWatch::Rescan);
}

BoardDirectoryWatch::Boards BoardDirectoryWatch::ListBoards() const {
  Boards boards;
  const QDir directory(m_directory);
  for (const QString& name : directory.entryList({QStringLiteral("*.sock")}, QDir::System | QDir::Files)) {
    struct stat status {};
    if (stat(QFile::encodeName(directory.filePath(name)).constData(), &status) == 0) boards.insert(name, status.st_ino);
  }
  return boards;
}

// A file replaced under the same name is the old board's removal and a new board's arrival.
void BoardDirectoryWatch::Rescan() {
  const Boards now = ListBoards();
  qsizetype arrivals = 0;
  qsizetype removals = 0;
  for (auto board = now.cbegin(); board != now.cend(); ++board) {
    if (m_boards.value(board.key(), 0) != board.value()) ++arrivals;
  }
  for (auto board = m_boards.cbegin(); board != m_boards.cend(); ++board) {
    if (now.value(board.key(), 0) != board.value()) ++removals;
  }
  m_boards = now;
  for (qsizetype i = 0; i < removals; ++i) emit removed();
  for (qsizetype i = 0; i < arrivals; ++i) emit added();
}

}  // namespace plat
