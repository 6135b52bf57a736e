/*
 * Edits one guitar chord, its diagram by mouse and its label by lists, and can add chords to a
 * library. The sheet owns the chord, the current tool and the reference to the diagram clipboard;
 * its pages work on these directly and keep no chord of their own. A mouse action or control
 * change alters the chord, repaints the page's preview and posts kMsgChordChanged, upon which the
 * sheet decides whether OK, which then means Add, is available. OnInitDialog must start the pages,
 * since that is when their previews and controls are bound to the chord.
 */
#include "dialogs/chord_edit_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/windows1252.h"
#include "structure/guitar_chord_lib.h"

namespace vuvoze {
namespace {

constexpr ColorRef kMarkColour = 0x000080;  // RGB(128, 0, 0)
constexpr ColorRef kGridColour = 0xA00000;  // RGB(0, 0, 160)
constexpr int kPreviewMargin = 2;
constexpr int kMinPreview = 200;
constexpr int kAddNoticeMs = 500;
constexpr int kMinNoticeMs = 100, kMaxNoticeMs = 5000;
// String ids of the Frets page's tooltips, from the string marker on.
constexpr uint32_t kStrFirstToolTip = 80;

// The order matters: an item's index plus one is the chord's letter number, so C is 1 and B is 7.
const char* const kRootItems[] = {"C",           "  D",          "    E",           "      F",
                                  "        G",   "          A",  "            B"};
const char* const kTonalityItems[] = {"", "maj", "min", "dim", "aug"};
const char* const kExtensionItems[] = {"", "6", "7", "9", "11", "13"};
const char* const kAugmentationItems[] = {"",   "(b5)", "(#5)", "(add9)", "(add13)", "-5", "+5",    "#7",
                                          "-9", "+9",   "+11",  "#",      "b",       "sus", "(maj7)"};

// A ColorRef holds red in its lowest byte: red 128 with no green or blue gives 0x000080.
ColorRef RefOf(const QColor& c) { return ColorRef(c.red()) | ColorRef(c.green()) << 8 | ColorRef(c.blue()) << 16; }
QString Decode(const std::string& s) { return FromWindows1252(s.data(), int(s.size())); }
QString LabelOf(const CGuchCursor& chord) {
  std::string label;
  chord.GetLabel(label);
  return Decode(label);
}

QComboBox* List(QWidget* parent, const char* const* items, size_t n, bool editable) {
  auto* box = new QComboBox(parent);
  box->setEditable(editable);
  // Typed text is kept in the edit but not added to the items, whose indexes ReformatTonality
  // matches to its table.
  if (editable) box->setInsertPolicy(QComboBox::NoInsert);
  for (size_t i = 0; i < n; ++i) box->addItem(QString::fromUtf8(items[i]));
  return box;
}

// A picture of a marker tool: a dot, a cross or a barre's arc, in the mark colour.
QPixmap ToolPicture(int tool, int size = 20) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ColorFromRef(kMarkColour), 2));
  // A quarter of the size is left free on each side: at size 20 the dot is 10 across, from 5 to
  // 15.
  const double m = size / 4.0;
  if (tool == kToolStringMarker) {
    p.setBrush(ColorFromRef(kMarkColour));
    p.drawEllipse(QRectF(m, m, size - 2 * m, size - 2 * m));
  } else if (tool == kToolMuteMarker) {
    p.drawLine(QPointF(m, m), QPointF(size - m, size - m));
    p.drawLine(QPointF(size - m, m), QPointF(m, size - m));
  } else {
    QPainterPath arc;
    arc.moveTo(2, size * 0.7);
    arc.cubicTo(size / 3.0, size * 0.25, 2 * size / 3.0, size * 0.25, size - 2, size * 0.7);
    p.drawPath(arc);
    // While a barre is dragged the cursor carries the same arc plus a small black handle at its
    // middle.
    if (tool == kCursorBarreDrag) {
      p.setBrush(Qt::black);
      p.drawRect(QRectF(size / 2.0 - 3, size * 0.7 - 3, 6, 6));
    }
  }
  return pm;
}

// A small fretboard, the Frets page's picture.
QPixmap FretboardPicture() {
  QPixmap pm(48, 64);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(ColorFromRef(kGridColour), 1));
  p.fillRect(QRect(4, 4, 40, 3), ColorFromRef(kGridColour));
  for (int f = 0; f < 5; ++f) p.drawLine(4, 7 + f * 14, 44, 7 + f * 14);
  for (int s = 0; s < 6; ++s) p.drawLine(4 + s * 8, 7, 4 + s * 8, 63);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(ColorFromRef(kMarkColour));
  p.setPen(Qt::NoPen);
  for (const QPoint& dot : {QPoint(12, 14), QPoint(20, 28), QPoint(28, 28)}) p.drawEllipse(dot, 3, 3);
  return pm;
}

}  // namespace

