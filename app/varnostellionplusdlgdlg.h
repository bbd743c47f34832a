#pragma once

#include <QDialog>
#include <QIcon>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "app/boardsearch.h"
#include "app/boardsession.h"
#include "app/cellparameterloader.h"
#include "app/cyclereadings.h"
#include "app/deferredclose.h"
#include "app/loopcontrol.h"
#include "app/windowposter.h"
#include "app/workerthread.h"
#include "device/identity.h"
#include "device/usbchannel.h"
#include "display/colorbar.h"
#include "display/statusbarex.h"
#include "platform/autoresetevent.h"
#include "resources/menubuilder.h"

class QMenu;
class QMenuBar;
class PanelRecording;
struct FileCommandContext;
struct SettingDlgContext;

namespace plat {
class DeviceNotifier;
}

namespace resources {
class DialogBuilder;
}

// Cycles of the single-board and of the expansion measurement loop since the program started.
extern std::atomic<std::int32_t> s_frameCount;
extern std::atomic<std::int32_t> s_frameCountExpansion;

// The main window and test controller: it owns the link to the bridge board, the grid with the
// tester state, the status bar and the dispatcher threads that identify the board and measure,
// and delegates to BoardSession (arrival and identification state), LoopControl (which loop
// runs), CellParameterLoader (a cell's parameters), WindowPoster (changes posted to the
// window) and DeferredClose.
//
// Threads: every public function runs on the user-interface thread. Identification and the
// measurement loops run on dispatcher threads of m_worker, the board search on the search
// thread of m_search; they never touch a widget, but post every window, menu, status-bar and
// progress change to the user-interface thread, in order, and never wait for it.
class CVarnostellionPlusDlgDlg : public QDialog {
  Q_OBJECT

 public:
  // `bus` lists the HID interfaces (real and emulated) the board is searched among; the
  // notifier (if any) delivers their arrivals and removals. `recording` (if any) keeps the test
  // records; it must outlive the window, and the status bar then gains a pane for it.
  CVarnostellionPlusDlgDlg(plat::HidBus& bus, plat::DeviceNotifier* notifier,
                           PanelRecording* recording = nullptr, QWidget* parent = nullptr);
  ~CVarnostellionPlusDlgDlg() override;

  // Dialog initialisation: layout, notices are expected through OnDeviceChange, the first
  // dispatcher and the first search for the board.
  void OnInitDialog();
  // A device notice: event code and device type. A notice of another device changes nothing
  // while the board that is open stays attached; an arrival whose board cannot be opened yet
  // is tried again for a few seconds.
  int OnDeviceChange(unsigned eventCode, unsigned deviceType);
  // The close sequence; afterwards the window closes.
  void OnClose();
  // A close request the window system could not deliver because a modal window blocked the
  // main window while a menu command ran: the window closes as soon as that command has ended.
  void RequestCloseAfterCommand();
  // A request to close from outside the window (a stop signal): the window closes now, or as
  // soon as the menu command that runs has ended.
  void RequestClose();

  // Menu commands by id, as the menu bar and the context menu deliver them.
  void OnCommand(int id);
  // Check marks of a popup about to open, from the local copy of the global parameter block.
  void OnInitMenuPopup(QMenu* popup);
  // The file commands: configuration file save and load, and the legacy export.
  void OnSaveConfigFile();
  void OnLoadConfigFile();
  void OnSaveLegacyConfigFile();
  // The reference dialog for cell (0, 0), and for the cell of the last right-click.
  void OnSettings();
  void OnCellSettings();
  // What the reference dialog is handed: the link, the grid and the cell-parameter loader.
  SettingDlgContext SettingContext();
  // The expansion-board dialog; on "确定" the grid follows the board's new layout.
  void OnExpansionSettings();
  // The device information dialog for the attached board's brand.
  void OnAbout();
  // Opens one more independent camera window; it is destroyed when closed.
  void OnCamera();
  // A right-button press at `point` in the client widget's coordinates: the cell's context menu.
  void OnRButtonDown(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint point);
  // The platform's own context-menu request; consumed, the right-button press shows ours.
  bool OnContextMenu();

