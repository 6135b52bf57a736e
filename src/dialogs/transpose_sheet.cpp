/*
 * Builds the two-page transpose dialog, moves values between a TransposeSheetData record and its
 * controls, and keeps the two pages consistent while it runs. The sheet creates both pages, links
 * them by pointer and loads the Type page before its start, which fills the part list first and
 * then lets the Type page choose the part. One scroll bar serves both clef and key, so the bar's
 * range decides which of the two it currently holds. The chosen part lives in the Limits page, but
 * the Type page saves and restores it when the change type switches. OK writes the record back
 * once both pages have accepted their fields.
 */
#include "dialogs/transpose_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/gfx/units.h"
#include "scorecontext/score_context.h"
#include "store/store.h"
#include "structure/transposer.h"

namespace vuvoze {
namespace {

// Both name tables are indexed by fifths + 7, so index 7 is the key without signs (C major, A
// minor). Two sharps give index 9: D major and B minor.
constexpr const char* kMajorNames[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                         "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
constexpr const char* kMinorNames[15] = {"Ab", "Eb", "Bb", "F", "C",  "G",  "D", "A",
                                         "E",  "B",  "F#", "C#", "G#", "D#", "A#"};
// Rows of the key-signature positions: treble, bass, mezzo-soprano, alto, tenor; sharps then
// flats.
constexpr int kSignPositions[5][2][7] = {
    {{136, 133, 137, 134, 131, 135, 132}, {132, 135, 131, 134, 130, 133, 129}},
    {{134, 131, 135, 132, 129, 133, 130}, {130, 133, 129, 132, 128, 131, 127}},
    {{133, 130, 134, 131, 135, 132, 136}, {129, 132, 128, 131, 134, 137, 133}},
    {{135, 132, 136, 133, 137, 134, 131}, {131, 134, 130, 133, 129, 132, 128}},
    {{130, 134, 131, 135, 132, 136, 133}, {133, 136, 132, 135, 131, 134, 130}},
};
// The row of each clef type 1-10.
constexpr int kClefRow[11] = {-1, 0, 1, 2, 3, 4, 0, 0, 1, 1, 0};

// The order matters: the combo box index is stored as m_nStrategy and used again to select the
// entry.
constexpr const char* kStrategies[3] = {"Keep Line-Space", "Link Accidentals to Key", "Move Notes Only"};
// The two ranges need different minimums, -7 and 1, because IsKeyRange and IsClefRange recognise
// what the scroll bar holds by its minimum alone.
constexpr int kKeyLow = -7, kKeyHigh = 7, kClefLow = 1, kClefHigh = 9;

// The preview's look: the music face at 46.4 points, staff lines 10 apart with the top line 20
// above the middle; per clef type the glyph's y offset from the top line and where the key
// signature starts.
constexpr int kPreviewFontTenths = 464;
constexpr int kPreviewLineGap = 10;
constexpr int kClefYOffset[10] = {-12, -12, -8, 9, -1, -11, -12, -12, -8, -8};
constexpr int kKeyXOffset[10] = {32, 32, 38, 36, 36, 36, 32, 32, 38, 38};
// SMuFL code points of the clefs, accidentals and the octave figure.
constexpr char32_t kGClef = 0xE050, kFClef = 0xE062, kCClef = 0xE05C, kSharpGlyph = 0xE262, kFlatGlyph = 0xE260,
                   kOctaveGlyph = 0xE07D;

// The length of 1 has to be given, since a single code point has no terminating zero after it.
QString Glyph(char32_t c) { return QString::fromUcs4(&c, 1); }

// The clef and key signature the Type page shows (button face only for a pitch change).
class CTransposePreview : public QWidget {
 public:
  // The arguments are kept as references to the page's own members, so after a change the page
  // needs just an update() to show it. A temporary passed here would leave a dangling reference.
  CTransposePreview(const int& type, const int& clef, const int& key, QWidget* parent)
      : QWidget(parent), m_type(type), m_clef(clef), m_key(key) {
    setMinimumSize(140, 80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QPalette& pal = palette();
    if (m_type == kChangePitch) {
      p.fillRect(rect(), pal.color(QPalette::Button));
      return;
    }
    p.fillRect(rect(), pal.color(QPalette::Base));
    const QRect area = rect().adjusted(2, 0, -2, 0);
    const int top = area.center().y() - 2 * kPreviewLineGap;
    p.setPen(pal.color(QPalette::Text));
    for (int i = 0; i < 5; ++i) p.drawLine(area.left(), top + i * kPreviewLineGap, area.right(), top + i * kPreviewLineGap);
    QFont font(QString::fromStdString(CFontSelector::Face(0)));
    font.setPointSizeF(kPreviewFontTenths / 10.0);
    p.setFont(font);
    const QColor ink = pal.color(QPalette::Text), grey = pal.color(QPalette::Disabled, QPalette::Text);
    // The two offset tables have ten entries, so the type is brought into 0-9 before it indexes
    // them.
    const int clef = std::clamp(m_clef, 0, 9);
    const char32_t clefGlyph = (clef == 2 || clef == 8 || clef == 9) ? kFClef : (clef >= 3 && clef <= 5) ? kCClef : kGClef;
    // y serves the octave figure further down; the clef glyph takes its height from clefLine
    // instead.
    const int x = area.left() + 2, y = top + kClefYOffset[clef];
    // What the current type changes is drawn in the text colour, and the other part, shown for
    // orientation, in the disabled colour.
    p.setPen(m_type == kChangeClef ? ink : grey);
    // The clef glyphs stand on their reference line; the offsets place it under the design's.
    const int clefLine = clefGlyph == kGClef ? 3 : clefGlyph == kFClef ? 1 : 2;
    // Lines count from 0 at the top, so a G clef has its baseline at top + 30, the second line
    // from the bottom.
    p.drawText(QPointF(x, top + clefLine * kPreviewLineGap), Glyph(clefGlyph));
    // Types 6 to 9 carry an octave figure, hence the index clef - 6. Type 6 puts its baseline at
    // top - 12 - 30 + 40 = top - 2, above the staff; type 7 at top - 12 + 28 + 40 = top + 56,
    // below it.
    if (clef >= 6) {
      static const QPoint kOctave[4] = {{2, -30}, {22, 28}, {2, -34}, {18, 3}};
      p.drawText(QPointF(x + kOctave[clef - 6].x(), y + kOctave[clef - 6].y() + 40), Glyph(kOctaveGlyph));
    }
    p.setPen(m_type == kChangeKey ? ink : grey);
    const int count = std::abs(m_key);
    for (int i = 1; i <= count; ++i) {
      // Type 0 is treated as 1, because the lookup returns 0 for it and the signs would land 680
      // pixels below the top line. The sign of the number selects sharps or flats.
      const int position = KeySignatureAccidentalPosition(clef == 0 ? 1 : clef, m_key > 0 ? i : -i);
      const int sx = area.left() + kKeyXOffset[clef] + (i - 1) * (m_key > 0 ? 12 : 10);
      // Position 136 is the top line and one position is half a line gap, 5 pixels. In the treble
      // clef the first sharp (136) sits at top and the second (133) at top + 15.
      const int sy = top + (136 - position) * kPreviewLineGap / 2;
      p.drawText(QPointF(sx, sy), Glyph(m_key > 0 ? kSharpGlyph : kFlatGlyph));
    }
  }

 private:
  const int& m_type;
  const int& m_clef;
  const int& m_key;
};

// Embeds a page (a dialog of its own ids) in the sheet's tabs.
void MakePage(CDialog* page) { page->setWindowFlags(Qt::Widget); }

}  // namespace

const char* MajorKeyName(int fifths) { return kMajorNames[std::clamp(fifths, kKeyLow, kKeyHigh) + 7]; }
const char* MinorKeyName(int fifths) { return kMinorNames[std::clamp(fifths, kKeyLow, kKeyHigh) + 7]; }

// The range check comes first because type 0 has row -1 and n = 0 would give column -1. For type 2
// and n = -2 the lookup takes row 1, the flats, entry 1: position 133.
int KeySignatureAccidentalPosition(int clefType, int n) {
  if (clefType < 1 || clefType > 10 || n == 0 || n > 7 || n < -7) return 0;
  return kSignPositions[kClefRow[clefType]][n > 0 ? 0 : 1][std::abs(n) - 1];
}

// ---- the Type page ---------------------------------------------------------------------------

CTransposeTypePage::CTransposeTypePage(QWidget* parent) : CDialog(parent) {
  MakePage(this);
  auto* layout = new QGridLayout(this);
  auto* types = new QButtonGroup(this);
  const char* typeTexts[3] = {"&Clef", "&Key", "Change &Pitch"};
  // The button's index doubles as the change type in GetType and SetType, so the order of these
  // texts and the run of ids from kTransposeClefRadio belong together.
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(typeTexts[i], this);
    types->addButton(radio);
    AddItem(kTransposeClefRadio + i, radio);
    layout->addWidget(radio, 0, i);
    // clicked is emitted for the user's clicks but not for setChecked, so SetType can select a
    // button without running OnTypeChanged.
    connect(radio, &QRadioButton::clicked, this, [this] { OnTypeChanged(); });
  }
  auto* major = new QLabel("C Major", this);
  auto* minor = new QLabel("A Minor", this);
  AddItem(kTransposeMajorName, major);
  AddItem(kTransposeMinorName, minor);
  layout->addWidget(major, 1, 0);
  layout->addWidget(minor, 2, 0);
  m_pScroll = new QScrollBar(Qt::Vertical, this);
  AddItem(kTransposeScroll, m_pScroll);
  layout->addWidget(m_pScroll, 1, 2, 3, 1);
  // At this signal value() still holds the old position, while sliderPosition() already holds the
  // one Qt proposes. OnScroll steps from the former and uses the latter just for a dragged thumb.
  connect(m_pScroll, &QScrollBar::actionTriggered, this, [this](int action) { OnScroll(action, m_pScroll->sliderPosition()); });
  m_pPreview = new CTransposePreview(m_nChangeType, m_nClef, m_nKey, this);
  AddItem(kTransposePreview, m_pPreview);
  layout->addWidget(m_pPreview, 1, 1, 3, 1);

  auto* move = new QCheckBox("&Move notes", this);
  AddItem(kTransposeMoveNotes, move);
  layout->addWidget(move, 4, 0);
  connect(move, &QCheckBox::clicked, this, [this] { EnableControls(); });
  // The directions need a group of their own: all six radio buttons share this parent, and without
  // groups choosing a direction would clear the change type.
  auto* directions = new QButtonGroup(this);
  // The ids are paired with their texts because Closest is shown first but has the highest id, so
  // they can't be counted up as for the types.
  const std::pair<int, const char*> directionTexts[3] = {
      {kTransposeClosest, "&Closest"}, {kTransposeUp, "&Up"}, {kTransposeDown, "&Down"}};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(directionTexts[i].second, this);
    directions->addButton(radio);
    AddItem(directionTexts[i].first, radio);
    layout->addWidget(radio, 5, i);
  }
  auto* form = new QFormLayout;
  AddSpinEdit(form, "No. of 1/2 &Steps\n(from -12 to 12)", kTransposeHalfSteps, kTransposeHalfStepsSpin, 0,
              kMinHalfSteps, kMaxHalfSteps);
  AddSpinEdit(form, "No. of &Octaves\n(from -2 to 2)", kTransposeOctaves, kTransposeOctavesSpin, 0, kMinOctaves,
              kMaxOctaves);
  layout->addLayout(form, 6, 0, 1, 3);
  const std::pair<int, const char*> boxes[4] = {{kTransposeEnharmonic, "&Enharmonically"},
                                                {kTransposeAdjustStems, "&Adjust Stems"},
                                                {kTransposeSymbols, "&Transpose Symbols"},
                                                {kTransposeAskChord, "Ask for &New Chord Symbol"}};
  for (int i = 0; i < 4; ++i) {
    auto* box = new QCheckBox(boxes[i].second, this);
    AddItem(boxes[i].first, box);
    layout->addWidget(box, 7 + i / 2, i % 2);
  }
  connect(Item<QCheckBox>(kTransposeSymbols), &QCheckBox::clicked, this, [this] { EnableControls(); });
  auto* strategy = new QComboBox(this);
  for (const char* s : kStrategies) strategy->addItem(s);
  AddItem(kTransposeStrategy, strategy);
  auto* strategyForm = new QFormLayout;
  strategyForm->addRow("&Strategy", strategy);
  layout->addLayout(strategyForm, 9, 0, 1, 3);
}

// Until SetUpScrollBar has set a range, the bar has Qt's default minimum of 0. Both tests are then
// false and the getters fall back on the members.
bool CTransposeTypePage::IsKeyRange() const { return m_pScroll->minimum() == kKeyLow; }
bool CTransposeTypePage::IsClefRange() const { return m_pScroll->minimum() == kClefLow; }

// The bar holds the negated fifths because a vertical bar has its minimum at the top: moving up
// adds sharps or removes flats. Two sharps are stored as -2.
void CTransposeTypePage::SetKey(int fifths) {
  m_nKey = fifths;
  if (m_bInitDone && IsKeyRange()) m_pScroll->setValue(-fifths);
  WriteKeyNames();
}

// The bar is the source while it holds keys, and m_nKey is brought up to date from it. While it
// holds clefs, or before the page has started, the member is returned unchanged.
int CTransposeTypePage::GetKey() {
  if (m_bInitDone && IsKeyRange()) m_nKey = -m_pScroll->value();
  return m_nKey;
}

void CTransposeTypePage::SetClef(int type) {
  m_nClef = type;
  if (m_bInitDone && IsClefRange()) m_pScroll->setValue(type);
  m_pPreview->update();
}

int CTransposeTypePage::GetClef() {
  if (m_bInitDone && IsClefRange()) m_nClef = m_pScroll->value();
  return m_nClef;
}

// This leaves the scroll bar's range alone; SetUpScrollBar has to follow once the page is running,
// as in OnInitDialog.
void CTransposeTypePage::SetType(int changeType) {
  m_nChangeType = changeType;
  if (auto* radio = Item<QRadioButton>(kTransposeClefRadio + std::clamp(changeType, 0, 2))) radio->setChecked(true);
}

// Reading also overwrites m_nChangeType with the checked button, so code that needs the previous
// type has to look at the member before calling this.
int CTransposeTypePage::GetType() {
  for (int i = 0; i < 3; ++i)
    if (Item<QRadioButton>(kTransposeClefRadio + i)->isChecked()) m_nChangeType = i;
  return m_nChangeType;
}

// kDirectionKeep clears the Move notes box and still selects Closest, so ticking the box later
// starts from a valid direction.
void CTransposeTypePage::SetDirection(int direction) {
  m_nDirection = direction;
  Item<QCheckBox>(kTransposeMoveNotes)->setChecked(direction != kDirectionKeep);
  const int id = direction == kDirectionUp ? kTransposeUp : direction == kDirectionDown ? kTransposeDown : kTransposeClosest;
  Item<QRadioButton>(id)->setChecked(true);
}

// The box is tested first, as a direction button stays checked even while moving is off.
int CTransposeTypePage::GetDirection() {
  if (!Item<QCheckBox>(kTransposeMoveNotes)->isChecked()) return m_nDirection = kDirectionKeep;
  if (Item<QRadioButton>(kTransposeUp)->isChecked()) return m_nDirection = kDirectionUp;
  if (Item<QRadioButton>(kTransposeDown)->isChecked()) return m_nDirection = kDirectionDown;
  return m_nDirection = kDirectionClosest;
}

// Each number goes to the edit field and to its spin box so that the pair agrees; GetValues reads
// the edit field.
void CTransposeTypePage::SetValues(const TransposeOptions& o) {
  SetType(o.m_nChangeType);
  SetDirection(o.m_nDirection);
  SetDlgItemText(kTransposeHalfSteps, QString::number(o.m_nHalfSteps));
  Item<QSpinBox>(kTransposeHalfStepsSpin)->setValue(o.m_nHalfSteps);
  SetDlgItemText(kTransposeOctaves, QString::number(o.m_nOctaves));
  Item<QSpinBox>(kTransposeOctavesSpin)->setValue(o.m_nOctaves);
  Item<QCheckBox>(kTransposeEnharmonic)->setChecked(o.m_bEnharmonic);
  Item<QCheckBox>(kTransposeAdjustStems)->setChecked(o.m_bAdjustStems);
  Item<QCheckBox>(kTransposeSymbols)->setChecked(o.m_bTransposeSymbols);
  Item<QCheckBox>(kTransposeAskChord)->setChecked(o.m_bAskNewChord);
  Item<QComboBox>(kTransposeStrategy)->setCurrentIndex(std::clamp(o.m_nStrategy, 0, 2));
}

// Both numbers are read into locals before *o is touched, so a refusal leaves the caller's record
// as it was.
bool CTransposeTypePage::GetValues(TransposeOptions* o) {
  // A step count outside its range is refused, not moved to its end: 99 half steps are not 12.
  int halfSteps = 0, octaves = 0;
  if (!ReadInt(kTransposeHalfSteps, kMinHalfSteps, kMaxHalfSteps, &halfSteps) ||
      !ReadInt(kTransposeOctaves, kMinOctaves, kMaxOctaves, &octaves))
    return false;
  o->m_nChangeType = GetType();
  o->m_nDirection = GetDirection();
  o->m_nHalfSteps = halfSteps;
  o->m_nOctaves = octaves;
  o->m_bEnharmonic = Item<QCheckBox>(kTransposeEnharmonic)->isChecked();
  o->m_bAdjustStems = Item<QCheckBox>(kTransposeAdjustStems)->isChecked();
  o->m_bTransposeSymbols = Item<QCheckBox>(kTransposeSymbols)->isChecked();
  o->m_bAskNewChord = Item<QCheckBox>(kTransposeAskChord)->isChecked();
  o->m_nStrategy = Item<QComboBox>(kTransposeStrategy)->currentIndex();
  return true;
}

// The type has to be set before SetUpScrollBar, which picks the range by it, and the bar is loaded
// from the clef and key members given beforehand. From then on the getters trust the bar, so a
// value outside its range comes back as the nearest end.
bool CTransposeTypePage::OnInitDialog() {
  m_bInitDone = true;
  SetDirection(m_nDirection);
  SetType(m_nChangeType);
  SetUpScrollBar();
  WriteKeyNames();
  m_nLastKey = m_nKey;
  m_nLastClef = m_nClef;
  m_nKeyPart = 0;
  if (m_pLimits) {
    // Part index 0 means all parts, so a staff is entered as its number plus one: 2 becomes 3.
    // This is remembered as the clef change's part, while a key or pitch change starts on all
    // parts.
    if (m_nCurrentPartStaff >= 0) m_pLimits->m_nPart = m_nCurrentPartStaff + 1;
    m_nClefPart = m_pLimits->m_nPart;
    if (m_nChangeType != kChangeClef) m_pLimits->m_nPart = 0;
  }
  EnableControls();
  return true;
}

// The range is set before the value, because a value is held to the range in force: clef 9 set
// while the bar still ran from -7 to 7 would end as 7. A pitch change keeps the previous range.
void CTransposeTypePage::SetUpScrollBar() {
  if (m_nChangeType == kChangeClef) {
    m_pScroll->setRange(kClefLow, kClefHigh);
    m_pScroll->setValue(m_nClef);
  } else if (m_nChangeType == kChangeKey) {
    m_pScroll->setRange(kKeyLow, kKeyHigh);
    m_pScroll->setValue(-m_nKey);
  }
  m_pScroll->setPageStep(1);
}

// Reads the bar when it holds keys, so the bar has to be loaded first. It also repaints the
// preview, which OnScroll relies on for clef changes too.
void CTransposeTypePage::WriteKeyNames() {
  const int key = m_bInitDone && IsKeyRange() ? -m_pScroll->value() : m_nKey;
  SetDlgItemText(kTransposeMajorName, QString(MajorKeyName(key)) + " Major");
  SetDlgItemText(kTransposeMinorName, QString(MinorKeyName(key)) + " Minor");
  m_pPreview->update();
}

// Single steps move by one, but paging jumps between the two ends and the middle. For keys (-7, 0,
// 7) page down goes from -3 to 0 and from 0 to 7; for clefs the stops are 1, 5 and 9.
void CTransposeTypePage::OnScroll(int action, int dragged) {
  const int low = m_pScroll->minimum(), high = m_pScroll->maximum();
  const int middle = (low + high) / 2;
  int pos = m_pScroll->value();
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      --pos;
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      ++pos;
      break;
    case QAbstractSlider::SliderPageStepSub:  // page up
      pos = pos <= middle ? low : middle;
      break;
    case QAbstractSlider::SliderPageStepAdd:  // page down
      pos = pos >= middle ? high : middle;
      break;
    case QAbstractSlider::SliderMove:
      pos = dragged;
      break;
    default:
      return;
  }
  pos = std::clamp(pos, low, high);
  // Once the signal's handlers return, Qt takes the slider position as the value. Position and
  // value therefore both have to be pos by then, or Qt's own step would win.
  m_pScroll->setSliderPosition(pos);
  m_pScroll->setValue(pos);
  if (IsKeyRange()) m_nKey = -pos;
  if (IsClefRange()) m_nClef = pos;
  WriteKeyNames();
}