// The high four bits are the strings and the low four the frets plus one: 6 strings by 4 frets is
// 0x65.
const GridChoice kGridChoices[15] = {
    {"6 × 4", 0x65}, {"6 × 5", 0x66}, {"6 × 6", 0x67}, {"4 × 4", 0x45}, {"4 × 5", 0x46},
    {"4 × 6", 0x47}, {"5 × 4", 0x55}, {"5 × 5", 0x56}, {"5 × 6", 0x57}, {"7 × 4", 0x75},
    {"7 × 5", 0x76}, {"7 × 6", 0x77}, {"8 × 4", 0x85}, {"8 × 5", 0x86}, {"8 × 6", 0x87},
};
// Open is base fret 1. There is no entry for 11, so a chord based there leaves the position list
// blank.
const PositionChoice kPositionChoices[11] = {
    {"Open", 1}, {"2 Fr", 2}, {"3 Fr", 3}, {"4 Fr", 4}, {"5 Fr", 5},   {"6 Fr", 6},
    {"7 Fr", 7}, {"8 Fr", 8}, {"9 Fr", 9}, {"10 Fr", 10}, {"12 Fr", 12},
};

QCursor FretboardToolCursor(int tool) {
  const QPixmap pm = ToolPicture(tool, 24);
  // The hot spot lies at the middle of a dot or cross, but for a barre at the height of the arc's
  // ends: 24 * 0.7 is about 17.
  return QCursor(pm, 12, tool == kToolBarreMarker || tool == kCursorBarreDrag ? 17 : 12);
}

// ---- the Ready notice -------------------------------------------------------------------------------

int ReadyNoticeInterval(int milliseconds) { return std::clamp(milliseconds, kMinNoticeMs, kMaxNoticeMs); }

int ShowReadyNotice(int milliseconds, QWidget* parent) {
  CDialog notice(parent);
  notice.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  auto* layout = new QHBoxLayout(&notice);
  auto* icon = new QLabel(&notice);
  icon->setPixmap(notice.style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
  layout->addWidget(icon);
  layout->addWidget(new QLabel("Ready", &notice));
  // The notice is the timer's context object, so if it is closed earlier the pending call is
  // dropped and its reference to the local dialog is not used.
  QTimer::singleShot(ReadyNoticeInterval(milliseconds), &notice, [&notice] { notice.EndDialog(IDC_OK); });
  return notice.DoModal();
}

// ---- the preview ------------------------------------------------------------------------------------

CChordDiagramCtrl::CChordDiagramCtrl(QWidget* parent) : QWidget(parent) {
  // Both colours follow the palette's text colour until SetColours is called.
  m_crMark = m_crGrid = RefOf(palette().color(QPalette::WindowText));
  setMinimumSize(kMinPreview, kMinPreview);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CChordDiagramCtrl::SetChord(const CGuchCursor* chord) {
  // The cursor is neither copied nor owned: it must outlive its use here, and whoever alters the
  // chord has to call update. With null, the text is shown instead.
  m_pChord = chord;
  update();
}

void CChordDiagramCtrl::SetText(const QString& text) {
  m_text = text;
  update();
}

void CChordDiagramCtrl::SetColours(ColorRef mark, ColorRef grid) {
  m_crMark = mark;
  m_crGrid = grid;
  update();
}

Rect CChordDiagramCtrl::DiagramBox() const {
  Rect box{kPreviewMargin, kPreviewMargin, width() - kPreviewMargin, height() - kPreviewMargin};
  // The chord may adjust the box to its own scale. Render and GetGridRect both start from this
  // box, so mouse positions are matched to the diagram as drawn.
  if (m_pChord) m_pChord->ApplyScale(&box);
  return box;
}

bool CChordDiagramCtrl::GetGridRect(Rect* grid, int spacing[2]) const {
  // Fails without a chord, a record or a place for the result; spacing may be null when the caller
  // does not need it.
  if (!m_pChord || !m_pChord->Record() || !grid) return false;
  *grid = DiagramBox();
  int unused[2];
  return m_pChord->LayoutGrid(grid, spacing ? spacing : unused);
}

QImage CChordDiagramCtrl::Render() const {
  // A widget with no width or height still gets a one-pixel image, since QPainter cannot paint on
  // an empty one.
  QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  image.fill(palette().color(QPalette::Base));
  QPainter p(&image);
  p.setPen(palette().color(QPalette::Mid));
  // QPainter outlines reach one pixel beyond the given width and height, so one is taken off to
  // keep the border inside the image.
  p.drawRect(0, 0, image.width() - 1, image.height() - 1);
  if (m_pChord && m_pChord->Record()) {
    CDrawContext dc(&p);
    Rect box = DiagramBox();
    m_pChord->DrawDiagram(dc, &box, m_crGrid, m_crMark);
  } else {
    p.setPen(palette().color(QPalette::Text));
    p.drawText(image.rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, m_text);
  }
  return image;
}

void CChordDiagramCtrl::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, Render()); }

