/*
 * Static helpers that turn record values into text and colours for display, with the texts passed
 * through tr so they follow the installed translation.
 */
#include "tools/shownvalues.h"

#include <QDateTime>

namespace tools {

QString ShownValues::LocalTime(std::int64_t ms) {
  // fromMSecsSinceEpoch gives local time, so the text follows the machine's time zone.
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ShownValues::Ending(records::Ending ending) {
  switch (ending) {
    case records::Ending::PanelRemoved:
      return tr("取下面板");
    case records::Ending::NextSerial:
      return tr("下一个序列号");
    case records::Ending::BoardLost:
      return tr("测试板断开");
    case records::Ending::ProgramClosed:
      return tr("程序关闭");
  }
  // An enumerator not listed here gives an empty string.
  return {};
}

QString ShownValues::Reason(records::Reason reason) {
  switch (reason) {
    case records::Reason::Open:
      return tr("开路");
    case records::Reason::Short:
      return tr("短路");
    case records::Reason::NeverTouched:
      return tr("未触摸");
  }
  return {};
}

QColor ShownValues::VerdictColor(records::Verdict verdict) {
  switch (verdict) {
    case records::Verdict::Pass:
      return QColor(0x1a, 0x7f, 0x37);
    case records::Verdict::Fail:
      return QColor(0xc0, 0x10, 0x10);
    case records::Verdict::Incomplete:
      // Incomplete, and any verdict not listed, share the colour returned after the switch.
      break;
  }
  return QColor(0x80, 0x60, 0x00);
}

QString ShownValues::Number(std::optional<double> value, int decimals) {
  return value ? QString::number(*value, 'f', decimals) : QStringLiteral("—");
}

// The share is a fraction: 0.875 becomes "87.5%".
QString ShownValues::Percent(double share) { return QString::number(share * 100, 'f', 1) + QLatin1Char('%'); }

QString ShownValues::Channel(int row, int col, int channel) {
  // A negative channel stands for the whole cell, which gets its own wording.
  return channel < 0 ? tr("单元 %1,%2 整体").arg(row).arg(col) : tr("单元 %1,%2 通道 %3").arg(row).arg(col).arg(channel);
}

}  // namespace tools