// Changes the members but not the scroll bar, so the caller decides whether the bar or the
// looked-up value prevails. Without a Limits page or a context both values stay as they are.
void CTransposeTypePage::LookUpClefAndKey() {
  if (!m_pLimits || !m_pLimits->m_pContext) return;
  CScoreContext& context = *m_pLimits->m_pContext;
  ScoreHeader* h = context.GetScore();
  int partStaff = m_nCurrentPartStaff;
  // A chosen part is a row index plus one and is translated to its part-staff number; with all
  // parts chosen, the staff given at opening is used.
  if (m_pLimits->m_nPart > 0) partStaff = context.GetStaffPart(kEditRow, m_pLimits->m_nPart - 1);
  int clef = kClefTreble, key = 0;
  // The qualification is needed because this method hides the free function of the same name.
  vuvoze::LookUpClefAndKey(context, std::max(0, GetPartIndex(h, kEditRow)),
                           context.FromDisplayMeasure(m_pLimits->m_nFirst), partStaff, &clef, &key);
  m_nClef = clef;
  m_nKey = key;
}

// m_nChangeType still names the type being left, since GetType has not run yet, so the first block
// saves that type's value and part. Calling GetType earlier would file them under the new type.
void CTransposeTypePage::OnTypeChanged() {
  if (m_nChangeType == kChangeClef) {
    m_nLastClef = GetClef();
    if (m_pLimits) m_nClefPart = m_pLimits->m_nPart;
  } else if (m_nChangeType == kChangeKey) {
    m_nLastKey = GetKey();
    if (m_pLimits) m_nKeyPart = m_pLimits->m_nPart;
  }
  const int type = GetType();
  if (m_pLimits) m_pLimits->m_nPart = type == kChangeClef ? m_nClefPart : type == kChangeKey ? m_nKeyPart : 0;
  // The lookup follows the change of part, as it depends on it, and fills in both values. The one
  // now being changed is then replaced by the user's last choice: switching from clef to key shows
  // the staff's clef with the key chosen before.
  LookUpClefAndKey();
  if (type == kChangeClef) {
    m_nClef = m_nLastClef;
  } else if (type == kChangeKey) {
    m_nKey = m_nLastKey;
  }
  SetUpScrollBar();
  WriteKeyNames();
  EnableControls();
  // Shows the part put in place above and lets the Limits page decide anew on its voice list,
  // which depends on the change type.
  if (m_pLimits) m_pLimits->Refresh();
}

