#include "files/legacyexport.h"

#include "device/usbchannel.h"
#include "display/colorbar.h"
#include "display/statusbarex.h"
#include "files/configvalues.h"
#include "platform/operatorprompts.h"
#include "platform/profilefile.h"

namespace {

constexpr std::size_t kChannels = 32;

QString Number(std::int64_t value) { return QString::number(value); }

QString ChannelKey(std::size_t channel) { return QString::asprintf("CH%02d", static_cast<int>(channel)); }

}  // namespace

void CLegacyExport::OnSaveLegacyConfigFile() {
  const std::optional<QString> path =
      plat::Prompts().AskSaveFile(m_context.owner, ConfigFileFilter(), QStringLiteral(".txt"));
  if (!path) return;
  CUSBChannel& device = m_context.device;
  const int rows = m_context.grid.m_rows.load();
  const int cols = m_context.grid.m_cols.load();
  const int cells = FileCellCount(rows, cols);
  plat::ProfileFile file = plat::ProfileFile::Open(*path);
  CStatusBarEx& bar = m_context.statusBar;
  bar.ShowProgress();
  bar.m_progress.setRange(0, cells);
  bar.m_progress.setValue(0);
  const QString global = QStringLiteral("GLOBAL");
  file.Write(global, QStringLiteral("FPCTEST"), Number(m_context.grid.m_overIndication.load()));
  file.Write(global, QStringLiteral("COL"), Number(cols));
  file.Write(global, QStringLiteral("ROW"), Number(rows));
  // One read sequence: the file is saved only from replies that all came in step.
  const bool read = device.RunReadSequence([&] {
    for (int cell = 0; cell < cells; ++cell) {
      if (!ExportCell(file, cell)) return false;
      QProgressBar& progress = bar.m_progress;
      progress.setValue(std::min(progress.value() + 1, progress.maximum()));
    }
    return true;
  });
  bar.HideProgress();
  const bool saved = read && file.Save(*path);
  if (saved) return;
  plat::Prompts().ShowMessage(m_context.owner, tr("文件保存失败！"), tr("参数保存"),
                              plat::MessageIcon::Warning, plat::MessageButtons::Ok);
}

bool CLegacyExport::ExportCell(plat::ProfileFile& file, int cell) {
  CUSBChannel& device = m_context.device;
  auto section = [cell](const char* format) { return QString::asprintf(format, cell); };
  auto writeChannels = [&](const QString& name, CellBlockKind kind) {
    CUSBChannel::Block block{};
    if (!device.ReadCellBlock(kind, cell, block)) return false;
    const configvalues::Words words = configvalues::WordsOf(block);
    for (std::size_t k = 0; k < kChannels; ++k) {
      file.Write(name, ChannelKey(k), Number(kind == CellBlockKind::MASK ? block[k] : words[k]));
    }
    return true;
  };

  if (!device.LoadCellSettings(cell)) return false;
  const GlobalBlock settings = GlobalBlock::FromCellSettings(device.GetCellSettings());
  const QString offset = section("PAGE%02d_OFFSET");
  file.Write(offset, section("PAGE%02d_OFFSETTYPE"), Number(settings.U8(GlobalBlock::TYPE)));
  file.Write(offset, section("PAGE%02d_PERCENTAGE"), Number(settings.U16(GlobalBlock::PERCENTAGE)));
  file.Write(offset, section("PAGE%02d_OFFSETUPPER"), Number(settings.U16(GlobalBlock::ALLOWEDTHRES_HIGH)));
  file.Write(offset, section("PAGE%02d_OFFSETLOWER"), Number(settings.U16(GlobalBlock::ALLOWEDTHRES_LOW)));
  if (!writeChannels(section("PAGE%02d_REFDATA"), CellBlockKind::REFERENCE) ||
      !writeChannels(section("PAGE%02d_THRESHOLDHIGH"), CellBlockKind::THRESHOLD_HIGH) ||
      !writeChannels(section("PAGE%02d_THRESHOLDLOW"), CellBlockKind::THRESHOLD_LOW)) {
    return false;
  }
  // "DATARANG" without its final E is the section name of the older layout.
  file.Write(section("PAGE%02d_DATARANG"), QStringLiteral("MAX"), Number(settings.U16(GlobalBlock::VIEWDATARANGE_MAX)));
  file.Write(section("PAGE%02d_DATARANGE"), QStringLiteral("MIN"), Number(settings.U16(GlobalBlock::VIEWDATARANGE_MIN)));
  return writeChannels(section("PAGE%02d_MASK"), CellBlockKind::MASK);
}
