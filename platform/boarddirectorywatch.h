#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>

namespace plat {

// Reports emulated boards that appear in or disappear from the virtual bus's directory
// (one socket file per board).
class BoardDirectoryWatch final : public QObject {
  Q_OBJECT

 public:
  explicit BoardDirectoryWatch(const QString& directory, QObject* parent = nullptr);

  bool IsWatching() const { return !m_watcher.directories().isEmpty(); }

 signals:
  void added();
  void removed();

 private:
  // Socket file names with their inode numbers: a board started again over the file a killed
  // one left behind keeps the name but not the file.
  using Boards = QHash<QString, quint64>;
  Boards ListBoards() const;
  void Rescan();

  QString m_directory;
  QFileSystemWatcher m_watcher;
  Boards m_boards;
};

}  // namespace plat