// Octaves go with a clef change, half steps and enharmonic spelling with a pitch change, and the
// directions with a key change that moves notes. Stems, symbols and strategy are left alone for
// every type.
void CTransposeTypePage::EnableControls() {
  const int type = GetType();
  const bool moving = Item<QCheckBox>(kTransposeMoveNotes)->isChecked();
  for (int id : {kTransposeMajorName, kTransposeMinorName, kTransposeScroll}) item(id)->setEnabled(type != kChangePitch);
  for (int id : {kTransposeOctaves, kTransposeOctavesSpin}) item(id)->setEnabled(type == kChangeClef);
  item(kTransposeMoveNotes)->setEnabled(type == kChangeKey);
  for (int id : {kTransposeUp, kTransposeDown, kTransposeClosest}) item(id)->setEnabled(type == kChangeKey && moving);
  for (int id : {kTransposeHalfSteps, kTransposeHalfStepsSpin, kTransposeEnharmonic})
    item(id)->setEnabled(type == kChangePitch);
  item(kTransposeAskChord)->setEnabled(Item<QCheckBox>(kTransposeSymbols)->isChecked());
  m_pPreview->update();
}

// ---- the Limits page -------------------------------------------------------------------------

CTransposeLimitsPage::CTransposeLimitsPage(int highest, int firstSelected, int lastSelected, CScoreContext* context,
                                           bool chordsSelected, QWidget* parent)
    : CDialog(parent),
      m_nRange(chordsSelected ? 1 : 0),
      m_nFirst(firstSelected ? firstSelected : 1),
      m_nLast(lastSelected ? lastSelected : highest),
      m_nHighest(highest),
      m_pContext(context) {
  // The initialisers take 0 as no selection: with 0, 0 and a highest measure of 24 the fields
  // start as 1 through 24.
  MakePage(this);
  auto* layout = new QVBoxLayout(this);
  auto* ranges = new QButtonGroup(this);
  const char* texts[3] = {"&Entire Score", "&Selected Area", "&Measure"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(texts[i], this);
    ranges->addButton(radio);
    AddItem(kLimitsEntire + i, radio);
    layout->addWidget(radio);
    connect(radio, &QRadioButton::clicked, this, [this] {
      for (int j = 0; j < 3; ++j)
        if (Item<QRadioButton>(kLimitsEntire + j)->isChecked()) m_nRange = j;
      EnableControls();
    });
  }
  auto* form = new QFormLayout;
  // The maximum is kept at 1 or more, so a highest measure of 0 doesn't turn the range upside
  // down.
  AddSpinEdit(form, "&from", kLimitsFrom, kLimitsFromSpin, m_nFirst, 1, std::max(1, highest));
  AddSpinEdit(form, "&through", kLimitsThrough, kLimitsThroughSpin, m_nLast, 1, std::max(1, highest));
  // The labels read on from the Measure button; a refusal names the field whole.
  SetFieldName(kLimitsFrom, "Measure from");
  SetFieldName(kLimitsThrough, "Measure through");
  auto* part = new QComboBox(this);
  auto* voice = new QComboBox(this);
  AddItem(kLimitsPart, part);
  AddItem(kLimitsVoice, voice);
  form->addRow("&Part", part);
  form->addRow("Part &Voice", voice);
  for (const char* v : {"All Voices", "Voice 1", "Voice 2", "Voice 3", "Voice 4"}) voice->addItem(v);
  layout->addLayout(form);
  // activated is emitted for the user's choice and not for setCurrentIndex, so Refresh can set the
  // part without starting a lookup.
  connect(part, &QComboBox::activated, this, [this](int index) {
    m_nPart = index;
    if (m_pType) {
      // Getting and setting again looks idle but matters: the getter of the value the bar holds
      // takes it back from the bar, so the user's choice survives the lookup. The other value
      // keeps what was looked up for the new part.
      m_pType->LookUpClefAndKey();
      m_pType->SetClef(m_pType->GetClef());
      m_pType->SetKey(m_pType->GetKey());
    }
    EnableControls();
  });
}

