/*
 * The records browser's main window: a filter bar above six tabbed views that share one query
 * thread. The views refresh lazily. Apply marks all of them stale, and only the current tab asks
 * for data; switching tabs refreshes the newly shown view if it is stale. Nothing is asked before
 * the thread reports Opened. The File menu exports the current view's table as CSV or its plot as
 * PNG or PDF.
 */
#include "tools/recordswindow.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>

#include "platform/operatorprompts.h"
#include "tools/filterbar.h"
#include "tools/histogramview.h"
#include "tools/historyview.h"
#include "tools/paretoview.h"
#include "tools/periodmapview.h"
#include "tools/querythread.h"
#include "tools/recordview.h"
#include "tools/viewexport.h"
#include "tools/yieldview.h"

namespace tools {

namespace {

// Tables longer than this are written with a progress dialog that can cancel.
constexpr int kRowsWithProgress = 2000;

}  // namespace

RecordsWindow::RecordsWindow(const QString& file, const QString& serverUrl, const QString& settingsFile,
                             QWidget* parent)
    : QMainWindow(parent), m_source(serverUrl.isEmpty() ? file : serverUrl), m_queries(std::make_unique<QueryThread>()) {
  setWindowTitle(tr("测试记录 - %1").arg(m_source));
  m_filters = new FilterBar(this);
  auto* filterBar = new QToolBar(tr("筛选"), this);
  filterBar->setMovable(false);
  filterBar->addWidget(m_filters);
  addToolBar(Qt::TopToolBarArea, filterBar);

  m_tabs = new QTabWidget(this);
  m_history = new HistoryView(*m_queries, m_tabs);
  m_record = new RecordView(*m_queries, m_tabs);
  m_yield = new YieldView(*m_queries, m_tabs);
  m_pareto = new ParetoView(*m_queries, m_tabs);
  m_histogram = new HistogramView(*m_queries, m_tabs);
  m_periodMap = new PeriodMapView(*m_queries, m_tabs);
  m_tabs->addTab(m_history, tr("历史"));
  m_tabs->addTab(m_record, tr("单条记录"));
  m_tabs->addTab(m_yield, tr("良率"));
  m_tabs->addTab(m_pareto, tr("失败柏拉图"));
  m_tabs->addTab(m_histogram, tr("通道分布与 Cpk"));
  m_tabs->addTab(m_periodMap, tr("面板图"));
  // The order here must match the tab order, because a tab's index is used directly as the index
  // into m_views and m_stale.
  m_views = {m_history, m_record, m_yield, m_pareto, m_histogram, m_periodMap};
  // Every view starts stale, so each asks for data the first time it is shown after opening.
  m_stale.assign(m_views.size(), true);
  setCentralWidget(m_tabs);

  m_status = new QLabel(tr("正在打开 %1…").arg(m_source), this);
  m_progress = new QProgressBar(this);
  m_progress->setRange(0, 0);  // busy: a query's length is not known beforehand
  m_progress->setMaximumWidth(160);
  m_progress->hide();
  statusBar()->addWidget(m_status, 1);
  statusBar()->addPermanentWidget(m_progress);
  BuildMenus();
  resize(1280, 800);

  // Every view's query failures end up in the status line.
  for (RecordsView* view : m_views) connect(view, &RecordsView::Failed, this, &RecordsWindow::ShowFailure);
  connect(m_history, &HistoryView::RecordChosen, this, [this](const QString& id) {
    m_record->ShowRecord(id);
    m_tabs->setCurrentWidget(m_record);
  });
  // `stale` is read before switching tabs, because the switch runs RefreshCurrent, which clears
  // the flag. A view that was stale refreshes everything, including the channel just set. A fresh
  // view needs ShowChannel to show it.
  const auto showChannel = [this](const records::ChannelKey& key) {
    m_histogram->SetChannel(key);
    const bool stale = m_stale[m_tabs->indexOf(m_histogram)];
    m_tabs->setCurrentWidget(m_histogram);  // a stale view asks for all it shows as it appears
    if (!stale) m_histogram->ShowChannel(key);
  };
  connect(m_pareto, &ParetoView::ChannelChosen, this, showChannel);
  connect(m_periodMap, &PeriodMapView::ChannelChosen, this, showChannel);
  connect(m_filters, &FilterBar::Applied, this, &RecordsWindow::Apply);
  connect(m_tabs, &QTabWidget::currentChanged, this, &RecordsWindow::RefreshCurrent);
  // The busy bar is visible only while the query thread has requests pending.
  connect(m_queries.get(), &QueryThread::PendingChanged, this, [this](int pending) { m_progress->setVisible(pending > 0); });
  connect(m_queries.get(), &QueryThread::Opened, this, &RecordsWindow::Opened);
  connect(m_queries.get(), &QueryThread::Refused, this, &RecordsWindow::ShowRefusal);
  // Opening happens on the query thread, which answers with either Opened or Refused.
  m_queries->Open(file, serverUrl, settingsFile);
}

// The query thread ends first: no answer then arrives for a view that is being taken down.
RecordsWindow::~RecordsWindow() { m_queries.reset(); }

void RecordsWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("文件(&F)"));
  file->addAction(tr("导出表格为 CSV(&C)…"), this, &RecordsWindow::ExportTable);
  file->addAction(tr("导出图为 PNG 或 PDF(&P)…"), this, &RecordsWindow::ExportPlot);
  file->addSeparator();
  file->addAction(tr("退出(&X)"), this, &QWidget::close);
}