void CChordDiagramCtrl::mousePressEvent(QMouseEvent* e) {
  // The callbacks are optional; a preview without them ignores the mouse.
  if (onPress) onPress(e);
}
void CChordDiagramCtrl::mouseMoveEvent(QMouseEvent* e) {
  if (onMove) onMove(e);
}
void CChordDiagramCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (onRelease) onRelease(e);
}

// ---- the label controls -----------------------------------------------------------------------------

QWidget* ChordLabelControls::Build(QWidget* parent, const std::function<void(int, QWidget*)>& add) {
  auto* box = new QWidget(parent);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  root = List(box, kRootItems, std::size(kRootItems), false);
  bass = new QComboBox(box);
  // "none" takes index 0, so a bass index equals its letter number directly, unlike the root's,
  // which is one less.
  bass->addItem("none");
  for (const char* item : kRootItems) bass->addItem(item);
  rootSharp = new QCheckBox("#", box);
  rootFlat = new QCheckBox("b", box);
  bassSharp = new QCheckBox("#", box);
  bassFlat = new QCheckBox("b", box);
  tonality = List(box, kTonalityItems, std::size(kTonalityItems), true);
  extension = List(box, kExtensionItems, std::size(kExtensionItems), true);
  augmentation = List(box, kAugmentationItems, std::size(kAugmentationItems), true);
  preview = new QLineEdit(box);
  preview->setReadOnly(true);
  longForm = new QCheckBox("&Long Tonality Form", box);
  const struct {
    const char* label;
    QWidget* control;
    QWidget *sharp, *flat;
  } rows[] = {{"&Root:", root, rootSharp, rootFlat},
              {"&Bass:", bass, bassSharp, bassFlat},
              {"&Tonality:", tonality, nullptr, nullptr},
              {"&Extension:", extension, nullptr, nullptr},
              {"&Augmentation:", augmentation, nullptr, nullptr},
              {"Label Preview:", preview, nullptr, nullptr}};
  int r = 0;
  for (const auto& row : rows) {
    auto* label = new QLabel(row.label, box);
    label->setBuddy(row.control);
    grid->addWidget(label, r, 0);
    if (row.sharp) {
      grid->addWidget(row.control, r, 1);
      grid->addWidget(row.sharp, r, 2);
      grid->addWidget(row.flat, r, 3);
    } else {
      grid->addWidget(row.control, r, 1, 1, 3);
    }
    ++r;
  }
  grid->addWidget(longForm, r, 0, 1, 4);
  const std::pair<int, QWidget*> ids[] = {
      {kChordRootList, root},          {kChordRootSharp, rootSharp},          {kChordRootFlat, rootFlat},
      {kChordBassList, bass},          {kChordBassSharp, bassSharp},          {kChordBassFlat, bassFlat},
      {kChordTonality, tonality},      {kChordExtension, extension},          {kChordAugmentation, augmentation},
      {kChordLabelPreview, preview},   {kChordLongTonality, longForm},
  };
  // The caller's function registers each control under its id, so that the page can find it like
  // one of its own.
  for (const auto& [id, w] : ids) add(id, w);
  return box;
}

void ChordLabelControls::OnChange(const std::function<void(QWidget*)>& f) {
  // Changes made by the code itself are held back by the showing flag; without it, filling the
  // controls would write half-filled values back into the chord. The handlers capture this object,
  // which must stay in place as long as the controls live.
  for (QComboBox* list : {root, bass})
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [this, f, list] {
      if (!showing) f(list);
    });
  // The editable lists report every change of text, so typing counts as well as choosing an item.
  for (QComboBox* list : {tonality, extension, augmentation})
    QObject::connect(list, &QComboBox::currentTextChanged, list, [this, f, list] {
      if (!showing) f(list);
    });
  for (QCheckBox* check : {rootSharp, rootFlat, bassSharp, bassFlat, longForm})
    QObject::connect(check, &QCheckBox::toggled, check, [this, f, check] {
      if (showing) return;
      // The opposite accidental is cleared before the callback, so that Read does not find a sharp
      // and a flat together.
      ExcludeAccidental(check);
      f(check);
    });
}