// Without a context the list holds just All Parts and the start succeeds; a context without a
// staff list makes it fail, and the sheet's start with it.
bool CTransposeLimitsPage::OnInitDialog() {
  Item<QSpinBox>(kLimitsFromSpin)->setRange(1, std::max(1, m_nHighest));
  Item<QSpinBox>(kLimitsThroughSpin)->setRange(1, std::max(1, m_nHighest));
  auto* part = Item<QComboBox>(kLimitsPart);
  part->clear();
  // This entry shifts the staves by one: list entry i is combo index i + 1, which LookUpClefAndKey
  // undoes with m_nPart - 1.
  part->addItem("All Parts");
  if (m_pContext) {
    const StaffList* list = m_pContext->GetRowStaffList(kEditRow);
    const PartStaves* staves = m_pContext->GetPartStaves(kEditRow);
    if (!list) return false;
    for (int i = 0; i < list->Count(); ++i) {
      const int partStaff = list->m_aEntry[i].m_nPartStaff;
      // A staff is added even when its name is empty, as leaving it out would shift the indexes of
      // those after it.
      const std::string name = staves ? staves->GetStaffName(partStaff, &m_pContext->GetScore()->m_Instruments) : "";
      part->addItem(QString::fromLatin1(name.c_str()));
    }
  }
  Refresh();
  return true;
}

