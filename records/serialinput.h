#pragma once

#include <QRegularExpression>
#include <QString>

// Collects a serial typed into the main window; a barcode scanner types it like a keyboard and
// ends it with Enter. Escape clears what was typed.
//
// Fed from the user-interface thread's key events; not thread-safe.
namespace records {

class SerialInput {
 public:
  enum class Outcome {
    Typing,    // the key was taken, the serial is not finished
    Ignored,   // not a key for the serial (a modifier, a function key); let the window have it
    Cleared,   // Escape: what was typed is gone
    Accepted,  // Enter ended a serial that matches the pattern: Serial()
    Refused,   // Enter ended a serial that does not: Reason()
  };

  // Why Enter refused a serial, for a message in the operator's language.
  enum class Refusal { None, ControlCharacters, TooLong, Empty, NoMatch };

  static constexpr int kMaxLength = 64;

  explicit SerialInput(const QString& pattern);

  // `key` is a Qt::Key, `text` the text the key event carries.
  Outcome Feed(int key, const QString& text);

  const QString& Typed() const { return m_typed; }
  const QString& Serial() const { return m_serial; }
  // The last refusal in plain English words, for standard error; empty after an acceptance.
  const QString& Reason() const { return m_reason; }
  Refusal LastRefusal() const { return m_refusal; }

 private:
  Outcome Finish();

  QRegularExpression m_pattern;  // matched whole
  QString m_typed;
  QString m_serial;
  QString m_reason;
  Refusal m_refusal = Refusal::None;
  bool m_tooLong = false;
  bool m_control = false;
};

}  // namespace records
