#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QString>
#include <optional>

#include "records/recorderstatus.h"
#include "records/serialinput.h"
#include "records/uploadstatus.h"

// What the status bar's last pane tells the operator about the records: the serial the next
// or current panel gets (or what the scanner is typing), the last panel's verdict, and any
// fault that keeps records waiting, with their number. A fault outranks everything else,
// since a record that never reaches its store is the one thing the operator must not miss.
//
// Pure formatting in the interface's language; callable from any thread.
class RecordingPane {
  Q_DECLARE_TR_FUNCTIONS(RecordingPane)

 public:
  struct State {
    records::RecorderStatus recorder;
    std::optional<records::UploadStatus> upload;  // none: no line server is configured
    QString typed;                                // what the scanner has typed so far
    records::SerialInput::Refusal refusal = records::SerialInput::Refusal::None;  // the last Enter's
    QString setupFault;  // the line server cannot be used at all (its URL, its password)
  };

  QString text;
  QString details;  // the whole story, in the status bar's tool tip
  QColor textColor;
  QColor backColor;
  bool filled = false;

  static RecordingPane From(const State& state);

 private:
  static QString SerialPart(const State& state);
  static QString VerdictPart(std::optional<records::Verdict> verdict);
  static QString RefusalText(records::SerialInput::Refusal refusal);
  static QString Details(const State& state);
};
