#pragma once

#include <QMainWindow>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QTabWidget;

namespace tools {

class FilterBar;
class HistogramView;
class HistoryView;
class ParetoView;
class PeriodMapView;
class QueryThread;
class RecordView;
class RecordsView;
class YieldView;

// The engineer's window on the records: a filter over every view, the views as tabs, export of
// what the current tab shows. Queries run on a thread of their own; the status bar shows a
// progress bar while any is running. It only reads: the store is opened read-only.
class RecordsWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Opens the server when `serverUrl` is set (a password may come from `settingsFile`),
  // otherwise `file`.
  RecordsWindow(const QString& file, const QString& serverUrl, const QString& settingsFile = {},
                QWidget* parent = nullptr);
  ~RecordsWindow() override;

  FilterBar& Filters() { return *m_filters; }
  QTabWidget& Tabs() { return *m_tabs; }
  HistoryView& History() { return *m_history; }
  RecordView& Record() { return *m_record; }
  YieldView& Yield() { return *m_yield; }
  ParetoView& Pareto() { return *m_pareto; }
  HistogramView& Histogram() { return *m_histogram; }
  PeriodMapView& PeriodMap() { return *m_periodMap; }
  // The newest message of the status bar (a refusal or a failed query, or the store in use).
  QString StatusText() const;

  void ExportTable();
  void ExportPlot();

 signals:
  // The store could not be opened; `message` says which and why.
  void Refused(const QString& message);

 private:
  void BuildMenus();
  void Opened();
  void ShowRefusal(const QString& error);
  void Apply();
  void LoadChoices();
  void RefreshCurrent();
  void ShowFailure(const QString& message);
  RecordsView* Current() const;

  QString m_source;
  std::unique_ptr<QueryThread> m_queries;
  FilterBar* m_filters;
  QTabWidget* m_tabs;
  HistoryView* m_history;
  RecordView* m_record;
  YieldView* m_yield;
  ParetoView* m_pareto;
  HistogramView* m_histogram;
  PeriodMapView* m_periodMap;
  std::vector<RecordsView*> m_views;
  std::vector<bool> m_stale;  // per view: the filter changed since it last asked
  QLabel* m_status;
  QProgressBar* m_progress;
  bool m_open = false;
};

}  // namespace tools
