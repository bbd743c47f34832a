// Arrival, removal and identification of the bridge board.
#include <QMessageBox>
#include <cstdio>
#include <thread>

#include "app/safepointlock.h"
#include "app/varnostellionplusdlgdlg.h"
#include "app/panelrecording.h"
#include "device/firmwareinfo.h"
#include "device/identity.h"
#include "platform/devicenotice.h"
#include "dialogs/boardmessages.h"
#include "platform/operatorprompts.h"

namespace {

constexpr std::chrono::milliseconds kPulse{100};

}  // namespace

int CVarnostellionPlusDlgDlg::OnDeviceChange(unsigned eventCode, unsigned deviceType) {
  if (eventCode != plat::DBT_DEVICEARRIVAL && eventCode != plat::DBT_DEVICEREMOVECOMPLETE) return 0;
  if (m_closing) return 0;
  if (deviceType == plat::DBT_DEVTYP_OEM) {
    plat::Prompts().ShowMessage(this, QStringLiteral("DBT_DEVTYP_OEM"), QString(),
                                plat::MessageIcon::None, plat::MessageButtons::Ok);
    return 0;
  }
  if (deviceType != plat::DBT_DEVTYP_DEVICEINTERFACE) return 0;
  // Every HID interface is announced; while the board that is open is still attached, the
  // notice was another device's.
  const bool boardShown = m_session.State() != BoardState::NoBoard;
  if (eventCode == plat::DBT_DEVICEARRIVAL) {
    if (boardShown && m_device.IsBoardPresent()) return 0;
    m_session.ExpectArrival();
    m_search.Request();
  } else {
    if (m_device.IsBoardPresent()) return 0;
    EnterNoBoardState();
  }
  return 0;
}

// On the search thread: what the search found becomes the link's board at once, and the
// window learns of it in turn.
void CVarnostellionPlusDlgDlg::SearchBoard() {
  const bool found = m_device.Connect() == CUSBChannel::ConnectResult::BoardFound;
  m_poster.Post([this, found] { OnSearchResult(found); });
}

// A board that was announced but not found yet is looked for again for a few seconds; the
// first search at start-up is not repeated.
void CVarnostellionPlusDlgDlg::OnSearchResult(bool found) {
  if (m_closing) return;
  const bool startup = m_session.TakeStartupSearch();
  if (found) {
    if (startup) m_statusBar.m_progress.setValue(0);
    OnBoardArrived();
  } else if (startup) {
    setWindowTitle(tr("设备已经断开"));
    SetTopLevelMenusEnabled(false);
    ReportUnopenableBoard();
  } else if (!m_session.RetryAfterMiss()) {
    ReportUnopenableBoard();
  }
}

// A board that is there but cannot be opened would otherwise look like no board at all: it is
// named once per arrival, on standard error for whoever started the program and in a message
// box for the operator, with the fix.
void CVarnostellionPlusDlgDlg::ReportUnopenableBoard() {
  const std::vector<CUSBHardWare::Unopenable> unopenable = m_device.UnopenableBoards();
  if (unopenable.empty()) return;
  QStringList paths;
  for (const CUSBHardWare::Unopenable& board : unopenable) {
    std::fprintf(stderr,
                 "varnostellion: the tester board at %s cannot be opened (%s); install the udev rule "
                 "udev/70-varnostellion.rules as the README says under \"A real board on Linux\", then plug "
                 "the board in again\n",
                 board.path.c_str(), board.reason.c_str());
    paths << QString::fromStdString(board.path) + QStringLiteral(" (") + QString::fromStdString(board.reason) +
                 QStringLiteral(")");
  }
  plat::Prompts().ShowMessage(this, tr("检测到测试板，但无法打开：\n%1\n请安装 udev 规则后重新插入测试板。").arg(paths.join('\n')),
                              QString(), plat::MessageIcon::Warning, plat::MessageButtons::Ok);
}

void CVarnostellionPlusDlgDlg::OnBoardArrived() {
  m_session.StopRetry();
  BeginIdentification();
  SetTopLevelMenusEnabled(true);
}

void CVarnostellionPlusDlgDlg::BeginIdentification() {
  m_session.BeginArrival();
  setWindowTitle(tr("USB设备已经插入"));
  m_statusBar.ShowProgress();
  m_evIdentify.Set();
}

void CVarnostellionPlusDlgDlg::EnterNoBoardState() {
  if (m_recording && m_session.State() != BoardState::NoBoard) m_recording->OnBoardLost();
  m_session.EnterNoBoard();
  setWindowTitle(tr("设备已经断开"));
  m_statusBar.HideProgress();
  ShowNotConnected();
  SetTopLevelMenusEnabled(false);
}

void CVarnostellionPlusDlgDlg::IdentifyBoard(void* context) {
  auto* self = static_cast<CVarnostellionPlusDlgDlg*>(context);
  const std::uint32_t arrival = self->m_session.Arrival();
  if (self->RunIdentification()) return;
  // A board that cannot be identified is shown as no board at all, never with zeros; it is
  // identified again at its next arrival.
  self->m_poster.Post([self, arrival] {
    if (self->m_session.IsCurrent(arrival) && !self->m_closing) self->EnterNoBoardState();
  });
}