void CTransposeLimitsPage::Refresh() {
  Item<QRadioButton>(kLimitsEntire + std::clamp(m_nRange, 0, 2))->setChecked(true);
  SetDlgItemText(kLimitsFrom, QString::number(m_nFirst));
  SetDlgItemText(kLimitsThrough, QString::number(m_nLast));
  auto* part = Item<QComboBox>(kLimitsPart);
  // Guards against a part that isn't in the list, such as before OnInitDialog has filled it.
  if (m_nPart < part->count()) part->setCurrentIndex(m_nPart);
  Item<QComboBox>(kLimitsVoice)->setCurrentIndex(std::clamp(m_nVoice, 0, 4));
  EnableControls();
}

void CTransposeLimitsPage::EnableControls() {
  const bool measures = m_nRange == 2;
  for (int id : {kLimitsFrom, kLimitsFromSpin, kLimitsThrough, kLimitsThroughSpin}) item(id)->setEnabled(measures);
  // A voice can be chosen for a pitch change on one part. Otherwise it is set back to 0, All
  // Voices, so that an earlier choice can't reach the result through the disabled list.
  const bool voices = m_nPart > 0 && m_pType && m_pType->GetType() == kChangePitch;
  if (!voices) {
    m_nVoice = 0;
    Item<QComboBox>(kLimitsVoice)->setCurrentIndex(0);
  }
  item(kLimitsVoice)->setEnabled(voices);
}

