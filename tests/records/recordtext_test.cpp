/*
 * Checks RecordText: IsoTime must produce the same text as Qt's ISO format with milliseconds in
 * UTC at boundary moments, and every verdict, ending and reason must read back from its text,
 * while other text reads back as nothing.
 */
#include "records/recordtext.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace records {
namespace {

TEST(RecordText, IsoTimeAgreesWithQtAcrossDayMonthAndLeapBoundaries) {
  const std::int64_t moments[] = {0,
                                  1,
                                  86'399'999,                // last ms of a day
                                  951'782'400'000,           // 2000-02-29, a leap day of a century year
                                  1'709'251'199'999,         // 2024-02-29 23:59:59.999
                                  1'798'761'599'000,         // 2026-12-31 23:59:59
                                  4'102'444'800'123};        // 2100-01-01, no leap year
  for (std::int64_t ms : moments) {
    // Qt's UTC ISO text with milliseconds is the reference each moment must match exactly.
    EXPECT_EQ(RecordText::IsoTime(ms), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs)) << ms;
  }
}

TEST(RecordText, EveryTextReadsBackAndOthersAreRefused) {
  for (Verdict v : {Verdict::Pass, Verdict::Fail, Verdict::Incomplete}) EXPECT_EQ(RecordText::ToVerdict(RecordText::FromVerdict(v)), v);
  for (Ending e : {Ending::PanelRemoved, Ending::NextSerial, Ending::BoardLost, Ending::ProgramClosed}) {
    EXPECT_EQ(RecordText::ToEnding(RecordText::FromEnding(e)), e);
  }
  for (Reason r : {Reason::Open, Reason::Short, Reason::NeverTouched}) EXPECT_EQ(RecordText::ToReason(RecordText::FromReason(r)), r);
  // The lowercase "pass" is refused, so reading a verdict tells case apart, and an empty text is
  // no reason.
  EXPECT_FALSE(RecordText::ToVerdict("pass"));
  EXPECT_FALSE(RecordText::ToReason(""));
}

}  // namespace
}  // namespace records
