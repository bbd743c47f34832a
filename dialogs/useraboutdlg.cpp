/*
 * Builds the about dialog from its resource template and, on first show, fills it with the board's
 * firmware details, the program version, a fixed version history and a brand logo. The constructor
 * lays out the template, swaps the history placeholder for a table and wires OK and Cancel.
 * showEvent then runs OnInitDialog, which reads the firmware info from the device link once and
 * writes each value into its read-only field through ShowText. Controls the template lacks are
 * skipped without a message.
 */
#include "dialogs/useraboutdlg.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <array>

#include "device/firmwareinfo.h"
#include "device/usbchannel.h"
#include "resources/artwork.h"
#include "resources/useraboutemplate.h"

namespace {

using namespace resources::userabout;

// The version history has a translation context of its own: its headings are not the dialog's
// labels of the same text. Numbers, dates and versions have no translation and stay as they are.
QString HistoryText(const char* text) { return QCoreApplication::translate("VersionHistory", text); }

// A history column's untranslated heading and its width in pixels.
struct HistoryColumn {
  const char* heading;
  int width;
};

// Headings stay as source text, marked for extraction, and are translated only when the list is
// filled; the three revision headings share one text and so one translation.
constexpr std::array<HistoryColumn, 8> kHistoryColumns = {{
    {QT_TRANSLATE_NOOP("VersionHistory", "序号"), 60},
    {QT_TRANSLATE_NOOP("VersionHistory", "时间"), 100},
    {QT_TRANSLATE_NOOP("VersionHistory", "应用程序版本"), 100},
    {QT_TRANSLATE_NOOP("VersionHistory", "修订内容"), 200},
    {QT_TRANSLATE_NOOP("VersionHistory", "固件版本"), 100},
    {QT_TRANSLATE_NOOP("VersionHistory", "修订内容"), 200},
    {QT_TRANSLATE_NOOP("VersionHistory", "BootLoader版本"), 120},
    {QT_TRANSLATE_NOOP("VersionHistory", "修订内容"), 200},
}};

using HistoryRow = std::array<const char*, 8>;

// Texts repeated across history rows, marked once for translation.
constexpr const char* kInitialRelease = QT_TRANSLATE_NOOP("VersionHistory", "初始版本发布");
constexpr const char* kNoChange = QT_TRANSLATE_NOOP("VersionHistory", "无");

// Oldest first; each is put on top of the list, so the newest shows first.
constexpr std::array<HistoryRow, 8> kHistory = {{
    {"1", "2013.02.12", "NA", "NA", "V0.0.0.6", kInitialRelease, "V0.0.0.1", kInitialRelease},
    {"2", "2013.02.14", "V1.0.0.1", kInitialRelease, "V0.0.0.7", QT_TRANSLATE_NOOP("VersionHistory", "增加看门狗"),
     "V0.0.0.1", kNoChange},
    {"3", "2013.02.15", "V1.0.0.2", QT_TRANSLATE_NOOP("VersionHistory", "增加稳定性"), "V0.0.0.7", kNoChange,
     "V0.0.0.1", kNoChange},
    {"4", "2013.02.16", "V1.0.0.3", QT_TRANSLATE_NOOP("VersionHistory", "增加参数保存与载入"), "V0.0.0.7", kNoChange,
     "V0.0.0.1", kNoChange},
    {"5", "2013.03.15", "V1.0.0.4", QT_TRANSLATE_NOOP("VersionHistory", "增加视频窗口"), "V0.0.0.7", kNoChange,
     "V0.0.0.1", kNoChange},
    {"6", "2013.03.17", "V1.0.0.5", QT_TRANSLATE_NOOP("VersionHistory", "修正扩展状态读取采样错误问题"), "V0.0.0.7",
     kNoChange, "V0.0.0.1", kNoChange},
    {"7", "2013.06.05", "V1.0.0.6", QT_TRANSLATE_NOOP("VersionHistory", "提升速度,修正错误X"), "V0.0.0.7", kNoChange,
     "V0.0.0.1", kNoChange},
    {"8", "2013.07.24", "V1.0.0.7", QT_TRANSLATE_NOOP("VersionHistory", "修正错误"), "V0.0.0.8", kNoChange,
     "V0.0.0.1", kNoChange},
}};

struct BrandLogo {
  const char* code;
  int bitmap;
};

// Brand codes, compared upper-case, with the logo bitmap to show; the empty code's entry matches
// an empty brand code, and a code not listed falls back to the same default bitmap.
constexpr std::array<BrandLogo, 5> kBrandLogos = {{
    {"", kLogoDefault},
    {"SAVIREN", kLogoSaviren},
    {"TELMARS", kLogoTelmars},
    {"PELDRAWISKO", kLogoPeldrawisko},
    {"ORBENKA", kLogoOrbenka},
}};

// The report-view list that takes the place of the template's list item.
QTableWidget* ReplaceWithTable(QWidget* item) {
  // The table takes the item's parent and geometry and is stacked just below the item before the
  // item is deleted, so it keeps the item's place among its siblings.
  auto* table = new QTableWidget(item->parentWidget());
  table->setGeometry(item->geometry());
  table->stackUnder(item);
  delete item;
  table->verticalHeader()->hide();
  // Rows are the font height plus 4 pixels tall, with no row numbers shown.
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
  table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table->horizontalHeader()->setHighlightSections(false);
  // Cells are read-only and stay on one line, so a long revision text is cut at its column width.
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setWordWrap(false);
  return table;
}

}  // namespace