void ChordLabelControls::ExcludeAccidental(QCheckBox* changed) {
  // Unchecking needs no partner change: with both boxes clear the note is natural.
  if (!changed->isChecked()) return;
  const std::pair<QCheckBox*, QCheckBox*> pairs[] = {{rootSharp, rootFlat}, {bassSharp, bassFlat}};
  for (const auto& [sharp, flat] : pairs) {
    QCheckBox* other = changed == sharp ? flat : changed == flat ? sharp : nullptr;
    if (!other) continue;
    // Its signals are blocked so that one click leads to one callback, not two.
    const QSignalBlocker quiet(other);
    other->setChecked(false);
  }
}

void ChordLabelControls::Show(const CGuchCursor& chord) {
  const GuitarChordDef* d = chord.Def();
  if (!d) return;
  // Held until the last control is set, because each setter below would otherwise fire the
  // OnChange handlers.
  showing = true;
  const unsigned flags = unsigned(chord.GetFlags());
  // Letter 1 selects index 0, C; letter 0 gives -1, which leaves the list without a choice.
  root->setCurrentIndex(int(d->m_nRoot & kChordLetterMask) - 1);
  rootSharp->setChecked(d->m_nRoot & kChordSharp);
  rootFlat->setChecked(d->m_nRoot & kChordFlat);
  const int bassLetter = d->m_nBass & kChordLetterMask;
  // Letter 0 selects "none"; a value above B matches no item and clears the choice.
  bass->setCurrentIndex(bassLetter <= kChordLetterB ? bassLetter : -1);
  bassSharp->setChecked(d->m_nBass & kChordSharp);
  bassFlat->setChecked(d->m_nBass & kChordFlat);
  tonality->setEditText(Decode(TonalityForm(d->Tonality(), flags)));
  extension->setEditText(Decode(d->Extension()));
  augmentation->setEditText(Decode(d->Augmentation()));
  longForm->setChecked(!(flags & kChordShortTonality));
  preview->setText(LabelOf(chord));
  showing = false;
}

bool ChordLabelControls::Read(CGuchCursor& chord) const {
  // With no root chosen the index is -1 and the byte becomes 0; the accidentals are then left out.
  // E flat is index 2, so letter 3 with kChordFlat added.
  int rootByte = (root->currentIndex() + 1) & kChordLetterMask;
  if (root->currentIndex() >= 0) {
    if (rootSharp->isChecked()) rootByte |= kChordSharp;
    if (rootFlat->isChecked()) rootByte |= kChordFlat;
  }
  // Both "none" and no choice give 0, and a bass of 0 takes no accidentals even if a box is
  // checked.
  int bassByte = std::max(0, bass->currentIndex()) & kChordLetterMask;
  if (bassByte > 0) {
    if (bassSharp->isChecked()) bassByte |= kChordSharp;
    if (bassFlat->isChecked()) bassByte |= kChordFlat;
  }
  // Kept in locals because SetLabel receives pointers into these strings.
  const std::string t = ToWindows1252(tonality->currentText()), e = ToWindows1252(extension->currentText()),
                    a = ToWindows1252(augmentation->currentText());
  return chord.SetLabel(rootByte, bassByte, t.c_str(), e.c_str(), a.c_str());
}

void ChordLabelControls::ReformatTonality(unsigned flags) {
  showing = true;
  // Taken before the items are renamed, since renaming the current item also changes the text in
  // the edit.
  const QString typed = Decode(TonalityForm(ToWindows1252(tonality->currentText()), flags));
  for (int i = 0; i < tonality->count(); ++i)
    tonality->setItemText(i, Decode(TonalityForm(kTonalityItems[i], flags)));
  const int match = tonality->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
  tonality->setCurrentIndex(match);
  // Set last: when the text matches no item, the index of -1 has just emptied the edit, and this
  // restores what the user typed.
  tonality->setEditText(typed);
  showing = false;
}

void ChordLabelControls::ShowLabel(const CGuchCursor& chord) { preview->setText(LabelOf(chord)); }

// ---- the pages ----------------------------------------------------------------------------------------

