/*
 * Maps the record enumerations to their stored texts and back through small lookup tables, and
 * formats millisecond timestamps as UTC ISO 8601 text.
 */
#include "records/recordtext.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <utility>

namespace records {
namespace {

template <typename E, std::size_t N>
QString TextOf(const std::array<std::pair<E, const char*>, N>& table, E value) {
  // A value missing from its table gives an empty text.
  for (const auto& [entry, text] : table) {
    if (entry == value) return QString::fromLatin1(text);
  }
  return {};
}

template <typename E, std::size_t N>
std::optional<E> ValueOf(const std::array<std::pair<E, const char*>, N>& table, const QString& text) {
  for (const auto& [entry, name] : table) {
    // Exact, case-sensitive comparison; the first entry that matches wins.
    if (text == QLatin1String(name)) return entry;
  }
  return std::nullopt;
}

constexpr std::array<std::pair<Verdict, const char*>, 3> kVerdicts{{
    {Verdict::Pass, "PASS"}, {Verdict::Fail, "FAIL"}, {Verdict::Incomplete, "INCOMPLETE"}}};
constexpr std::array<std::pair<Ending, const char*>, 4> kEndings{{{Ending::PanelRemoved, "PANEL_REMOVED"},
                                                                   {Ending::NextSerial, "NEXT_SERIAL"},
                                                                   {Ending::BoardLost, "BOARD_LOST"},
                                                                   {Ending::ProgramClosed, "PROGRAM_CLOSED"}}};
constexpr std::array<std::pair<Reason, const char*>, 3> kReasons{
    {{Reason::Open, "OPEN"}, {Reason::Short, "SHORT"}, {Reason::NeverTouched, "NEVER_TOUCHED"}}};

}  // namespace

QString RecordText::FromVerdict(Verdict verdict) { return TextOf(kVerdicts, verdict); }
QString RecordText::FromEnding(Ending ending) { return TextOf(kEndings, ending); }
QString RecordText::FromReason(Reason reason) { return TextOf(kReasons, reason); }
std::optional<Verdict> RecordText::ToVerdict(const QString& text) { return ValueOf(kVerdicts, text); }
std::optional<Ending> RecordText::ToEnding(const QString& text) { return ValueOf(kEndings, text); }
std::optional<Reason> RecordText::ToReason(const QString& text) { return ValueOf(kReasons, text); }

QString RecordText::IsoTime(std::int64_t ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds(ms)};
  // floor, not truncation, so a time before the epoch falls on the previous day and its time of
  // day stays positive.
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  // The time of day is what remains after the day's start; hh_mm_ss splits it into hours, minutes,
  // seconds and milliseconds.
  const hh_mm_ss<milliseconds> clock(time - day);
  char text[32];
  // For example, 90061001 ms is one day plus 3661001 ms and gives 1970-01-02T01:01:01.001Z.
  const int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                                   static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return QString::fromLatin1(text, length);
}

}  // namespace records
