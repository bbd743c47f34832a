// The openers of the expansion-board dialog and the device information dialog.
#include "app/varnostellionplusdlgdlg.h"
#include "device/identity.h"
#include "dialogs/boardmessages.h"
#include "dialogs/expanddlg.h"
#include "dialogs/useraboutdlg.h"

// The grid follows the layout only once the board's new block and table are read back.
void CVarnostellionPlusDlgDlg::OnExpansionSettings() {
  CExpandDlg dialog(m_device, this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!m_device.LoadGlobalBlock() || !m_device.LoadExpansionTable()) {
    boardmessages::Warn(this, boardmessages::kReadFailed);
    return;
  }
  const GlobalBlock global = m_device.GetGlobalBlock();
  m_grid.m_rows = global.U8(GlobalBlock::EXPANDBOARDROW);
  m_grid.m_cols = global.U8(GlobalBlock::EXPANDBOARDCOL);
  m_device.ParametersChanged();
}

void CVarnostellionPlusDlgDlg::OnAbout() {
  const std::optional<CUSBChannel::Block> page = ReadIdentityPage();
  if (!page) {
    boardmessages::Warn(this, boardmessages::kReadFailed);
    return;
  }
  CUserAboutDlg dialog(m_device, this);
  dialog.m_brandCode = identity::CodeAt(*page, identity::kBrandOffset);
  dialog.exec();
}