CFretboardPage::CFretboardPage(CGuchEditSheet& sheet, QWidget* parent) : QWidget(parent), m_sheet(sheet) {
  m_pPreview = new CChordDiagramCtrl(this);
  AddItem(kChordPreview, m_pPreview);
  // The preview only passes the mouse on; the page turns positions into strings and rows and
  // changes the chord.
  m_pPreview->onPress = [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) OnLButtonDown(e->position().toPoint());
    if (e->button() == Qt::RightButton) OnRButtonDown(e->position().toPoint());
  };
  m_pPreview->onMove = [this](QMouseEvent* e) { OnMouseMove(e->position().toPoint()); };
  m_pPreview->onRelease = [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) OnLButtonUp(e->position().toPoint());
  };
}

QWidget* CFretboardPage::item(int id) const {
  // Returns null for an id that was not added.
  const auto it = m_items.find(id);
  return it == m_items.end() ? nullptr : it->second;
}

void CFretboardPage::OnPageStart() {
  m_pPreview->SetChord(&m_sheet.Chord());
  m_pPreview->SetColours(kMarkColour, kGridColour);
  SelectTool(m_sheet.CurrentTool());
}

void CFretboardPage::SelectTool(int tool) {
  if (tool < kToolStringMarker || tool > kToolBarreMarker) return;
  // The tool is kept in the sheet, so both pages share it; an id outside the three tools is
  // ignored.
  m_sheet.SetCurrentTool(tool);
  m_pPreview->setCursor(FretboardToolCursor(tool));
}

// Finds the string nearest to x and the row holding y, where row 0 is the strip above the grid.
// With the grid's left at 40 and strings 20 apart, x = 75 gives (10 + 75 - 40) / 20 = 2. With its
// top at 50 and frets 30 apart, y = 45 gives row 0 and y = 55 row 1. Points outside are moved to
// the nearest string and row; false means there is no grid to measure.
bool CFretboardPage::StringAndRow(QPoint p, int* string, int* row) const {
  const GuitarChordDef* d = m_sheet.Chord().Def();
  Rect grid;
  int spacing[2] = {};
  if (!d || !m_pPreview->GetGridRect(&grid, spacing)) return false;
  const int dx = spacing[0], dy = spacing[1];
  *string = std::max(0, std::min((dx / 2 + p.x() - grid.left) / dx, d->Strings() - 1));
  *row = std::max(0, std::min((dy + p.y() - grid.top) / dy, d->FretLines() - 1));
  return true;
}

void CFretboardPage::ChordChanged() {
  m_pPreview->update();
  // Tells the sheet through a message, so the pages need not know what depends on the chord.
  PostMessage(&m_sheet, kMsgChordChanged);
}

void CFretboardPage::OnLButtonDown(QPoint p) {
  int string = 0, row = 0;
  CGuchCursor& chord = m_sheet.Chord();
  if (!m_pPreview->rect().contains(p) || !StringAndRow(p, &string, &row)) return;
  // A mute is placed in row 0 only; a click on a fret with the mute tool changes to the string
  // marker and places that.
  if (row > 0 && m_sheet.CurrentTool() == kToolMuteMarker) SelectTool(kToolStringMarker);
  if (m_sheet.CurrentTool() == kToolBarreMarker) {
    // A start of 0 or more means a barre is being dragged; OnMouseMove and OnLButtonUp do nothing
    // without it.
    m_nBarreStart = string;
    chord.SetBarre(string, row);
    m_pPreview->setCursor(FretboardToolCursor(kCursorBarreDrag));
  } else {
    chord.SetMarker(string, row, m_sheet.CurrentTool() == kToolMuteMarker ? kChordMuteMarker : kChordStringMarker);
  }
  ChordChanged();
}

void CFretboardPage::OnMouseMove(QPoint p) {
  int string = 0, row = 0;
  if (m_nBarreStart < 0 || !m_pPreview->rect().contains(p) || !StringAndRow(p, &string, &row)) return;
  // A barre is stretched from its start towards higher string numbers; moves to the other side are
  // ignored.
  if (string < m_nBarreStart) return;
  const GuitarChordDef* d = m_sheet.Chord().Def();
  // The word watched for changes is that of the start string, but at most the last but one: 4 on
  // six strings. A single string would give -1, hence the tests for start >= 0.
  const int start = std::min(m_nBarreStart, d->Strings() - 2);
  const uint16_t before = start >= 0 ? d->Word(start) : 0;
  m_sheet.Chord().SetBarreEnd(m_nBarreStart, string);
  // Repaints just when the word has changed, not on every mouse move. The sheet is not told until
  // the button is released.
  if (start >= 0 && d->Word(start) != before) m_pPreview->update();
}

void CFretboardPage::OnLButtonUp(QPoint) {
  if (m_nBarreStart < 0) return;
  m_nBarreStart = -1;
  m_pPreview->setCursor(FretboardToolCursor(kToolBarreMarker));
  // Done before ChordChanged, so that the preview and the sheet's library check see the finished
  // chord.
  m_sheet.Chord().DropOpenBarres();
  ChordChanged();
}

