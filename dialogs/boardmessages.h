#pragma once

#include <QString>

class QWidget;

// The messages that tell the operator a command did not get through to the board. A dialog
// whose exchanges failed says so and stays open, so that the operator can try again or cancel.
namespace boardmessages {

inline const QString kReadFailed = QStringLiteral("参数读取失败！");
inline const QString kWriteFailed = QStringLiteral("参数写入失败！");
// A grid cell past the 64 entries of the expansion table has no channel group to set up.
inline const QString kCellWithoutGroup = QStringLiteral("该单元格没有映射到扩展板通道！");

// A warning box with the platform's default caption.
void Warn(QWidget* owner, const QString& text);

}  // namespace boardmessages
