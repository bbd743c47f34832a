// Menu commands, the menu update and the close sequence of the main window.
#include <QApplication>
#include <QMenu>
#include <QThread>
#include <thread>

#include "app/panelrecording.h"
#include "app/varnostellionplusdlgdlg.h"
#include "resources/resourceids.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr std::chrono::milliseconds kCloseSettle{200};

// The check mark of a command, from the flags and indication switch of the local copy; no
// value for commands without a check mark.
std::optional<bool> CheckMarkOf(int id, const GlobalBlock& global) {
  switch (id) {
    case resources::ID_EDIT_INDICATION: return global.U8(GlobalBlock::GUIOVERD) != 0;
    case resources::ID_BUZZER_ENABLE: return global.Flag(GlobalBlock::BUZZERENABLE);
    case resources::ID_BUZZER_INVERT: return global.Flag(GlobalBlock::BUZZERINVERT);
    case resources::ID_LED_ENABLE: return global.Flag(GlobalBlock::LEDENABLE);
    case resources::ID_LED_INVERT: return global.Flag(GlobalBlock::LEDINVERT);
    default: return std::nullopt;
  }
}

}  // namespace

void CVarnostellionPlusDlgDlg::OnInitMenuPopup(QMenu* popup) {
  const GlobalBlock global = m_device.GetGlobalBlock();
  for (QAction* action : popup->actions()) {
    if (action->isSeparator() || action->menu() != nullptr) continue;
    const std::optional<bool> checked = CheckMarkOf(action->data().toInt(), global);
    if (!checked) continue;
    action->setCheckable(true);
    action->setChecked(*checked);
  }
}

void CVarnostellionPlusDlgDlg::OnCommand(int id) {
  // A menu that was still open when the close sequence began reaches the board no more.
  if (m_closing) return;
  m_deferredClose.BeginCommand();
  switch (id) {
    case resources::ID_EDIT_INDICATION:
      ToggleIndication();
      break;
    case resources::ID_EDIT_CLEAR_INDICATION:
      m_grid.ClearOverMarks();
      break;
    case resources::ID_BUZZER_ENABLE:
      ToggleFlag(GlobalBlock::BUZZERENABLE);
      break;
    case resources::ID_BUZZER_INVERT:
      ToggleFlag(GlobalBlock::BUZZERINVERT);
      break;
    case resources::ID_LED_ENABLE:
      ToggleFlag(GlobalBlock::LEDENABLE);
      break;
    case resources::ID_LED_INVERT:
      ToggleFlag(GlobalBlock::LEDINVERT);
      break;
    case resources::ID_FILE_SAVE_CONFIG:
      OnSaveConfigFile();
      break;
    case resources::ID_FILE_LOAD_CONFIG:
      OnLoadConfigFile();
      break;
    case resources::ID_FILE_SAVE_LEGACY:
      OnSaveLegacyConfigFile();
      break;
    case resources::ID_EDIT_SETTINGS:
      OnSettings();
      break;
    case resources::ID_CELL_SETTINGS:
      OnCellSettings();
      break;
    case resources::ID_EXPANSION_SETTINGS:
      OnExpansionSettings();
      break;
    case resources::ID_HELP_ABOUT:
      OnAbout();
      break;
    case resources::ID_EDIT_CAMERA:
      OnCamera();
      break;
    default:
      break;
  }
  if (m_deferredClose.EndCommand()) close();
}

void CVarnostellionPlusDlgDlg::RequestCloseAfterCommand() { m_deferredClose.Request(); }

void CVarnostellionPlusDlgDlg::RequestClose() {
  if (m_deferredClose.CommandRunning()) {
    m_deferredClose.Request();
    return;
  }
  close();
}

// The switch is stored only from a block that was read; the grid follows what the board holds.
void CVarnostellionPlusDlgDlg::ToggleIndication() {
  m_grid.ClearOverMarks();
  std::lock_guard channel(m_device.ChannelLock());
  if (!m_device.LoadGlobalBlock()) return;
  GlobalBlock global = m_device.GetGlobalBlock();
  global.SetU8(GlobalBlock::GUIOVERD, global.U8(GlobalBlock::GUIOVERD) == 0 ? 1 : 0);
  m_device.SetGlobalBlock(global);
  if (!m_device.StoreGlobalBlock()) {
    m_device.LoadGlobalBlock();  // the copy goes back to what the board holds, if it answers
    return;
  }
  m_grid.m_overIndication.store(global.U8(GlobalBlock::GUIOVERD), kRelaxed);
}

void CVarnostellionPlusDlgDlg::ToggleFlag(std::uint8_t bit) {
  const bool current = m_device.GetGlobalBlock().Flag(bit);
  {
    std::lock_guard channel(m_device.ChannelLock());
    m_device.ModifyPageBits(current ? 0 : bit, bit);
  }
  m_device.LoadGlobalBlock();
}

// The loops are parked before the outputs go off, so that no cycle can switch them on again.
// Every output change is tried even when the board has stopped answering, and made from the
// block as last known when the board's reply cannot be vouched for; then the link is
// closed, so that nothing that still runs (an open menu, an identification that a stop cut
// short) reaches the board after the last change.
void CVarnostellionPlusDlgDlg::OnClose() {
  if (m_closing) return;
  m_closing = true;
  m_session.StopRetry();
  m_search.Stop();
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  m_worker.Pause();
  m_device.InsistOnSending();
  constexpr auto kAnyway = CUSBChannel::Unvouched::WriteLastKnown;
  m_device.SetOutput(CUSBChannel::OUTPUT_BUZZER, 0, kAnyway);
  m_device.SetOutput(CUSBChannel::OUTPUT_LAMP_A, 0, kAnyway);
  m_device.SetOutput(CUSBChannel::OUTPUT_CLEARED_AT_CLOSE, 0, kAnyway);
  m_device.SetOutput(CUSBChannel::OUTPUT_LAMP_B, 0, kAnyway);
  m_device.SetOutput(CUSBChannel::OUTPUT_SESSION, 0, kAnyway);
  m_device.SetOutput(CUSBChannel::OUTPUT_START_AND_CLOSE, 1, kAnyway);
  m_device.Close();
  std::this_thread::sleep_for(kCloseSettle);
  while (!m_worker.Stop()) {
  }
  // No cycle reaches the records any more: the open test ends as closed by the program.
  if (m_recording) m_recording->Close();
  std::this_thread::sleep_for(kCloseSettle);
}