QString RecordsWindow::StatusText() const { return m_status->text(); }

// Setting m_open before Apply lets the first refresh through.
void RecordsWindow::Opened() {
  m_open = true;
  m_status->setText(tr("只读打开：%1").arg(m_source));
  LoadChoices();
  Apply();
}

void RecordsWindow::ShowRefusal(const QString& error) {
  const QString message = tr("无法打开记录，未写入任何内容。\n%1").arg(error);
  m_status->setText(message);
  emit Refused(message);
  plat::Prompts().ShowMessage(this, message, tr("测试记录"), plat::MessageIcon::Error, plat::MessageButtons::Ok);
}

// Both lists are read on the query thread and applied here through a queued call. A list that
// fails to load is silently left out.
void RecordsWindow::LoadChoices() {
  m_queries->Post([this](QSqlDatabase& db) {
    records::RecordQuery query(db);
    QString error;
    const auto stations = query.Stations(error);
    const auto fingerprints = query.Fingerprints({}, error);
    QMetaObject::invokeMethod(this, [this, stations, fingerprints] {
      if (stations) m_filters->SetStations(*stations);
      if (fingerprints) m_filters->SetFingerprints(*fingerprints);
    }, Qt::QueuedConnection);
  });
}

void RecordsWindow::Apply() {
  std::fill(m_stale.begin(), m_stale.end(), true);
  RefreshCurrent();
}

void RecordsWindow::RefreshCurrent() {
  const int index = m_tabs->currentIndex();
  // The flag is cleared before Refresh so the same view is not asked twice for one filter.
  if (!m_open || index < 0 || !m_stale[index]) return;
  m_stale[index] = false;
  m_views[index]->Refresh(m_filters->Filter());
}

void RecordsWindow::ShowFailure(const QString& message) { m_status->setText(message); }

// Expects a current tab. The tabs are all added in the constructor, so one always exists.
RecordsView* RecordsWindow::Current() const { return m_views[m_tabs->currentIndex()]; }

void RecordsWindow::ExportTable() {
  const QTableWidget* table = Current()->Table();
  const std::optional<QString> path =
      plat::Prompts().AskSaveFile(this, tr("CSV 文件(*.csv)|*.csv||"), QStringLiteral("csv"));
  if (!path) return;
  std::unique_ptr<QProgressDialog> dialog;
  // Only tables longer than kRowsWithProgress get a modal dialog. Without one the progress
  // callback always continues.
  if (table->rowCount() > kRowsWithProgress) {
    dialog = std::make_unique<QProgressDialog>(tr("正在导出…"), tr("取消"), 0, table->rowCount(), this);
    dialog->setWindowModality(Qt::WindowModal);
  }
  const auto progress = [&dialog](int done, int) {
    if (!dialog) return true;
    dialog->setValue(done);
    // Processing events keeps the dialog drawn and lets a click on cancel register. A false return
    // from the callback stops the write.
    QApplication::processEvents();
    return !dialog->wasCanceled();
  };
  QString error;
  if (ViewExport::WriteCsv(*table, *path, progress, error)) {
    m_status->setText(tr("已导出 %1").arg(*path));
  } else {
    m_status->setText(error);
    plat::Prompts().ShowMessage(this, error, tr("测试记录"), plat::MessageIcon::Error, plat::MessageButtons::Ok);
  }
}

void RecordsWindow::ExportPlot() {
  QWidget* plot = Current()->Plot();
  // Views whose Plot() returns null get a message suggesting the table export instead.
  if (!plot) {
    plat::Prompts().ShowMessage(this, tr("这个视图没有图，请导出表格。"), tr("测试记录"), plat::MessageIcon::Information,
                                plat::MessageButtons::Ok);
    return;
  }
  const std::optional<QString> path =
      plat::Prompts().AskSaveFile(this, tr("PNG 图像(*.png)|*.png|PDF 文档(*.pdf)|*.pdf||"), QStringLiteral("png"));
  if (!path) return;
  QString error;
  if (ViewExport::WritePlot(*plot, *path, error)) {
    m_status->setText(tr("已导出 %1").arg(*path));
  } else {
    m_status->setText(error);
    plat::Prompts().ShowMessage(this, error, tr("测试记录"), plat::MessageIcon::Error, plat::MessageButtons::Ok);
  }
}

}  // namespace tools