  QWidget* Client() const { return m_client; }
  QMenuBar* MenuBar() const { return m_menuBar; }
  QAction* MenuAction(int id) const { return m_menus.Action(id); }
  // Top-level menu at `position` (0 文件, 1 编辑, 2 扩展板设定, 3 帮助).
  QMenu* TopLevelMenu(int position) const;

  // What the window shows of the board.
  using BoardState = ::BoardState;
  BoardState CurrentBoardState() const { return m_session.State(); }

  // Members in the order of construction.
  QIcon m_hIcon;
  CStatusBarEx m_statusBar;
  CUSBChannel m_device;
  CColorBar m_grid;
  CellParameterLoader m_loader{m_device, m_grid};
  CWorkerThread m_worker;
  plat::AutoResetEvent m_evMeasure;
  plat::AutoResetEvent m_evMeasureExpansion;
  plat::AutoResetEvent m_evIdentify;
  std::recursive_mutex m_lockMeasure;
  std::recursive_mutex m_lockMeasureExpansion;
  std::recursive_mutex m_lockIdentify;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  // --- on a dispatcher thread: the wait table's callbacks and what they run ---
  static void MeasureLoop(void* context);
  static void MeasureExpansionLoop(void* context);
  static void IdentifyBoard(void* context);

  void RunMeasureLoop(identity::BoardModel model, std::recursive_mutex& loopLock,
                      std::atomic<std::int32_t>& counter,
                      std::optional<CycleReadings> (CVarnostellionPlusDlgDlg::*cycle)());
  void StartMeasurement(identity::BoardModel model);
  // One cycle's reads; nothing when a read failed or a stop cut the cycle short.
  std::optional<CycleReadings> MeasureOnce();
  std::optional<CycleReadings> MeasureExpansionOnce();
  bool FinishCycle(const CycleReadings& readings, CUSBHardWare::StepMark start);
  void MarkMeasuredCells(const GlobalBlock& global, const CUSBChannel::ExpansionTable& table);
  bool LoadExpansionParameters();
  bool DriveOutputs(std::int32_t failing, CUSBHardWare::StepMark cycleStart);
  bool DriveNoVerdict();
  bool RunIdentification();
  bool StartupPulse();
  bool LoadSingleBoardParameters();

  // --- on a dispatcher or on the user-interface thread (the settings commands); the link
  // keeps their exchanges apart ---
  std::optional<CUSBChannel::Block> ReadIdentityPage();
  // Nothing when the board did not answer.
  std::optional<QString> ReadDeviceType();

  // --- on the search thread ---
  void SearchBoard();

  // --- on the user-interface thread ---
  void RegisterBoardNotifications();
  void InitLayout();
  void ShowNotConnected();
  void ShowRecordingPane();
  void OnSize();
  void BuildMenus();
  void BuildSystemMenu();
  void SetTopLevelMenusEnabled(bool enabled);
  void SetMenuItemEnabled(int id, bool enabled);

  // `found`: the search opened a board.
  void OnSearchResult(bool found);
  void OnBoardArrived();
  // The window shows the board as found and the dispatcher identifies it.
  void BeginIdentification();
  void ReportUnopenableBoard();
  void EnterNoBoardState();

  void ToggleIndication();
  void ToggleFlag(std::uint8_t bit);
  FileCommandContext FileContext();

  // The window title for a frame count, made on the user-interface thread.
  static QString FrameTitle(std::int32_t frame);
  // --- from any thread: posted to the user-interface thread, in order ---
  void PostPane(int pane, std::function<void(CStatusBarEx&)> edit);
  void PostProgressRange(int maximum);
  void PostProgressStep();
  void PostModelMenus(bool known, bool settings, bool expansion);

  plat::DeviceNotifier* m_notifier;
  PanelRecording* m_recording;
  QMenuBar* m_menuBar = nullptr;
  QWidget* m_client = nullptr;
  QWidget* m_gridItem = nullptr;
  resources::MenuBuilder m_menus;
  std::unique_ptr<resources::DialogBuilder> m_layout;
  WindowPoster m_poster{*this, &CVarnostellionPlusDlgDlg::FrameTitle};
  bool m_closing = false;  // user-interface thread
  DeferredClose m_deferredClose;
  BoardSession m_session{[this] { m_search.Request(); }};
  LoopControl m_loops;

  // Last: its thread ends before anything it reaches goes.
  BoardSearch m_search{[this] { SearchBoard(); }};
};