CUserAboutDlg::CUserAboutDlg(CUSBChannel& device, QWidget* parent)
    : QDialog(parent), m_device(device), m_builder(resources::Dialog(kDialog)) {
  m_builder.Build(this);
  // The dialog cannot be resized; its size is the template's client size.
  setFixedSize(m_builder.ClientSize());
  m_historyList = ReplaceWithTable(m_builder.Item(kHistoryList));
  // The information fields are display only; an id the template lacks is skipped.
  for (int id : {kFirmwareType, kFirmwareVersion, kFirmwareDate, kBootloaderVersion, kProgramVersion}) {
    if (QLineEdit* field = Field(id)) field->setReadOnly(true);
  }
  // OK and Cancel only close the dialog, as accepted or rejected.
  if (auto* ok = qobject_cast<QPushButton*>(m_builder.Item(kOk))) {
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  }
  if (auto* cancel = qobject_cast<QPushButton*>(m_builder.Item(kCancel))) {
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  }
}

void CUserAboutDlg::showEvent(QShowEvent* event) {
  // Fills the controls before the base class shows the dialog, so the first frame already holds
  // the values.
  OnInitDialog();
  QDialog::showEvent(event);
}

void CUserAboutDlg::OnInitDialog() {
  // Only the first show fills the dialog: a second FillHistoryList would insert every history row
  // again, and the firmware info is read from the device just once.
  if (m_initialised) return;
  m_initialised = true;
  resources::TileBackground(this, kBackground);
  ShowFirmwareInfo();
  ShowText(kProgramVersion, GetSoftwareVersion());
  FillHistoryList();
  ShowBrandLogo(m_brandCode);
}

void CUserAboutDlg::ShowFirmwareInfo() {
  const CUSBChannel::FirmwareInfo info = m_device.GetFirmwareInfo();
  // The firmware type is the first info byte's two nibbles in lower-case hex, e.g. 0x1A gives
  // "1.a".
  ShowText(kFirmwareType, QStringLiteral("%1.%2").arg(info[0] >> 4, 0, 16).arg(info[0] & 0xF, 0, 16));
  ShowText(kFirmwareVersion, firmwareinfo::VersionText(info));
  // The 16-bit value at kDateOffset is padded to four digits, bytes 5 and 6 to two each, e.g. 7
  // gives "07".
  ShowText(kFirmwareDate, tr("%1年-%2月-%3日")
                              .arg(firmwareinfo::U16At(info, firmwareinfo::kDateOffset), 4, 10, QLatin1Char('0'))
                              .arg(info[5], 2, 10, QLatin1Char('0'))
                              .arg(info[6], 2, 10, QLatin1Char('0')));
  ShowText(kBootloaderVersion,
           firmwareinfo::NibblesText(firmwareinfo::U16At(info, firmwareinfo::kBootloaderOffset)));
}

QString CUserAboutDlg::GetSoftwareVersion() { return QStringLiteral(VARNO_PROGRAM_VERSION); }

void CUserAboutDlg::FillHistoryList() {
  m_historyList->setShowGrid(true);
  m_historyList->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One column for each kHistoryColumns entry, headed with its translated text and set to its
  // width.
  m_historyList->setColumnCount(static_cast<int>(kHistoryColumns.size()));
  for (int column = 0; column < static_cast<int>(kHistoryColumns.size()); ++column) {
    const HistoryColumn& request = kHistoryColumns[static_cast<std::size_t>(column)];
    m_historyList->setHorizontalHeaderItem(column, new QTableWidgetItem(HistoryText(request.heading)));
    m_historyList->setColumnWidth(column, request.width);
  }
  for (const HistoryRow& row : kHistory) {
    m_historyList->insertRow(0);
    for (int column = 0; column < static_cast<int>(row.size()); ++column) {
      // Every cell, numbers and dates included, goes through the history context; the table owns
      // each new item.
      m_historyList->setItem(0, column, new QTableWidgetItem(HistoryText(row[static_cast<std::size_t>(column)])));
    }
  }
}

int CUserAboutDlg::LogoOf(const QString& brandCode) {
  // Matching ignores case: the code is upper-cased against the upper-case table, so a lower-case
  // code finds the same entry.
  const QString code = brandCode.toUpper();
  for (const BrandLogo& logo : kBrandLogos) {
    if (code == QLatin1String(logo.code)) return logo.bitmap;
  }
  return kLogoDefault;
}

void CUserAboutDlg::ShowBrandLogo(const QString& brandCode) {
  // Without a label at kLogo nothing is shown; otherwise the bitmap is centred in the label.
  if (auto* picture = qobject_cast<QLabel*>(m_builder.Item(kLogo))) {
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(resources::Bitmap(LogoOf(brandCode)));
  }
}

// Null when the template has no control with that id or the control is not a line edit; ShowText
// then writes nothing.
QLineEdit* CUserAboutDlg::Field(int id) const { return qobject_cast<QLineEdit*>(m_builder.Item(id)); }

void CUserAboutDlg::ShowText(int id, const QString& text) {
  if (QLineEdit* field = Field(id)) field->setText(text);
}
