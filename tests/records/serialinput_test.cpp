/*
 * Tests SerialInput, which collects keys from a scanner into a serial and checks it on Enter
 * against a pattern. Scan feeds a text one character at a time with key code 0, as typed text,
 * then Return. Each Enter either accepts or refuses and gives a reason and kind of refusal; Escape
 * clears, and keys that give no text are ignored.
 */
#include "records/serialinput.h"

#include <gtest/gtest.h>

#include <Qt>

#include "records/recordsettings.h"

namespace records {
namespace {

// Types `text` key by key as a scanner does, then Enter.
SerialInput::Outcome Scan(SerialInput& input, const QString& text) {
  for (const QChar c : text) input.Feed(0, QString(c));
  // Enter is sent both as Qt's key and as carriage-return text.
  return input.Feed(Qt::Key_Return, QStringLiteral("\r"));
}

TEST(SerialInput, AcceptsWhatMatchesAndRefusesWithAReason) {
  struct Case {
    QString typed;
    SerialInput::Outcome outcome;
    const char* reason;
    SerialInput::Refusal refusal;
  };
  const Case cases[] = {
      {"PNL-0042/A.7_x", SerialInput::Outcome::Accepted, "", SerialInput::Refusal::None},
      {"PNL 0042", SerialInput::Outcome::Refused, "does not match", SerialInput::Refusal::NoMatch},
      {QString(64, 'A'), SerialInput::Outcome::Accepted, "", SerialInput::Refusal::None},
      {QString(65, 'A'), SerialInput::Outcome::Refused, "longer than 64", SerialInput::Refusal::TooLong},
      {QString(100000, 'B'), SerialInput::Outcome::Refused, "longer than 64", SerialInput::Refusal::TooLong},
      {"PNL\x01" "42", SerialInput::Outcome::Refused, "control characters", SerialInput::Refusal::ControlCharacters},
      {"", SerialInput::Outcome::Refused, "empty", SerialInput::Refusal::Empty},
  };
  SerialInput input(RecordSettings::DefaultSerialPattern());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.left(20).toStdString());
    EXPECT_EQ(Scan(input, c.typed), c.outcome);
    if (c.outcome == SerialInput::Outcome::Accepted) {
      EXPECT_EQ(input.Serial(), c.typed);
    }
    // Accepted cases give an empty reason, and indexOf finds an empty string at position 0, so
    // this check only tests refusals.
    EXPECT_NE(input.Reason().indexOf(QLatin1String(c.reason)), -1) << input.Reason().toStdString();
    EXPECT_EQ(input.LastRefusal(), c.refusal);
    EXPECT_TRUE(input.Typed().isEmpty());  // Enter always starts over
  }
}

TEST(SerialInput, EscapeClearsAndKeysWithoutTextAreLeftToTheWindow) {
  // The pattern has no anchors, so "345x" is refused only if the whole input must match.
  SerialInput input(QStringLiteral("[0-9]+"));  // matched whole even without anchors
  input.Feed(0, QStringLiteral("12"));
  EXPECT_EQ(input.Feed(Qt::Key_Escape, QStringLiteral("\x1b")), SerialInput::Outcome::Cleared);
  EXPECT_EQ(input.Feed(Qt::Key_Shift, QString()), SerialInput::Outcome::Ignored);
  EXPECT_EQ(input.Feed(Qt::Key_F5, QString()), SerialInput::Outcome::Ignored);
  EXPECT_EQ(Scan(input, "345"), SerialInput::Outcome::Accepted);
  EXPECT_EQ(input.Serial(), "345");
  EXPECT_EQ(Scan(input, "345x"), SerialInput::Outcome::Refused);
  EXPECT_EQ(input.Serial(), "345");  // the last good serial stays
  // Enter with nothing typed is refused as empty.
  EXPECT_EQ(input.Feed(Qt::Key_Enter, QStringLiteral("\r")), SerialInput::Outcome::Refused);
}

}  // namespace
}  // namespace records
