/*
 * Builds two dialogs whose values travel through public members: the caller sets them before the
 * dialog runs, OnInitDialog puts them into the widgets, and OnOK reads the widgets back and ends
 * the dialog. The constructors register widgets under item numbers with AddItem, and the handlers
 * fetch them by number through Item, so number and widget type have to agree in both places. The
 * report text is assembled from string resources on opening.
 */
#include "recognition/gui/report_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrReportSystems = 63032;      // "Number of Systems Found = %i ..."
constexpr uint32_t kStrReportLargestOne = 63033;   // "... in 1 system on Page %i"
constexpr uint32_t kStrReportMeasures = 63037;     // "Measures Not Matching ... = %i too full, %i too short"
constexpr uint32_t kStrReportLargestMany = 63034;  // "... in %i systems"
constexpr uint32_t kStrReportSmallestOne = 63035;
constexpr uint32_t kStrReportSmallestMany = 63036;
constexpr uint32_t kStrReportAdvice = 61489;  // what joins or splits systems wrongly

// The string with each "%i" replaced by the next number.
QString WithNumbers(uint32_t id, std::initializer_list<int> numbers) {
  QString text = QString::fromStdString(LoadString(id));
  // Each search starts again at the beginning, which works because a filled placeholder is now
  // digits: "%i of %i" with 12 and 3 becomes "12 of %i", then "12 of 3". The numbers must
  // therefore be listed in the order the string uses them.
  for (int n : numbers) {
    const qsizetype at = text.indexOf("%i");
    // Surplus numbers are dropped; with too few, the remaining "%i" stays in the text.
    if (at < 0) break;
    text.replace(at, 2, QString::number(n));
  }
  return text;
}

}  // namespace

// ---- Unify after recognition ----------------------------------------------------------------

CUnifyAfterRecogDlg::CUnifyAfterRecogDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle("Unify after recognition");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      "Do you want to Unify all key and time signatures based on the topmost staffline of each system?", this);
  text->setWordWrap(true);
  layout->addWidget(text);
  // Radio buttons with the same parent are mutually exclusive in Qt, so these two need no button
  // group.
  auto* yes = new QRadioButton("Yes", this);
  auto* no = new QRadioButton("No", this);
  AddItem(kUnifyYesRadio, yes);
  AddItem(kUnifyNoRadio, no);
  layout->addWidget(yes);
  layout->addWidget(no);
  auto* box = new QCheckBox("Don't show this window again", this);
  AddItem(kDontShowAgainBox, box);
  layout->addWidget(box);
  AddOkCancelRow(layout);
}

bool CUnifyAfterRecogDlg::OnInitDialog() {
  const bool yes = m_nAnswer & kUnifyAnswerYes;
  Item<QRadioButton>(kUnifyYesRadio)->setChecked(yes);
  Item<QRadioButton>(kUnifyNoRadio)->setChecked(!yes);
  // Setting the bit on opening makes it hold for Cancel too: an incoming 1 becomes 3 and stays 3
  // unless OK rewrites it.
  m_nAnswer = int16_t(m_nAnswer | kUnifyAskAgain);
  return true;
}

void CUnifyAfterRecogDlg::OnOK() {
  if (Item<QRadioButton>(kUnifyYesRadio)->isChecked())
    m_nAnswer = kUnifyAnswerYes | kUnifyAskAgain;
  else if (Item<QRadioButton>(kUnifyNoRadio)->isChecked())
    m_nAnswer = kUnifyAskAgain;
  // This has to follow the branches above, as both set the ask-again bit. With the box ticked, Yes
  // goes from 3 to 1 and No from 2 to 0.
  if (Item<QCheckBox>(kDontShowAgainBox)->isChecked()) m_nAnswer = int16_t(m_nAnswer & kUnifyAnswerYes);
  EndDialog(IDC_OK);
}

// ---- System Report ----------------------------------------------------------------------------