bool CTransposeLimitsPage::Exchange() {
  for (int j = 0; j < 3; ++j)
    if (Item<QRadioButton>(kLimitsEntire + j)->isChecked()) m_nRange = j;
  int first = 0, last = 0;
  // The first measure is the lower limit for the last one, so it has to be read first: from 5
  // through 3 is refused. The measure members change after both reads have succeeded.
  if (!ReadInt(kLimitsFrom, 1, m_nHighest, &first) || !ReadInt(kLimitsThrough, first, m_nHighest, &last)) return false;
  m_nFirst = first;
  m_nLast = last;
  // An empty combo box reports -1, which is taken as 0, the entry for all.
  m_nPart = std::max(0, Item<QComboBox>(kLimitsPart)->currentIndex());
  m_nVoice = std::max(0, Item<QComboBox>(kLimitsVoice)->currentIndex());
  return true;
}

// ---- the sheet ---------------------------------------------------------------------------------

CTransposeSheet::CTransposeSheet(TransposeSheetData& data, QWidget* parent) : CDialog(parent), m_data(data) {
  setWindowTitle("Transpose");
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  m_pType = new CTransposeTypePage(tabs);
  m_pLimits = new CTransposeLimitsPage(data.m_nHighestMeasure, data.m_nFirstSelected, data.m_nLastSelected,
                                       data.m_pContext, data.m_bChordsSelected, tabs);
  m_pType->SetLimitsPage(m_pLimits);
  m_pLimits->SetTypePage(m_pType);
  m_pType->SetCurrentPartStaff(data.m_nCurrentPartStaff);
  // The page has not started yet, so the clef and key setters below store their members without
  // touching the bar; OnInitDialog loads it from them.
  m_pType->SetValues(data.m_Options);
  m_pType->SetClef(data.m_nClef);
  m_pType->SetKey(data.m_nKey);
  tabs->addTab(m_pType, "Type");
  tabs->addTab(m_pLimits, "Limits");
  layout->addWidget(tabs);
  AddOkCancelRow(layout);
}

bool CTransposeSheet::OnInitDialog() {
  // The Limits page goes first to fill its part list. The Type page's start then sets m_nPart, and
  // the Refresh after it selects that part in the filled list.
  if (!m_pLimits->OnInitDialog()) return false;
  m_pType->OnInitDialog();
  m_pLimits->Refresh();
  return true;
}

void CTransposeSheet::OnOK() {
  // Works on a copy that starts from the present options. If either page refuses a field, the
  // sheet stays open and m_data is untouched.
  TransposeOptions options = m_data.m_Options;
  if (!m_pType->GetValues(&options) || !m_pLimits->Exchange()) return;
  m_data.m_Options = options;
  m_data.m_nKey = m_pType->GetKey();
  m_data.m_nClef = m_pType->GetClef();
  m_data.m_nRange = m_pLimits->m_nRange;
  m_data.m_nFirstMeasure = m_pLimits->m_nFirst;
  m_data.m_nLastMeasure = m_pLimits->m_nLast;
  m_data.m_nPartIndex = m_pLimits->m_nPart;
  m_data.m_nVoiceIndex = m_pLimits->m_nVoice;
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
