#include "app/varnostellionplusdlgapp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDateTime>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/demoboard.h"
#include "app/panelrecording.h"
#include "app/varnostellionplusdlgdlg.h"
#include "platform/closerequestwatch.h"
#include "platform/combinedbus.h"
#include "platform/devicenotifier.h"
#include "platform/hidapibus.h"
#include "platform/operatorprompts.h"
#include "platform/singleinstance.h"
#include "platform/stopsignals.h"
#include "platform/virtualbus.h"

namespace {

void ReportFirstPaint(CVarnostellionPlusDlgDlg& window) {
  QObject::connect(
      &window.m_grid, &CColorBar::FramePresented, &window,
      [] {
        std::fprintf(stderr, "first grid painted at %lld\n",
                     static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
      },
      Qt::SingleShotConnection);
}

void ScheduleScreenshot(CVarnostellionPlusDlgDlg& window, const QString& file, int delayMs) {
  QTimer::singleShot(delayMs, &window, [&window, file] {
    const bool written = window.grab().save(file, "PNG");
    std::fprintf(written ? stdout : stderr, "%s %s\n",
                 written ? "screenshot written to" : "could not write the screenshot",
                 file.toLocal8Bit().constData());
    window.close();
  });
}

}  // namespace

void CVarnostellionPlusDlgApp::ReportRefusal(const QString& why, bool onScreen) {
  std::fprintf(stderr, "varnostellion: %s\n", why.toLocal8Bit().constData());
  if (!onScreen) return;
  plat::Prompts().ShowMessage(nullptr, tr("无法使用默认的板卡目录，程序不能启动：\n%1").arg(why),
                              plat::UntitledMessageCaption(), plat::MessageIcon::Error, plat::MessageButtons::Ok);
}

bool CVarnostellionPlusDlgApp::OnScreen() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int CVarnostellionPlusDlgApp::InitInstance(const ProgramOptions& options) {
  const plat::SingleInstance instance(QString::fromLatin1(kInstanceName));
  if (instance.IsAnotherRunning()) {
    plat::Prompts().ShowMessage(nullptr, tr("已经运行了一个程序，禁止同时开启两个相同的程序!"),
                                plat::UntitledMessageCaption(), plat::MessageIcon::Information,
                                plat::MessageButtons::Ok);
    return 0;
  }

  std::unique_ptr<DemoBoard> demo;
  QString boardDirectory = options.boardDirectory;
  if (options.simulate) {
    demo = std::make_unique<DemoBoard>(*options.simulate);
    if (boardDirectory.isEmpty()) boardDirectory = demo->Directory();
  }
  if (boardDirectory.isEmpty()) {
    const std::string refusal = plat::VirtualBus::PrepareDefaultDirectory();
    if (!refusal.empty()) {
      ReportRefusal(QString::fromStdString(refusal), OnScreen());
      return 2;
    }
    boardDirectory = QString::fromStdString(plat::VirtualBus::DefaultDirectory());
  }

  std::vector<std::unique_ptr<plat::HidBus>> buses;
  buses.push_back(std::make_unique<plat::HidapiBus>());
  buses.push_back(std::make_unique<plat::VirtualBus>(boardDirectory.toStdString()));
  plat::CombinedBus bus(std::move(buses));
  plat::DeviceNotifier notifier(boardDirectory);

  std::unique_ptr<PanelRecording> recording;
  if (options.records.enabled) recording = std::make_unique<PanelRecording>(options.records);
  CVarnostellionPlusDlgDlg window(bus, &notifier, recording.get());
  if (options.reportFirstPaint) ReportFirstPaint(window);
  window.OnInitDialog();
  const plat::CloseRequestWatch closeWatch(&window, [&window] { window.RequestCloseAfterCommand(); });
  const plat::StopSignals stopSignals([&window] { window.RequestClose(); });
  if (!options.screenshot.isEmpty()) ScheduleScreenshot(window, options.screenshot, options.screenshotDelayMs);
  window.exec();
  return 0;
}