void CFretboardPage::OnRButtonDown(QPoint p) {
  if (!m_pPreview->rect().contains(p)) return;
  m_pPreview->setCursor(Qt::ArrowCursor);
  int string = 0, row = 0;
  if (!StringAndRow(p, &string, &row)) return;
  // The whole string is cleared, whichever row was clicked.
  m_sheet.Chord().ClearString(string);
  ChordChanged();
}

// The Frets page.

CFretsPage::CFretsPage(CGuchEditSheet& sheet, QWidget* parent) : CFretboardPage(sheet, parent) {
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* grids = new QComboBox(this);
  for (const GridChoice& g : kGridChoices) grids->addItem(QString::fromUtf8(g.text));
  auto* positions = new QComboBox(this);
  for (const PositionChoice& c : kPositionChoices) positions->addItem(c.text);
  AddItem(kFretsGridList, grids);
  AddItem(kFretsPositionList, positions);
  left->addWidget(new QLabel(QString::fromUtf8("Strings × Frets:"), this));
  left->addWidget(grids);
  left->addWidget(new QLabel("Position Selector:", this));
  left->addWidget(positions);
  auto* tools = new QHBoxLayout;
  auto* edits = new QHBoxLayout;
  const struct {
    int id;
    QIcon icon;
  } buttons[] = {
      {kToolStringMarker, QIcon(ToolPicture(kToolStringMarker))},
      {kToolMuteMarker, QIcon(ToolPicture(kToolMuteMarker))},
      {kToolBarreMarker, QIcon(ToolPicture(kToolBarreMarker))},
      {kFretsClearAll, QIcon::fromTheme("edit-clear", style()->standardIcon(QStyle::SP_DialogResetButton))},
      {kFretsCopy, QIcon::fromTheme("edit-copy", style()->standardIcon(QStyle::SP_FileDialogNewFolder))},
      {kFretsPaste, QIcon::fromTheme("edit-paste", style()->standardIcon(QStyle::SP_DialogOpenButton))},
  };
  for (const auto& b : buttons) {
    auto* button = new QToolButton(this);
    button->setIcon(b.icon);
    // The tooltip's string number follows from the button's id: the string marker gets 80 and the
    // next id 81, so ids and strings must keep the same order.
    button->setToolTip(QString::fromStdString(LoadString(kStrFirstToolTip + uint32_t(b.id - kToolStringMarker))));
    // Ids up to the barre marker are tools that stay pressed and go in the first row; higher ids
    // are one-time actions in the second.
    button->setCheckable(b.id <= kToolBarreMarker);
    AddItem(b.id, button);
    (b.id <= kToolBarreMarker ? tools : edits)->addWidget(button);
  }
  left->addLayout(tools);
  left->addLayout(edits);
  auto* picture = new QLabel(this);
  picture->setPixmap(FretboardPicture());
  AddItem(kFretsPicture, picture);
  left->addWidget(picture);
  auto* label = new QLineEdit(this);
  label->setReadOnly(true);
  AddItem(kChordLabelPreview, label);
  left->addWidget(label);
  left->addStretch();
  layout->addLayout(left);
  layout->addWidget(m_pPreview, 1);

  // activated reports the user's choices alone, so SelectLists can set both lists without writing
  // back to the chord.
  QObject::connect(grids, &QComboBox::activated, this, [this](int i) { OnGridSelected(i); });
  QObject::connect(positions, &QComboBox::activated, this, [this](int i) { OnPositionSelected(i); });
  for (int tool : {kToolStringMarker, kToolMuteMarker, kToolBarreMarker})
    QObject::connect(Item<QToolButton>(tool), &QToolButton::clicked, this, [this, tool] { SelectTool(tool); });
  QObject::connect(Item<QToolButton>(kFretsClearAll), &QToolButton::clicked, this, [this] { OnClearAll(); });
  QObject::connect(Item<QToolButton>(kFretsCopy), &QToolButton::clicked, this, [this] { OnCopy(); });
  QObject::connect(Item<QToolButton>(kFretsPaste), &QToolButton::clicked, this, [this] { OnPaste(); });
}

void CFretsPage::OnPageStart() {
  CFretboardPage::OnPageStart();
  SelectLists();
  // A grid of 0 marks a clipboard that holds no diagram. The clipboard belongs to the sheet's
  // caller, so it may be filled before this page opens.
  item(kFretsPaste)->setEnabled(m_sheet.Clipboard().grid != 0);
  OnSetActive();
}

