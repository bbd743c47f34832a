/*
 * Builds the filter row shared by the records views and turns its widgets into a
 * records::QueryFilter on demand. The date edits start disabled and follow their checkboxes, and
 * Filter reads them only while checked. The station and limit-set lists always keep an "all" entry
 * at index 0, which Filter treats as no choice. SetStations and SetFingerprints may be called
 * again with fresh lists. Applied is emitted when the query button is clicked or Enter is pressed
 * in the serial field. The caller then reads Filter.
 */
#include "tools/filterbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tools {

namespace {

// One day in milliseconds (86,400,000), used to start the "from" edit seven days before now.
constexpr qint64 kDayMs = 24 * 3600 * 1000;

QDateTimeEdit* TimeEdit(QWidget* parent, qint64 ms) {
  auto* edit = new QDateTimeEdit(QDateTime::fromMSecsSinceEpoch(ms), parent);
  edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
  edit->setCalendarPopup(true);
  return edit;
}

}  // namespace

FilterBar::FilterBar(QWidget* parent) : QWidget(parent) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  m_useFrom = new QCheckBox(tr("从"), this);
  m_from = TimeEdit(this, now - 7 * kDayMs);
  m_useTo = new QCheckBox(tr("到"), this);
  m_to = TimeEdit(this, now);
  m_serial = new QLineEdit(this);
  m_serial->setPlaceholderText(tr("序列号"));
  m_serial->setClearButtonEnabled(true);
  m_verdict = new QComboBox(this);
  m_verdict->addItem(tr("全部结论"));
  m_verdict->addItem(QStringLiteral("PASS"), static_cast<int>(records::Verdict::Pass));
  m_verdict->addItem(QStringLiteral("FAIL"), static_cast<int>(records::Verdict::Fail));
  m_verdict->addItem(QStringLiteral("INCOMPLETE"), static_cast<int>(records::Verdict::Incomplete));
  m_station = new QComboBox(this);
  m_station->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_fingerprint = new QComboBox(this);
  m_fingerprint->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // With both lists still empty, these calls add the "all" label as item 0 before any choices
  // arrive. SetChoices relies on that, because it copies item 0's text across every rebuild.
  SetStations({});
  SetFingerprints({});
  auto* apply = new QPushButton(tr("查询"), this);
  apply->setDefault(true);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  for (QWidget* widget : std::initializer_list<QWidget*>{m_useFrom, m_from, m_useTo, m_to, m_serial, m_verdict,
                                                         m_station, m_fingerprint, apply}) {
    layout->addWidget(widget);
  }
  layout->addStretch();
  // Disabled until their checkboxes are ticked, matching Filter, which ignores the times while
  // unchecked.
  m_from->setEnabled(false);
  m_to->setEnabled(false);
  connect(m_useFrom, &QCheckBox::toggled, m_from, &QWidget::setEnabled);
  connect(m_useTo, &QCheckBox::toggled, m_to, &QWidget::setEnabled);
  connect(apply, &QPushButton::clicked, this, &FilterBar::Applied);
  connect(m_serial, &QLineEdit::returnPressed, this, &FilterBar::Applied);
}

records::QueryFilter FilterBar::Filter() const {
  records::QueryFilter filter;
  // An unchecked bound stays unset, so the period is open on that side.
  if (m_useFrom->isChecked()) filter.fromMs = m_from->dateTime().toMSecsSinceEpoch();
  if (m_useTo->isChecked()) filter.toMs = m_to->dateTime().toMSecsSinceEpoch();
  filter.serial = m_serial->text().trimmed();
  // Index 0 is the "all" entry. Verdict items carry the enum as int data, and it is cast back
  // here.
  if (m_verdict->currentIndex() > 0) filter.verdict = static_cast<records::Verdict>(m_verdict->currentData().toInt());
  // The station text is the full name, because stations are added with shownLength -1.
  if (m_station->currentIndex() > 0) filter.station = m_station->currentText();
  // The data is read, not the text, because the shown text of a limit set is cut to 12 characters.
  if (m_fingerprint->currentIndex() > 0) filter.fingerprint = m_fingerprint->currentData().toString();
  return filter;
}

// Rebuilds the list while keeping item 0's label and, where possible, the current choice. The
// current choice is matched by its full data string, not by its shown text. If that choice is no
// longer offered, findData gives -1 and max clamps it to 0, the "all" entry.
void FilterBar::SetChoices(QComboBox* box, const std::vector<QString>& choices, int shownLength) {
  const QString current = box->currentIndex() > 0 ? box->currentData().toString() : QString();
  const QString all = box->count() > 0 ? box->itemText(0) : QString();
  box->clear();
  box->addItem(all);
  // QString::left with a negative length returns the whole string, so -1 shows the full name. The
  // full string is always stored as the item's data.
  for (const QString& choice : choices) box->addItem(choice.left(shownLength), choice);
  box->setCurrentIndex(std::max(0, box->findData(current)));
}

void FilterBar::SetStations(const std::vector<QString>& stations) {
  if (m_station->count() == 0) m_station->addItem(tr("全部工站"));
  SetChoices(m_station, stations, -1);
}

void FilterBar::SetFingerprints(const std::vector<QString>& fingerprints) {
  if (m_fingerprint->count() == 0) m_fingerprint->addItem(tr("全部极限组"));
  // Only the first 12 characters of each digest are shown; Filter reads the stored full digest.
  SetChoices(m_fingerprint, fingerprints, 12);
}

// This only fills the field; nothing is emitted, so the views change only when Applied next fires.
void FilterBar::SetSerial(const QString& serial) { m_serial->setText(serial); }

}  // namespace tools