// The beep that tells the operator a board was found. False when an exchange failed or a stop
// came in between.
bool CVarnostellionPlusDlgDlg::StartupPulse() {
  if (!m_device.SetOutput(CUSBChannel::OUTPUT_START_AND_CLOSE, 1) || !m_device.SetOutput(CUSBChannel::OUTPUT_BUZZER, 1)) {
    return false;
  }
  if (!m_worker.SleepFor(kPulse)) return false;
  return m_device.QueryStatus() && m_device.SetOutput(CUSBChannel::OUTPUT_SESSION, 1) &&
         m_device.SetOutput(CUSBChannel::OUTPUT_START_AND_CLOSE, 1) &&
         m_device.SetOutput(CUSBChannel::OUTPUT_BUZZER, 0) && m_worker.SleepFor(kPulse);
}

std::optional<CUSBChannel::Block> CVarnostellionPlusDlgDlg::ReadIdentityPage() {
  return m_device.ReadInStep<CUSBChannel::Block>(
      [this](CUSBChannel::Block& page) { return m_device.ReadPage(CUSBChannel::PAGE_IDENTITY, page); });
}

std::optional<QString> CVarnostellionPlusDlgDlg::ReadDeviceType() {
  const std::optional<CUSBChannel::Block> page = ReadIdentityPage();
  if (!page) return std::nullopt;
  return identity::CodeAt(*page, identity::kDeviceTypeOffset);
}

// False when the board did not answer, a reply turned out not to be its answer, or a stop
// came: the window then shows no board.
bool CVarnostellionPlusDlgDlg::RunIdentification() {
  const SafePointLock identify(m_worker, m_lockIdentify);
  const CUSBHardWare::StepMark start = m_device.MarkSteps();
  if (!identify.Held() || !StartupPulse() || !m_worker.SafePoint()) return false;
  PostPane(0, [](CStatusBarEx& bar) {
    bar.m_paneText[0] = tr("设备已经插入");
    bar.m_paneTextColor[0] = QColor(0, 0, 255);
    bar.m_paneBackColor[0] = QColor(0, 255, 0);
    bar.m_paneStyle[0] = PANE_FILLED;
  });
  const std::optional<CUSBChannel::Block> idPage = ReadIdentityPage();
  if (!idPage || !m_worker.SafePoint()) return false;
  const QString deviceId = identity::DeviceIdText(*idPage);
  records::BoardFacts facts{identity::DeviceId(*idPage).toStdString(), {}, {}};
  PostPane(1, [deviceId](CStatusBarEx& bar) {
    bar.m_paneText[1] = deviceId;
    bar.m_paneTextColor[1] = QColor(50, 50, 255);
    bar.m_paneBackColor[1] = QColor(0, 255, 0);
    bar.m_paneStyle[1] = PANE_FILLED;
  });
  const std::optional<CUSBChannel::Block> brandPage = ReadIdentityPage();
  if (!brandPage || !m_worker.SafePoint()) return false;
  const QString vendor = identity::VendorLine(identity::CodeAt(*brandPage, identity::kBrandOffset));
  PostPane(2, [vendor](CStatusBarEx& bar) {
    bar.m_paneText[2] = vendor;
    bar.m_paneTextColor[2] = QColor(0, 0, 255);
    bar.m_paneStyle[2] = PANE_FILLED;
    bar.m_paneAlign[2] = TEXT_RIGHT;
  });

  const std::optional<QString> deviceType = ReadDeviceType();
  if (!deviceType || !m_worker.SafePoint()) return false;
  const identity::BoardModel model = identity::ModelOf(*deviceType);
  facts.model = deviceType->toStdString();
  switch (model) {
    case identity::BoardModel::SingleBoard:
      PostModelMenus(true, true, false);
      PostProgressRange(1);
      if (!LoadSingleBoardParameters()) return false;
      break;
    case identity::BoardModel::Expansion:
      PostModelMenus(true, false, true);
      if (!LoadExpansionParameters()) return false;
      break;
    case identity::BoardModel::Unrecognised:
      PostModelMenus(false, false, false);
      break;
  }
  StartMeasurement(model);
  if (!m_worker.SafePoint() || !m_device.LoadFirmwareInfo() || !m_device.LoadGlobalBlock() ||
      !m_device.InStepSince(start)) {
    return false;
  }
  if (m_recording) {
    facts.firmware = firmwareinfo::VersionText(m_device.GetFirmwareInfo()).toStdString();
    m_recording->OnBoardIdentified(facts);
  }
  const std::uint32_t arrival = m_session.Arrival();
  m_poster.Post([this, arrival] {
    m_statusBar.HideProgress();
    m_session.MarkIdentified(arrival);
  });
  return true;
}

bool CVarnostellionPlusDlgDlg::LoadSingleBoardParameters() {
  if (!m_device.LoadGlobalBlock()) return false;
  m_grid.m_rows = 1;
  m_grid.m_cols = 1;
  if (!m_loader.ReloadSingleCell()) return false;
  PostProgressStep();
  return true;
}
