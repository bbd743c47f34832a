#include "app/recordingpane.h"

namespace {

const QColor kFaultBack(255, 0, 0);
const QColor kFaultText(255, 255, 255);
const QColor kPassBack(0, 255, 0);
const QColor kPassText(0, 0, 255);
const QColor kFailBack(255, 255, 0);
const QColor kFailText(255, 0, 0);
const QColor kPlainText(0, 0, 0);

}  // namespace

RecordingPane RecordingPane::From(const State& state) {
  RecordingPane pane;
  pane.details = Details(state);
  const records::RecorderStatus& recorder = state.recorder;
  QString fault;
  if (!recorder.fault.isEmpty()) {
    fault = tr("记录无法写入，%1 条等待").arg(recorder.waiting);
  } else if (!state.setupFault.isEmpty()) {
    fault = tr("记录服务器不可用");
  } else if (state.upload && !state.upload->lastError.isEmpty()) {
    fault = tr("记录服务器未连接，%1 条待上传").arg(state.upload->waiting);
  } else if (state.refusal != records::SerialInput::Refusal::None) {
    fault = RefusalText(state.refusal);
  }
  if (!fault.isEmpty()) {
    pane.text = fault;
    pane.textColor = kFaultText;
    pane.backColor = kFaultBack;
    pane.filled = true;
    return pane;
  }
  pane.text = SerialPart(state);
  const QString verdict = VerdictPart(recorder.lastVerdict);
  if (!verdict.isEmpty()) pane.text += QStringLiteral("  ") + verdict;
  pane.textColor = kPlainText;
  if (recorder.lastVerdict == records::Verdict::Pass) {
    pane.textColor = kPassText;
    pane.backColor = kPassBack;
    pane.filled = true;
  } else if (recorder.lastVerdict == records::Verdict::Fail) {
    pane.textColor = kFailText;
    pane.backColor = kFailBack;
    pane.filled = true;
  }
  return pane;
}

QString RecordingPane::SerialPart(const State& state) {
  if (!state.typed.isEmpty()) return tr("扫描：%1").arg(state.typed);
  if (state.recorder.serial.isEmpty()) return tr("序列号：无");
  return tr("序列号：%1").arg(state.recorder.serial);
}

QString RecordingPane::VerdictPart(std::optional<records::Verdict> verdict) {
  if (!verdict) return {};
  switch (*verdict) {
    case records::Verdict::Pass:
      return tr("上一片：合格");
    case records::Verdict::Fail:
      return tr("上一片：不合格");
    case records::Verdict::Incomplete:
      return tr("上一片：未完成");
  }
  return {};
}

QString RecordingPane::RefusalText(records::SerialInput::Refusal refusal) {
  switch (refusal) {
    case records::SerialInput::Refusal::ControlCharacters:
      return tr("序列号无效：含控制字符");
    case records::SerialInput::Refusal::TooLong:
      return tr("序列号无效：超过 %1 个字符").arg(records::SerialInput::kMaxLength);
    case records::SerialInput::Refusal::Empty:
      return tr("序列号无效：为空");
    case records::SerialInput::Refusal::NoMatch:
      return tr("序列号无效：格式不符");
    case records::SerialInput::Refusal::None:
      break;
  }
  return {};
}

// The causes come from the stores in English, as on standard error, where an administrator
// looks them up.
QString RecordingPane::Details(const State& state) {
  QStringList lines;
  if (!state.recorder.fault.isEmpty()) lines << state.recorder.fault;
  if (!state.setupFault.isEmpty()) lines << state.setupFault;
  if (state.upload && !state.upload->lastError.isEmpty()) lines << state.upload->lastError;
  if (state.upload && state.upload->waiting > 0) lines << tr("待上传：%1 条").arg(state.upload->waiting);
  return lines.join(QLatin1Char('\n'));
}
