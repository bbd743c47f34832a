#pragma once

#include <QtGlobal>

class QWidget;

// The messages that tell the operator a command did not get through to the board. A dialog
// whose exchanges failed says so and stays open, so that the operator can try again or cancel.
namespace boardmessages {

inline constexpr const char* kReadFailed = QT_TRANSLATE_NOOP("boardmessages", "参数读取失败！");
inline constexpr const char* kWriteFailed = QT_TRANSLATE_NOOP("boardmessages", "参数写入失败！");
// A grid cell past the 64 entries of the expansion table has no channel group to set up.
inline constexpr const char* kCellWithoutGroup = QT_TRANSLATE_NOOP("boardmessages", "该单元格没有映射到扩展板通道！");

// A warning box with the platform's default caption and `text` in the interface's language.
void Warn(QWidget* owner, const char* text);

}  // namespace boardmessages