// The label can change on the other page, so it is read from the chord again whenever this tab
// comes to the front.
void CFretsPage::OnSetActive() { Item<QLineEdit>(kChordLabelPreview)->setText(LabelOf(m_sheet.Chord())); }

void CFretsPage::SelectTool(int tool) {
  if (tool < kToolStringMarker || tool > kToolBarreMarker) return;
  // All three buttons are set, which also keeps the active tool pressed when the user clicks it
  // again.
  for (int id : {kToolStringMarker, kToolMuteMarker, kToolBarreMarker}) Item<QToolButton>(id)->setChecked(id == tool);
  CFretboardPage::SelectTool(tool);
}

void CFretsPage::SelectLists() {
  const GuitarChordDef* d = m_sheet.Chord().Def();
  if (!d) return;
  // A grid or base fret that is not among the choices leaves -1, which shows an empty list rather
  // than a wrong value.
  int grid = -1, position = -1;
  for (int i = 0; i < int(std::size(kGridChoices)); ++i)
    if (kGridChoices[i].grid == d->m_nGrid) grid = i;
  for (int i = 0; i < int(std::size(kPositionChoices)); ++i)
    if (kPositionChoices[i].baseFret == d->BaseFret()) position = i;
  Item<QComboBox>(kFretsGridList)->setCurrentIndex(grid);
  Item<QComboBox>(kFretsPositionList)->setCurrentIndex(position);
}

void CFretsPage::OnGridSelected(int item) {
  GuitarChordDef* d = m_sheet.Chord().Def();
  if (!d) return;
  // An index outside the table falls back to the first grid, 6 × 4. The string words are not
  // altered.
  d->m_nGrid = kGridChoices[item >= 0 && item < int(std::size(kGridChoices)) ? item : 0].grid;
  ChordChanged();
}

void CFretsPage::OnPositionSelected(int item) {
  GuitarChordDef* d = m_sheet.Chord().Def();
  if (!d) return;
  const int choice = std::clamp(item, 0, int(std::size(kPositionChoices)) - 1);
  // Replaces the base fret bits and keeps the others in the same byte.
  d->m_nPosition = uint8_t((d->m_nPosition & ~kChordBaseFretMask) | kPositionChoices[choice].baseFret);
  ChordChanged();
}

void CFretsPage::OnClearAll() {
  GuitarChordDef* d = m_sheet.Chord().Def();
  if (!d) return;
  // Clears the words of all possible strings, not just those in the grid, so that no old marker
  // appears when a wider grid is chosen. Grid and position stay.
  for (int s = 0; s < kChordMaxStrings; ++s) d->SetWord(s, 0);
  SelectLists();
  ChordChanged();
}

void CFretsPage::OnCopy() {
  const GuitarChordDef* d = m_sheet.Chord().Def();
  if (!d) return;
  ChordDiagramClipboard& clip = m_sheet.Clipboard();
  // Takes the diagram alone, grid, position and string words; the label is not part of the
  // clipboard.
  clip.grid = d->m_nGrid;
  clip.position = d->m_nPosition;
  for (int s = 0; s < kChordMaxStrings; ++s) clip.words[size_t(s)] = d->Word(s);
  item(kFretsPaste)->setEnabled(clip.grid != 0);
}

void CFretsPage::OnPaste() {
  GuitarChordDef* d = m_sheet.Chord().Def();
  if (!d) return;
  const ChordDiagramClipboard& clip = m_sheet.Clipboard();
  // Overwrites the whole diagram and leaves the chord's label as it was; the lists are then set to
  // the pasted grid and position.
  d->m_nGrid = clip.grid;
  d->m_nPosition = clip.position;
  for (int s = 0; s < kChordMaxStrings; ++s) d->SetWord(s, clip.words[size_t(s)]);
  SelectLists();
  ChordChanged();
}

// The Label page.

CLabelPage::CLabelPage(CGuchEditSheet& sheet, QWidget* parent) : CFretboardPage(sheet, parent) {
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(m_controls.Build(this, [this](int id, QWidget* w) { AddItem(id, w); }));
  left->addStretch();
  layout->addLayout(left);
  layout->addWidget(m_pPreview, 1);
  m_controls.OnChange([this](QWidget* changed) { OnControlChanged(changed); });
}

void CLabelPage::OnPageStart() {
  CFretboardPage::OnPageStart();
  // The chord's texts are shown first; ReformatTonality then keeps the tonality shown and puts the
  // list's items into the same long or short form.
  m_controls.Show(m_sheet.Chord());
  m_controls.ReformatTonality(unsigned(m_sheet.Chord().GetFlags()));
}

