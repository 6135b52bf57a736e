/*
 * Collects the settings of a new document, or of a new part when m_bNewDocument is false, directly
 * in the caller's NewDocumentData. UpdateData(false) copies the data into the controls;
 * UpdateData(true) checks the controls and copies them back. The system type, page setup and tempo
 * handlers first save what has been typed with KeepTyped, since a refresh would overwrite it. A
 * preset type supplies the five numbers and locks their edits, while the custom type opens them to
 * the user. OnOK validates, builds a custom layout, tests the fit on the page and stores the
 * defaults, in that order.
 */
#include "dialogs/new_document_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "store/tempo_marks.h"
#include "structure/new_document.h"

namespace vuvoze {
namespace {

constexpr int kEditTitle = 1162, kEditComposer = 1163, kEditPartName = 1164;
constexpr int kCheckTitle = 1050, kCheckComposer = 1051, kCheckPartName = 1052, kCheckAutoClefs = 1040;
constexpr int kListSystemType = 1136;
constexpr int kEditStaves = 1152, kEditSystems = 1153, kEditStaffSpacing = 1154, kEditSystemSpacing = 1155,
              kEditLineSpacing = 1156;
constexpr int kSpinStaves = 1168, kSpinSystems = 1169, kSpinStaffSpacing = 1170, kSpinSystemSpacing = 1171,
              kSpinLineSpacing = 1172;
constexpr int kButtonPageSetup = 1024, kButtonTempo = 1025;
constexpr int kListLabel = 1137;
constexpr uint32_t kStrPageTooSmall = 38;
constexpr uint32_t kStrSystemTypeInPart = 42;  // "&System Type in Part"
constexpr uint32_t kStrNewPartSettings = 43;   // "New Part Settings"
constexpr int kPartModeItems = 15;             // part mode never offers the last item

// The texts are the score's own bytes: Windows-1252, shown through Latin-1.
QString FromScore(const std::string& s) { return QString::fromLatin1(s.c_str()); }
std::string ToScore(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace

CNewDocumentDlg::CNewDocumentDlg(NewDocumentData& data, QWidget* parent) : CDialog(parent), m_data(data) {
  setWindowTitle("New Vuvoze Document");
  auto* layout = new QVBoxLayout(this);

  auto* names = new QFormLayout;
  auto add = [&](int id, const char* label) {
    auto* edit = new QLineEdit(this);
    names->addRow(label, edit);
    AddItem(id, edit);
  };
  add(kEditTitle, "Title:");
  add(kEditComposer, "Composer:");
  add(kEditPartName, "Part name:");
  layout->addLayout(names);

  auto* show = new QGroupBox("Show", this);
  auto* showRow = new QHBoxLayout(show);
  for (auto [id, label] :
       {std::pair{kCheckTitle, "&Title"}, {kCheckComposer, "&Composer"}, {kCheckPartName, "&Part Name"}}) {
    auto* box = new QCheckBox(label, show);
    showRow->addWidget(box);
    AddItem(id, box);
  }
  layout->addWidget(show);

  auto* system = new QFormLayout;
  auto* list = new QComboBox(this);
  AddItem(kListSystemType, list);
  system->addRow("&System Type:", list);
  // Registered so that FillControls can give the label its part wording; the label exists only
  // after addRow.
  AddItem(kListLabel, system->labelForField(list));
  AddSpinEdit(system, "Staves p&er System", kEditStaves, kSpinStaves, data.m_nStaves, kMinNewStaves, kMaxNewStaves);
  AddSpinEdit(system, "&Number of Systems", kEditSystems, kSpinSystems, data.m_nSystems, kMinNewSystems,
              kMaxNewSystems);
  AddSpinEdit(system, "S&taff Spacing", kEditStaffSpacing, kSpinStaffSpacing, data.m_nStaffSpacing, kMinStaffSpacing,
              kMaxStaffSpacing);
  AddSpinEdit(system, "S&ystem Spacing", kEditSystemSpacing, kSpinSystemSpacing, data.m_nSystemSpacing,
              kMinSystemSpacing, kMaxSystemSpacing);
  AddSpinEdit(system, "&Line Spacing", kEditLineSpacing, kSpinLineSpacing, data.m_nLineSpacing, kMinLineSpacing,
              kMaxLineSpacing);
  layout->addLayout(system);

  auto* clefs = new QCheckBox("Insert Clef Signs &Automatically", this);
  AddItem(kCheckAutoClefs, clefs);
  layout->addWidget(clefs);

  QDialogButtonBox* buttons = AddOkCancelRow(layout);
  auto* pageSetup = buttons->addButton("&Page Setup...", QDialogButtonBox::ActionRole);
  auto* tempo = buttons->addButton("Te&mpo...", QDialogButtonBox::ActionRole);
  AddItem(kButtonPageSetup, pageSetup);
  AddItem(kButtonTempo, tempo);
  QObject::connect(pageSetup, &QPushButton::clicked, this, [this] { OnPageSetup(); });
  QObject::connect(tempo, &QPushButton::clicked, this, [this] { OnTempo(); });
  // activated reports choices by the user only, so setCurrentIndex in UpdateData does not come
  // back into OnSystemTypeChanged.
  QObject::connect(list, &QComboBox::activated, this, [this](int pos) { OnSystemTypeChanged(pos); });
  FillControls();
}

void CNewDocumentDlg::FillControls() {
  auto* list = Item<QComboBox>(kListSystemType);
  list->clear();
  // m_aListed turns a list position into a system type and must be filled in step with the list.
  // If a part is offered types 0, 1 and 3 but not 2, position 2 means type 3.
  m_aListed.clear();
  for (int n = 0; n < kSystemTypeItems; ++n) {
    if (!m_data.m_bNewDocument && (n >= kPartModeItems || !IsSystemTypeOffered(n))) continue;
    m_aListed.push_back(n);
    list->addItem(SystemTypeName(n));
  }
  if (!m_data.m_bNewDocument) {
    setWindowTitle(QString::fromStdString(LoadString(kStrNewPartSettings)));
    if (auto* label = Item<QLabel>(kListLabel))
      label->setText(QString::fromStdString(LoadString(kStrSystemTypeInPart)));
    for (int id : {kEditTitle, kEditComposer, kButtonTempo}) item(id)->setEnabled(false);
  }
  UpdateData(false);
}

void CNewDocumentDlg::EnableCustomEdits() {
  const bool custom = m_data.m_nSystemType == kCustomSystemType;
  for (int id : {kEditStaves, kEditSystems, kEditStaffSpacing, kEditSystemSpacing, kEditLineSpacing, kSpinStaves,
                 kSpinSystems, kSpinStaffSpacing, kSpinSystemSpacing, kSpinLineSpacing})
    item(id)->setEnabled(custom);
}

// Ties each edit to its field and limits, so that showing, checking and storing walk the same
// list. The pointers lead into m_data, so writing through them changes the caller's data. A
// further number also needs its row in the constructor and its ids in EnableCustomEdits.
std::array<CNewDocumentDlg::NumberField, 5> CNewDocumentDlg::Numbers() {
  return {{
      {kEditStaves, &m_data.m_nStaves, kMinNewStaves, kMaxNewStaves},
      {kEditSystems, &m_data.m_nSystems, kMinNewSystems, kMaxNewSystems},
      {kEditStaffSpacing, &m_data.m_nStaffSpacing, kMinStaffSpacing, kMaxStaffSpacing},
      {kEditSystemSpacing, &m_data.m_nSystemSpacing, kMinSystemSpacing, kMaxSystemSpacing},
      {kEditLineSpacing, &m_data.m_nLineSpacing, kMinLineSpacing, kMaxLineSpacing},
  }};
}

std::array<std::pair<int, bool*>, 4> CNewDocumentDlg::Checks() {
  return {{{kCheckTitle, &m_data.m_bShowTitle},
           {kCheckComposer, &m_data.m_bShowComposer},
           {kCheckPartName, &m_data.m_bShowPartName},
           {kCheckAutoClefs, &m_data.m_bAutoClefs}}};
}

bool CNewDocumentDlg::UpdateData(bool save) {
  const auto fields = Numbers();
  const auto checks = Checks();
  if (!save) {
    SetDlgItemText(kEditTitle, FromScore(m_data.m_strTitle));
    SetDlgItemText(kEditComposer, FromScore(m_data.m_strComposer));
    SetDlgItemText(kEditPartName, FromScore(m_data.m_strPartName));
    for (const auto& [id, value] : checks) Item<QCheckBox>(id)->setChecked(*value);
    for (const NumberField& f : fields) SetDlgItemText(f.id, QString::number(*f.value));
    int pos = 0;
    for (size_t i = 0; i < m_aListed.size(); ++i)
      if (m_aListed[i] == m_data.m_nSystemType) pos = int(i);
    m_nShownPos = pos;
    Item<QComboBox>(kListSystemType)->setCurrentIndex(pos);
    EnableCustomEdits();
    return true;
  }
  if (!CheckMaxChars(kEditTitle, kMaxTitleChars) || !CheckMaxChars(kEditComposer, kMaxTitleChars)) return false;
  // Takes the numbers during the check only. Were ReadInt to write into m_data, a refused third
  // edit could leave the first two changed; KeepTyped stores everything once all have passed.
  std::array<int, std::tuple_size_v<decltype(fields)>> values{};
  for (size_t i = 0; i < fields.size(); ++i)
    if (!ReadInt(fields[i].id, fields[i].min, fields[i].max, &values[i])) return false;
  KeepTyped();
  return true;
}

// Stores what is usable and refuses nothing, so the handlers can call it while an edit is still
// half typed.
void CNewDocumentDlg::KeepTyped() {
  m_data.m_strTitle = ToScore(GetDlgItemText(kEditTitle));
  m_data.m_strComposer = ToScore(GetDlgItemText(kEditComposer));
  m_data.m_strPartName = ToScore(GetDlgItemText(kEditPartName));
  for (const auto& [id, value] : Checks()) *value = Item<QCheckBox>(id)->isChecked();
  for (const NumberField& f : Numbers()) {
    bool ok = false;
    const int v = GetDlgItemText(f.id).trimmed().toInt(&ok);
    // An empty edit or one with letters leaves ok false, and the field keeps its earlier value, as
    // it does for a number out of range.
    if (ok && v >= f.min && v <= f.max) *f.value = v;
  }
}

void CNewDocumentDlg::OnSystemTypeChanged(int pos) {
  auto* list = Item<QComboBox>(kListSystemType);
  // Puts back the entry shown last, which m_nShownPos is kept for.
  if (pos < 0 || pos >= int(m_aListed.size())) {
    list->setCurrentIndex(m_nShownPos);
    return;
  }
  // Nothing is refused here: a preset replaces the numbers, and with Custom they stay as
  // typed, to be checked by OK.
  KeepTyped();
  m_data.m_nSystemType = m_aListed[size_t(pos)];
  // No UpdateData(false) on this path: it would replace a typed number that KeepTyped passed over
  // with the stored one.
  if (m_data.m_nSystemType == kCustomSystemType) {
    m_nShownPos = pos;
    list->setCurrentIndex(pos);
    EnableCustomEdits();
    return;
  }
  LoadSystemPreset(m_data);
  // Rewrites names and check boxes as well as numbers, so it needs the KeepTyped call above.
  UpdateData(false);
}

void CNewDocumentDlg::OnPageSetup() {
  // The paper does not depend on the numbers typed: they are checked by OK.
  KeepTyped();
  // Works on a separate record, so a page setup that returns false leaves paper and indent in
  // m_data alone.
  PageSetupData setup;
  setup.m_bKeepContent = false;
  setup.m_fmtInitial = m_data.m_fmt;
  setup.m_nScope = -1;
  setup.m_nIndent = 0;
  if (!ScoreDialogs().RunPageSetup(setup)) return;
  m_data.m_fmt = setup.m_fmtInitial;
  m_data.m_nIndent = setup.m_nIndent;
  if (m_data.m_nSystemType == kCustomSystemType) return;  // the numbers stay as typed
  // A preset has to be worked out again for the new paper before the edits show its numbers.
  ReloadPresetForPaper(m_data);
  UpdateData(false);
}

void CNewDocumentDlg::OnTempo() {
  KeepTyped();
  TempoData tempo;
  // m_nTempo counts quarter notes, so the tempo dialog opens on a quarter note. The answer may use
  // another note value and is converted back: 60 half notes a minute are 120 quarters.
  tempo.m_nNoteValue = kQuarterNoteValue;
  tempo.m_nBeats = m_data.m_nTempo;
  if (!ScoreDialogs().RunTempo(tempo)) return;
  m_data.m_nTempo = QuarterTempoOf(tempo.m_nBeats, tempo.m_nNoteValue);
}

void CNewDocumentDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Follows UpdateData because it builds from the numbers just stored, and precedes the fit test
  // so that the finished layout is the one judged.
  if (m_data.m_nSystemType == kCustomSystemType) BuildCustomLayout(m_data);
  if (!SystemsFitPage(m_data)) {
    MessageBoxId(kStrPageTooSmall, kMbOk | kMbIconWarning);
    return;
  }
  // Reached only by settings that passed the checks above, so refused input never becomes the
  // defaults.
  StoreNewDocumentDefaults(m_data);
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