CSystemReportDlg::CSystemReportDlg(QWidget* parent)
    : CDialog(parent), m_strAdvice(QString::fromStdString(LoadString(kStrReportAdvice))) {
  setWindowTitle("System Report ");
  auto* layout = new QVBoxLayout(this);
  auto* report = new QPlainTextEdit(this);
  report->setReadOnly(true);
  AddItem(kReportEdit, report);
  layout->addWidget(report);
  auto* advice = new QPlainTextEdit(this);
  advice->setReadOnly(true);
  AddItem(kAdviceEdit, advice);
  layout->addWidget(advice);
  auto* box = new QCheckBox("Do not show System Reports anymore", this);
  AddItem(kDontShowAgainBox, box);
  layout->addWidget(box);
  auto* buttons = new QDialogButtonBox(this);
  auto* open = buttons->addButton("Open VEZ file", QDialogButtonBox::AcceptRole);
  auto* images = buttons->addButton("Open &Image Editor", QDialogButtonBox::ActionRole);
  auto* super = buttons->addButton("Open Super &System", QDialogButtonBox::ActionRole);
  auto* measures = buttons->addButton("Check &Measures", QDialogButtonBox::ActionRole);
  AddItem(kCheckMeasuresButton, measures);
  auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  AddItem(IDC_OK, open);
  AddItem(IDC_CANCEL, cancel);
  // Each button gets its own connection because a QDialogButtonBox emits neither accepted nor
  // rejected for buttons with ActionRole.
  QObject::connect(open, &QPushButton::clicked, this, [this] { OnOK(); });
  QObject::connect(images, &QPushButton::clicked, this, [this] { OnOpenImageEditor(); });
  QObject::connect(super, &QPushButton::clicked, this, [this] { OnOpenSuperSystem(); });
  QObject::connect(measures, &QPushButton::clicked, this, [this] { OnCheckMeasures(); });
  QObject::connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  layout->addWidget(buttons);
  resize(480, 320);
}

bool CSystemReportDlg::OnInitDialog() {
  // The counts must be set by now: the text is composed once, and later changes to the members do
  // not reach the edit field.
  m_strReport = WithNumbers(kStrReportSystems, {m_nSystems, m_nPages});
  // One largest system is located by its page, several are given by their number. With 5 staves,
  // count 1 and page 3 the first string gets 5 and 3; with count 4 the other string gets 5 and 4,
  // and the page is not mentioned.
  m_strReport += m_nLargestCount == 1 ? WithNumbers(kStrReportLargestOne, {m_nLargestStaves, m_nLargestPage})
                                      : WithNumbers(kStrReportLargestMany, {m_nLargestStaves, m_nLargestCount});
  m_strReport += m_nSmallestCount == 1 ? WithNumbers(kStrReportSmallestOne, {m_nSmallestStaves, m_nSmallestPage})
                                       : WithNumbers(kStrReportSmallestMany, {m_nSmallestStaves, m_nSmallestCount});
  // Measures that do not match their time signature play as their signature says (what runs
  // past the barline not at all): the report says how many, and Check Measures goes to the
  // first of them.
  const bool faults = m_nOverfullMeasures > 0 || m_nShortMeasures > 0;
  if (faults) m_strReport += WithNumbers(kStrReportMeasures, {m_nOverfullMeasures, m_nShortMeasures});
  // The button is shown or hidden by the same condition as the sentence above, so the two appear
  // together.
  Item<QPushButton>(kCheckMeasuresButton)->setVisible(faults);
  Item<QPlainTextEdit>(kReportEdit)->setPlainText(m_strReport);
  Item<QPlainTextEdit>(kAdviceEdit)->setPlainText(m_strAdvice);
  Item<QCheckBox>(kDontShowAgainBox)->setChecked(m_bDontShow != 0);
  return true;
}

void CSystemReportDlg::OnOK() {
  m_bDontShow = Item<QCheckBox>(kDontShowAgainBox)->isChecked() ? 1 : 0;
  EndDialog(kReportOpenScore);
}

// Copies every number, the two measure counts included, so the argument need not outlive the call.
// The "do not show" flag is not part of the counts and keeps its value.
void CSystemReportDlg::SetCounts(const SystemCounts& counts) {
  m_nSystems = counts.systems;
  m_nPages = counts.pages;
  m_nLargestStaves = counts.largestStaves;
  m_nLargestCount = counts.largestCount;
  m_nLargestPage = counts.largestPage;
  m_nSmallestStaves = counts.smallestStaves;
  m_nSmallestCount = counts.smallestCount;
  m_nSmallestPage = counts.smallestPage;
  m_nOverfullMeasures = counts.overfullMeasures;
  m_nShortMeasures = counts.shortMeasures;
}

}  // namespace vuvoze
