#pragma once

#include <QCoreApplication>
#include <cstdint>

#include "files/filecommandcontext.h"

namespace plat {
class ProfileFile;
}

// The write-only export of the per-cell parameters in the older layout: one group of
// sections per cell, one key per channel, with the status bar's progress control running.
// It closes with no message when it worked and with "文件保存失败！" when the file could not
// be written or a board read failed (the file is then left as it was).
class CLegacyExport {
  Q_DECLARE_TR_FUNCTIONS(CLegacyExport)

 public:
  explicit CLegacyExport(FileCommandContext context) : m_context(std::move(context)) {}

  void OnSaveLegacyConfigFile();

 private:
  // False when a read did not go through.
  bool ExportCell(plat::ProfileFile& file, int cell);

  FileCommandContext m_context;
};
