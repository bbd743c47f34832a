/*
 * Builds a serial from key events. Printable characters are kept up to kMaxLength, while control
 * characters and overlong input only set flags. Enter checks the collected text against the
 * pattern and records either the accepted serial or a refusal with its reason.
 */
#include "records/serialinput.h"

#include <Qt>

namespace records {

// anchoredPattern makes the pattern match the whole serial, not a part of it.
SerialInput::SerialInput(const QString& pattern) : m_pattern(QRegularExpression::anchoredPattern(pattern)) {}

SerialInput::Outcome SerialInput::Feed(int key, const QString& text) {
  // Both the main Return key and the keypad Enter end a serial.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return Finish();
  if (key == Qt::Key_Escape) {
    m_typed.clear();
    m_tooLong = m_control = false;
    return Outcome::Cleared;
  }
  if (text.isEmpty()) return Outcome::Ignored;
  for (const QChar c : text) {
    // The rest of the text is still read, so the refusal waits for Enter instead of leaving half a
    // serial behind.
    if (!c.isPrint()) {
      m_control = true;  // a scanner set up to send control codes; refuse the whole serial
      continue;
    }
    // Keep only the allowed length plus one, so a runaway input cannot grow without bound.
    if (m_typed.size() >= kMaxLength) {
      m_tooLong = true;
      continue;
    }
    m_typed.append(c);
  }
  return Outcome::Typing;
}

SerialInput::Outcome SerialInput::Finish() {
  // Copied and reset before judging, so every Enter starts the next serial from nothing, whether
  // this one is accepted or refused.
  const QString typed = m_typed;
  const bool tooLong = m_tooLong;
  const bool control = m_control;
  m_typed.clear();
  m_tooLong = m_control = false;
  // Order of refusals: control characters, then length, then empty, then pattern; a 70-character
  // serial containing a tab is refused for its control characters.
  if (control) {
    m_refusal = Refusal::ControlCharacters;
    m_reason = QStringLiteral("the serial contains control characters");
  } else if (tooLong) {
    m_refusal = Refusal::TooLong;
    m_reason = QStringLiteral("the serial is longer than %1 characters").arg(kMaxLength);
  } else if (typed.isEmpty()) {
    m_refusal = Refusal::Empty;
    m_reason = QStringLiteral("the serial is empty");
  } else if (!m_pattern.match(typed).hasMatch()) {
    m_refusal = Refusal::NoMatch;
    m_reason = QStringLiteral("the serial \"%1\" does not match %2").arg(typed, m_pattern.pattern());
  } else {
    m_serial = typed;
    m_reason.clear();
    m_refusal = Refusal::None;
    return Outcome::Accepted;
  }
  // A refusal leaves Serial() at the last accepted serial.
  return Outcome::Refused;
}

}  // namespace records