void CLabelPage::OnControlChanged(QWidget* changed) {
  CGuchCursor& chord = m_sheet.Chord();
  if (!chord.Def()) return;
  if (changed == m_controls.longForm) {
    // The flag means the short form, so a checked box clears it. It is changed before the tonality
    // is rewritten, which depends on the new flags.
    chord.SetFlags(kChordShortTonality, m_controls.longForm->isChecked() ? 0 : kChordShortTonality);
    m_controls.ReformatTonality(unsigned(chord.GetFlags()));
    m_controls.ShowLabel(chord);
  }
  // The sheet is told only if the chord reports success for the label read from the controls.
  if (m_controls.Read(chord)) {
    m_controls.ShowLabel(chord);
    ChordChanged();
  }
}

// ---- the sheet ----------------------------------------------------------------------------------------

CGuchEditSheet::CGuchEditSheet(uint32_t captionId, QWidget* parent, CGuitarChordLib* library,
                               ChordDiagramClipboard& clipboard)
    : CDialog(parent), m_pLibrary(library), m_clipboard(clipboard) {
  // Held as a function, so the notice can be replaced or left out; OnAdd tests it before the call.
  m_showNotice = [this](int ms) { ShowReadyNotice(ms, this); };
  setWindowTitle(QString::fromStdString(LoadString(captionId)));
  setSizeGripEnabled(true);
  // The pages bind to this chord, so it is created before them.
  m_chord.CreateEmpty();
  auto* layout = new QVBoxLayout(this);
  m_pTabs = new QTabWidget(this);
  // Without a library there is no Label page, and m_pLabelPage has to be tested before use.
  if (library) {
    m_pLabelPage = new CLabelPage(*this, m_pTabs);
    m_pTabs->addTab(m_pLabelPage, "Label");
  }
  m_pFretsPage = new CFretsPage(*this, m_pTabs);
  m_pTabs->addTab(m_pFretsPage, "Frets");
  layout->addWidget(m_pTabs, 1);
  AddOkCancelRow(layout);
  // Connected after the tabs are added, because adding the first one already emits currentChanged,
  // before the pages have been started.
  QObject::connect(m_pTabs, &QTabWidget::currentChanged, this, [this] {
    if (auto* page = dynamic_cast<CFretboardPage*>(m_pTabs->currentWidget())) page->OnSetActive();
  });
}

bool CGuchEditSheet::OnInitDialog() {
  for (CFretboardPage* page : {static_cast<CFretboardPage*>(m_pLabelPage), static_cast<CFretboardPage*>(m_pFretsPage)})
    if (page) page->OnPageStart();
  adjustSize();
  setMinimumSize(size());
  if (AddingMode()) {
    item(IDC_OK)->setProperty("text", QString::fromStdString(LoadString(kStrAdd)));
    item(IDC_CANCEL)->setProperty("text", QString::fromStdString(LoadString(kStrDone)));
    // Sent rather than posted, so that the Add button has its proper state before the dialog goes
    // on.
    SendMessage(this, kMsgChordChanged);
  }
  return true;
}

intptr_t CGuchEditSheet::OnMessage(uint32_t message, uintptr_t, intptr_t) {
  if (message == kMsgChordChanged) OnChordChanged();
  return 0;
}

void CGuchEditSheet::OnChordChanged() {
  if (!AddingMode() || !m_chord.Def()) return;
  // Add is offered only while no identical chord is in the library; a negative index means none
  // was found.
  item(IDC_OK)->setEnabled(m_pLibrary->FindExact(*m_chord.Def()) < 0);
}

void CGuchEditSheet::OnAdd() {
  std::string label;
  if (!m_pLibrary || m_chord.GetLabel(label) == 0) return;
  // An identical chord is already kept out by the greyed button; this asks before adding a second
  // chord whose label is taken.
  if (m_pLibrary->FindLabel(*m_chord.Def()) >= 0 &&
      MessageBoxId(kStrChordLabelExists, kMbYesNo | kMbIconQuestion, 0, label) != kIdYes)
    return;
  m_pLibrary->Append(*m_chord.Def());
  // The chord is now in the library, so the check has to run again to grey Add until the chord is
  // changed.
  PostMessage(this, kMsgChordChanged);
  if (m_showNotice) m_showNotice(kAddNoticeMs);
}

void CGuchEditSheet::OnOK() {
  // When adding, OK stores the chord and leaves the sheet open for the next one; the other button,
  // labelled from kStrDone, closes it.
  if (AddingMode())
    OnAdd();
  else
    EndDialog(IDC_OK);
}

}  // namespace vuvoze
