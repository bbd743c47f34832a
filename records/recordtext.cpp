#include "records/recordtext.h"

#include <array>
#include <utility>

namespace records {
namespace {

template <typename E, std::size_t N>
QString TextOf(const std::array<std::pair<E, const char*>, N>& table, E value) {
  for (const auto& [entry, text] : table) {
    if (entry == value) return QString::fromLatin1(text);
  }
  return {};
}

template <typename E, std::size_t N>
std::optional<E> ValueOf(const std::array<std::pair<E, const char*>, N>& table, const QString& text) {
  for (const auto& [entry, name] : table) {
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

}  // namespace records
