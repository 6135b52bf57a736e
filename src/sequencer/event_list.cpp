/*
 * Lists the events of one track as rows, edits the current row in place and keeps both in step
 * with the document. CElstView places the controls and passes commands, filter changes and
 * document hints on to CMidListBox, whose Refill lays the rows from the track. Making a row
 * current opens editors over its cells a moment later through a timer, and leaving it writes them
 * back as one undo step. Rows hold bare pointers to events, so Refill has to follow whenever
 * events are added or removed. A busy flag, m_bBusy, keeps opening and closing from re-entering
 * each other.
 */
#include "sequencer/event_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <set>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_event.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/sequence_command_ids.h"
#include "midi/update_hint.h"
#include "playback/sequence_playback.h"
#include "sequencer/event_dlg.h"
#include "sequencer/event_fields.h"
#include "sequencer/field_editors.h"
#include "sequencer/mid_doc_commands.h"
#include "sequencer/mid_view.h"
#include "sequencer/new_event_dlg.h"
#include "sequencer/note_event_dlg.h"

namespace vuvoze {
namespace {

// Colours (0x00BBGGRR): rows, selected rows, the lines between cells and above and below
// rows, and the view's background.
constexpr ColorRef kRowColor = 0xFFFFDC;
constexpr ColorRef kSelectedRowColor = 0x9B9B78;
constexpr ColorRef kVerticalLineColor = 0x102010;
constexpr ColorRef kHorizontalLineColor = 0x201010;
constexpr ColorRef kViewBackground = 0xF5EBFF;

// Red is the lowest byte: 0xFFFFDC becomes red 220, green 255, blue 255.
QColor FromColorRef(ColorRef c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The columns' places in the form, in dialog units: Type, Voice, Time, Duration, Pitch,
// Other... and P3 to P6.
constexpr int kColumnLeft[CMidListBox::kCells] = {0, 64, 104, 144, 184, 224, 252, 280, 308, 336};
// Each column starts where the one before it ends (64 + 40 = 104), so a change of one width must
// shift every later entry of kColumnLeft.
constexpr int kColumnWidth[CMidListBox::kCells] = {64, 40, 40, 40, 40, 28, 28, 28, 28, 28};
constexpr const char* kColumnCaptions[CMidListBox::kCells] = {"Type", "Voice", "Time", "Duration", "Pitch",
                                                              "Other...", "P3", "P4", "P5", "P6"};
// The fields shown by the column captions that are visible at first.
constexpr int kVisibleCaptions = 6;
constexpr int kLyricType = 5;
constexpr int kFirstTextField = 5;
// The list's font: a light face 12 pixels high.
constexpr int kListFontPixels = 12;
// The rows from the form's top: buttons, filter boxes, captions (dialog units).
constexpr int kFilterRowY = 19;
constexpr int kCaptionRowY = 31;
constexpr int kListTopY = 47;

// A unit follows the font of the widget passed in: with characters 6 pixels wide on average it is
// 1.5 pixels, and 64 units are 96 pixels.
double DialogUnitX(const QWidget& w) { return QFontMetrics(w.font()).averageCharWidth() / 4.0; }
double DialogUnitY(const QWidget& w) { return QFontMetrics(w.font()).height() / 8.0; }

// Hands the painting of a row back to the list. The items carry no text of their own; DrawRow
// reads it from the event each time, so a repaint is enough to show a changed value.
class RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(CMidListBox& list) : QStyledItemDelegate(&list), m_list(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    m_list.DrawRow(*painter, index.row(), option.rect, (option.state & QStyle::State_Selected) != 0);
  }

 private:
  CMidListBox& m_list;
};

}  // namespace

// ======== the list ========

CMidListBox::CMidListBox(CElstView& view) : QListWidget(&view), m_view(view) {
  setObjectName(QStringLiteral("20891"));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Holds because Refill gives every item the same height, m_nItemHeight.
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setItemDelegate(new RowDelegate(*this));
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(kListFontPixels);
  f.setWeight(QFont::Light);
  setFont(f);
  const QFontMetrics fm(f);
  m_nItemHeight = fm.height() + fm.leading() + 2;
  m_nMargin = fm.averageCharWidth();
  QPalette pal = palette();
  pal.setColor(QPalette::Base, FromColorRef(kRowColor));
  setPalette(pal);
  QObject::connect(this, &QListWidget::currentRowChanged, this, [this](int row) { OnCurrentRowChanged(row); });
  QObject::connect(this, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
  QObject::connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OnDoubleClick(); });
  // Scrolling, by the user or by code, may take the other views along to the time of the new top
  // row.
  QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { SyncOtherViews(false); });
}

CMidListBox::~CMidListBox() {
  for (QWidget*& editor : m_pEditors) {
    DestroyFieldEditor(editor);
    editor = nullptr;
  }
}

// Only notes what to show; the rows stay as they are until Refill is called.
void CMidListBox::SetTrack(CMidDoc* doc, int track) {
  m_pDoc = doc;
  m_nTrack = track;
}

// An event whose status byte lacks the high bit is left out whatever the filter says.
bool CMidListBox::Shows(const CMidiEvent& event) const {
  return (event.m_bStatus & 0x80) != 0 && event.PassesFilter(m_nFilter);
}

// Gives nullptr for a row that does not exist, -1 included, so callers can pass currentRow() or
// the row of an empty index unchecked. The row does not own the event.
CMidiEvent* CMidListBox::EventAt(int row) const {
  QListWidgetItem* it = item(row);
  return it ? static_cast<CMidiEvent*>(it->data(Qt::UserRole).value<void*>()) : nullptr;
}

// Lays all rows again from the track. The top row and the current event are noted first because
// clear() loses them; the top comes back by row number, the current row by event. The old event
// pointer is only compared in FindRow, never followed. Open editors are dropped without applying,
// so callers that want pending edits kept must close them with true beforehand.
void CMidListBox::Refill() {
  const int top = indexAt(QPoint(1, 1)).row();
  CMidiEvent* current = EventAt(currentRow());
  CloseEditors(false);
  // Without this, setting the current row again would run OnCurrentRowChanged in the middle of the
  // rebuild.
  const QSignalBlocker block(this);
  setUpdatesEnabled(false);
  clear();
  CMidiTrack* track = m_pDoc ? m_pDoc->m_Song.GetTrack(m_nTrack) : nullptr;
  if (track) {
    const CEventIndexList& list = track->m_Events;
    // Position 0 marks the end of the index list, as it does in the selection list below.
    for (uint16_t pos = list.GetHeadPosition(); pos; pos = list.NextPosition(pos)) {
      CMidiEvent* event = track->EventAt(pos);
      if (!event || !Shows(*event)) continue;
      auto* row = new QListWidgetItem(this);
      row->setData(Qt::UserRole, QVariant::fromValue<void*>(event));
      row->setSizeHint(QSize(100, m_nItemHeight));
    }
  }
  ReselectSelected();
  if (current) {
    const int row = FindRow(current, 0);
    if (row >= 0) setCurrentRow(row, QItemSelectionModel::NoUpdate);
  }
  if (top >= 0 && top < count()) scrollToItem(item(top), QAbstractItemView::PositionAtTop);
  setUpdatesEnabled(true);
  ScheduleEditors();
}

// Selects the rows of those events in the song's selection that belong to this track and pass the
// filter. Each search starts just behind the last hit, so a selection in row order is found almost
// without searching; FindRow also looks backwards, so another order works too.
void CMidListBox::ReselectSelected() {
  if (!m_pDoc) return;
  const QSignalBlocker block(this);
  int from = 0;
  const CEventIndexList& selection = m_pDoc->m_Song.m_Selection;
  for (uint16_t pos = selection.GetHeadPosition(); pos; pos = selection.NextPosition(pos)) {
    auto* event = static_cast<CMidiEvent*>(selection.GetAt(pos));
    if (!event || !Shows(*event) || event->m_nTrack != uint8_t(m_nTrack)) continue;
    const int row = FindRow(event, from);
    if (row < 0) continue;
    item(row)->setSelected(true);
    from = row + 1;
  }
}

// Searches outwards from start, because the wanted row is usually near. With 8 rows and start 5
// the order is 5, 4, 6, 3, 7, 2, 1, 0. A start outside the list is moved to its nearest end; a
// null or unlisted event gives -1.
int CMidListBox::FindRow(const CMidiEvent* event, int start) const {
  const int n = count();
  if (!event || n == 0) return -1;
  start = std::clamp(start, 0, n);
  for (int up = start, down = start - 1; up < n || down >= 0; ++up, --down) {
    if (up < n && EventAt(up) == event) return up;
    if (down >= 0 && EventAt(down) == event) return down;
  }
  return -1;
}

// The cell in viewport coordinates, so it moves as the list scrolls. Units come from the view's
// font, not the list's, to line the cells up with the captions that Layout places. The event's
// last field runs on to the right edge: an event ending at field 5 uses the room of P3 to P6 as
// well.
QRect CMidListBox::CellRect(int row, int field) const {
  QListWidgetItem* it = item(row);
  if (!it || field < 0 || field >= kCells) return {};
  const QRect r = visualItemRect(it);
  const double ux = DialogUnitX(m_view);
  CMidiEvent* event = EventAt(row);
  const int last = event ? std::min(event->GetLastColumn(), kCells - 1) : kCells - 1;
  const int left = r.left() + int(kColumnLeft[field] * ux);
  const int right = field == last ? std::max(r.right(), viewport()->width()) : r.left() + int((kColumnLeft[field] + kColumnWidth[field]) * ux);
  return QRect(QPoint(left, r.top()), QPoint(right, r.bottom()));
}

void CMidListBox::DrawRow(QPainter& painter, int row, const QRect& rect, bool selected) const {
  CMidiEvent* event = EventAt(row);
  if (!event) return;
  painter.save();
  painter.setFont(font());
  const QColor back = FromColorRef(selected ? kSelectedRowColor : kRowColor);
  painter.fillRect(rect, back);
  const int last = std::min(event->GetLastColumn(), kCells - 1);
  const bool lyric = event->m_bStatus == kStatusMeta && event->IsMetaOfType(kLyricType);
  const QFontMetrics fm(font());
  for (int i = 0; i <= last; ++i) {
    QRect cell = CellRect(row, i);
    cell.setTop(rect.top());
    cell.setBottom(rect.bottom());
    // A cell under an open editor gets its lines but no text, which might otherwise show around
    // the control.
    const bool covered = row == m_nEditRow && m_pEditors[size_t(i)];
    if (!covered) {
      const QString text = QString::fromStdString(event->GetColumnText(i));
      const QRect inner = cell.adjusted(m_nMargin, 0, -m_nMargin, 0);
      // Middle cells are set to the right like numbers, but only when the text fits; a longer one
      // starts at the left so that its beginning stays readable. Type, the last field and the text
      // fields of a lyric are always at the left.
      const bool right = i != 0 && i != last && fm.horizontalAdvance(text) < inner.width() &&
                         !(lyric && i >= kFirstTextField);
      painter.setPen(Qt::black);
      painter.drawText(inner, Qt::TextSingleLine | Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft), text);
    }
    if (i > 0) {
      painter.setPen(FromColorRef(kVerticalLineColor));
      painter.drawLine(cell.left(), cell.top(), cell.left(), cell.bottom());
    }
    painter.setPen(FromColorRef(kHorizontalLineColor));
    painter.drawLine(cell.left(), cell.top(), cell.right(), cell.top());
    painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
  }
  painter.restore();
}

bool CMidListBox::ViewIsActive() const { return m_view.IsActiveView(); }

// Puts an editor over each editable cell of the row and gives the focus to one of them. Returns
// false for a row without an event or while another opening or closing is under way.
bool CMidListBox::OpenEditors(int row) {
  CMidiEvent* event = EventAt(row);
  if (!event || m_bBusy) return false;
  m_bBusy = true;
  m_pEditEvent = event;
  m_nEditRow = row;
  // A note's row is edited with the Note Event dialog's controls, each over its cell.
  if (m_pDoc && event->IsNote() && event->IsNoteOn() && event->GetNoteOff()) {
    auto note = std::make_unique<CNoteEventDlg>(*m_pDoc, m_nTrack, NoteEventValues{});
    const NoteEventPlaces places{CellRect(row, kFieldChannel), CellRect(row, kFieldTime), CellRect(row, kFieldDuration),
                                 CellRect(row, kFieldP1), CellRect(row, kFieldP1 + 1)};
    // On success m_pNoteEditor owns the controls and m_pEditors only points at them. If the dialog
    // cannot be placed it is dropped here, and the loop below makes ordinary field editors for the
    // note instead.
    if (note->CreateInPlace(viewport(), font(), *event, places, &m_view, m_nTrack)) {
      m_pEditors[kFieldChannel] = note->item(kNoteEventVoice);
      m_pEditors[kFieldTime] = note->item(kNoteEventStart);
      m_pEditors[kFieldDuration] = note->item(kNoteEventDuration);
      m_pEditors[kFieldP1] = note->item(kNoteEventPitchList);
      m_pEditors[kFieldP1 + 1] = note->item(kNoteEventVelocity);
      m_pNoteEditor = std::move(note);
    }
  }
  QWidget* focus = nullptr;
  QWidget* first = nullptr;
  for (int i = 0; i < kCells; ++i) {
    if (i > event->GetLastColumn()) break;
    QWidget* editor = m_pEditors[size_t(i)];
    // For a note's row the array is already filled; cells the dialog has no control for stay null
    // and go on being painted.
    if (!m_pNoteEditor) {
      editor = CreateFieldEditor(*event, i, CellRect(row, i), viewport(), m_view.AsObserver(), true);
      m_pEditors[size_t(i)] = editor;
    }
    if (!editor) continue;
    editor->setFont(font());
    // The edits are white over the row's colour.
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, Qt::white);
    editor->setPalette(pal);
    if (!first) first = editor;
    // The cell pressed wins, else the next editable one to its right, else the first of the row. A
    // press on Type, which has no editor, thus lands in Voice if that can be edited.
    if (!focus && m_nFocusField < kCells && i >= m_nFocusField) focus = editor;
  }
  if (m_nFocusField < kCells) {
    if (QWidget* target = focus ? focus : first) target->setFocus(Qt::MouseFocusReason);
  }
  // Used up: kCells stands for "no cell pressed", so a row opened later by keyboard or refill does
  // not take the focus.
  m_nFocusField = kCells;
  m_bBusy = false;
  viewport()->update();
  return true;
}

// Takes the editors of the open row away, writing their values first when apply is set, the view
// is active and there is a document. Does nothing when no row is open.
void CMidListBox::CloseEditors(bool apply) {
  if (!m_pEditEvent || m_bBusy) return;
  apply = apply && ViewIsActive() && m_pDoc;
  m_bBusy = true;
  CMidiEvent* event = m_pEditEvent;
  // The identity is kept because applying a field may delete the event; FindEventById then finds
  // nothing and the pointer is not used again.
  const uint32_t id = event->GetIdentity();
  std::array<QWidget*, kCells> editors = m_pEditors;
  std::unique_ptr<CNoteEventDlg> note = std::move(m_pNoteEditor);
  // The members are emptied before anything is applied. Changes send hints that can lead to Refill
  // or a repaint, and those must find no row open instead of editors on their way out.
  m_pEditors = {};
  m_pEditEvent = nullptr;
  m_nEditRow = -1;
  if (note) {
    // A note's row goes in as the Note Event dialog's OK: what differs from the note, in one
    // step; its note-off stays paired and keeps its own velocity.
    note->CloseInPlace(apply);
    if (CMidiNote* on = AsNoteEvent(FindEventById(id)); apply && on)
      CNoteEventDlg::ApplyToNote(*m_pDoc, on, note->Values(), m_view.AsObserver());
  } else {
    if (apply) {
      // Time and duration last: the clean-up of overlapping notes may remove the note.
      m_pDoc->BeginUndoGroup();
      for (int i : {1, 4, 5, 6, 7, 8, 9, 3, 2})
        if (editors[size_t(i)] && FindEventById(id)) ApplyField(*event, i, editors[size_t(i)], m_view.AsObserver());
      m_pDoc->EndUndoGroup();
    }
    for (QWidget* editor : editors) DestroyFieldEditor(editor);
  }
  m_bBusy = false;
  viewport()->update();
}

// Opens the current row's editors once the event loop is reached again, after the handler now
// running has finished. Several requests before that make one opening, and the conditions are
// tested when the timer fires, since row, selection and active view may have changed by then.
void CMidListBox::ScheduleEditors() {
  if (m_bEditorsScheduled) return;
  m_bEditorsScheduled = true;
  QTimer::singleShot(0, this, [this] {
    m_bEditorsScheduled = false;
    const int row = currentRow();
    if (m_pEditEvent || row < 0 || !item(row) || !item(row)->isSelected() || !ViewIsActive()) return;
    OpenEditors(row);
  });
}

// Lays the open editors over their cells again, as the cells move with scrolling and the last one
// grows with the viewport.
void CMidListBox::PlaceEditors() {
  if (m_nEditRow < 0) return;
  for (int i = 0; i < kCells; ++i)
    if (QWidget* editor = m_pEditors[size_t(i)]) editor->setGeometry(CellRect(m_nEditRow, i));
}

void CMidListBox::scrollContentsBy(int dx, int dy) {
  // The base class scrolls first, so that CellRect already gives the new places.
  QListWidget::scrollContentsBy(dx, dy);
  PlaceEditors();
}

void CMidListBox::resizeEvent(QResizeEvent* e) {
  QListWidget::resizeEvent(e);
  PlaceEditors();
}

void CMidListBox::mousePressEvent(QMouseEvent* e) {
  // The cell pressed is the one whose editor takes the focus when the row opens.
  const int row = indexAt(e->position().toPoint()).row();
  m_nFocusField = kCells;
  const CMidiEvent* event = EventAt(row);
  const int last = event ? std::min(event->GetLastColumn(), kCells - 1) : -1;
  for (int i = 0; i <= last; ++i)
    if (CellRect(row, i).contains(e->position().toPoint())) {
      m_nFocusField = i;
      break;
    }
  // Comes after the field is noted, because the base class may change the current row and so start
  // the opening that reads it.
  QListWidget::mousePressEvent(e);
}

void CMidListBox::OnCurrentRowChanged(int row) {
  if (m_bBusy) return;
  if (m_pEditEvent && row != m_nEditRow) {
    // The pending edits of the row left go in as one undo step; the changes may move rows.
    CMidiEvent* target = EventAt(row);
    // The target is remembered by event, not by row. If the edited event moves from row 4 to row
    // 9, a target at row 6 slides up to row 5; FindRow starts at 6 and finds it on its second
    // look.
    CloseEditors(true);
    if (target && EventAt(row) != target) {
      const int moved = FindRow(target, row);
      if (moved >= 0) {
        // Correcting the row must not call this handler again.
        const QSignalBlocker block(this);
        setCurrentRow(moved, QItemSelectionModel::NoUpdate);
      }
    }
  }
  ScheduleEditors();
}

// Writes the pending edits as one step, then opens the row again with the values the event really
// took.
void CMidListBox::OnApply() {
  if (!m_pEditEvent || m_bBusy) return;
  CloseEditors(true);
  ScheduleEditors();
}

// Drops the pending edits; the editors opened afterwards show the event's own values.
void CMidListBox::OnCancel() {
  if (!m_pEditEvent || m_bBusy) return;
  CloseEditors(false);
  ScheduleEditors();
}

void CMidListBox::OnSelectionChanged() {
  if (!m_pDoc || m_bBusy) return;
  QList<QListWidgetItem*> rows = selectedItems();
  // With both halves of notes listed, a half selected takes its partner along.
  if (!rows.isEmpty() && (m_nFilter & 0x3) == 0x3) {
    // Selecting partners changes the selection inside its own handler; unblocked, each one would
    // start the handler anew.
    const QSignalBlocker block(this);
    for (QListWidgetItem* it : rows) {
      CMidiEvent* partner = EventAt(row(it)) ? EventAt(row(it))->GetPartner() : nullptr;
      const int other = FindRow(partner, row(it));
      if (other >= 0) item(other)->setSelected(true);
    }
    rows = selectedItems();
  }
  // Deselecting every row leaves the song's selection as it was.
  if (rows.isEmpty()) return;
  // The rows replace the song's selection instead of adding to it, so events selected in other
  // tracks are let go as well.
  m_pDoc->m_Song.ResetSelection(m_view.AsObserver());
  CMidUpdateHint hint;
  hint.m_nTrack = uint8_t(m_nTrack);
  for (QListWidgetItem* it : rows) {
    CMidiEvent* event = EventAt(row(it));
    if (!event) continue;
    event->Select(true, false, nullptr);
    hint.m_Events.push_back(event);
    // The partner joins the song's selection even when the filter hides it, so that later commands
    // meet whole notes.
    if (CMidiEvent* partner = event->GetPartner(); partner && event->IsNote()) {
      partner->Select(true, false, nullptr);
      hint.m_Events.push_back(partner);
    }
  }
  m_pDoc->UpdateViews(m_view.AsObserver(), kHintSelection, &hint);
}

void CMidListBox::OnDoubleClick() {
  CMidiEvent* event = EventAt(currentRow());
  if (!event || !m_pDoc) return;
  // Pending edits go in before the dialog reads the event. They may move or remove rows, hence the
  // second look at the current row.
  CloseEditors(true);
  event = EventAt(currentRow());
  if (!event) return;
  CEventDlg dlg(*m_pDoc, m_nTrack, *event, this);
  dlg.DoModal();
  ScheduleEditors();
}

void CMidListBox::OnDelete() {
  if (!m_pDoc) return;
  // Identities are gathered instead of pointers, because deleting one event can delete another of
  // the list and refill the rows.
  std::vector<uint32_t> ids;
  for (QListWidgetItem* it : selectedItems())
    if (CMidiEvent* event = EventAt(row(it))) ids.push_back(event->GetIdentity());
  if (ids.empty()) return;
  CloseEditors(false);
  CMidiTrack* track = m_pDoc->m_Song.GetTrack(m_nTrack);
  if (!track) return;
  m_pDoc->BeginUndoGroup();
  // A note goes with its other half: a half already gone with its partner is passed over.
  for (uint32_t id : ids)
    if (CMidiEvent* event = FindEventById(id); event && event->m_wPos)
      event->DeleteFromTrack(track, true, nullptr);
  m_pDoc->EndUndoGroup();
}

void CMidListBox::OnNew() {
  // Tested before the dialog opens, since InsertNewEvent would refuse the event afterwards anyway.
  if (!m_pDoc || !m_pDoc->m_Song.GetTrack(m_nTrack)) return;
  CNewEventDlg dlg(m_nFilter, kStrProgramChangeKind, this);
  if (dlg.DoModal() != IDC_OK) return;
  InsertNewEvent(dlg.EventType(), dlg.Subtype());
}

namespace {

// The meta types of the New Event dialog's meta subtypes (strings 20506 to 20520), in order.
constexpr uint8_t kNewMetaTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 32, 47, 81, 84, 88, 89, 127};

// A new meta event of a type with the data it starts with.
std::unique_ptr<CMidiEvent> NewMetaEvent(uint8_t type) {
  std::vector<uint8_t> data;
  switch (type) {
    case 5: data = {'?'}; break;
    case 32: data = {0}; break;
    case 47: break;
    case 81: data = {0x10, 0x10, 0x10}; break;
    case 84: data = {0, 0, 0, 0, 0}; break;
    case 88: data = {0x04, 0x02, 0x18, 0x08}; break;
    case 89: data = {0, 0}; break;
    default:
      if (type < 32 || type == 127) data = {'?', 0};
      break;
  }
  // Type 47 has no data, so it passes length 0 and a null pointer.
  return std::make_unique<CMidiMetaEvent>(type, uint32_t(data.size()), data.empty() ? nullptr : data.data());
}

}  // namespace

// Makes an event of the chosen kind, gives it a time and inserts it as one undo step. An unknown
// kind, a subtype out of range or a missing track returns false before the open editors or the
// song are touched.
bool CMidListBox::InsertNewEvent(uint32_t type, uint32_t subtype) {
  CMidiTrack* track = m_pDoc ? m_pDoc->m_Song.GetTrack(m_nTrack) : nullptr;
  if (!track) return false;
  std::unique_ptr<CMidiEvent> event;
  int meta = -1;
  switch (type) {
    case kStrNoteOnKind: event = std::make_unique<CMidiNote>(true, kNoVoice); break;
    case kStrNoteOffKind: event = std::make_unique<CMidiNote>(false, kNoVoice); break;
    case kStrPolyPressureKind: event = std::make_unique<CMidiPolyPressure>(); break;
    case kStrControlChangeKind:
      // The subtype is a string number: kStrFirstController + 7 means controller 7, and 128 or
      // more would not fit a MIDI data byte.
      if (subtype < kStrFirstController || subtype >= kStrFirstController + 128) return false;
      event = std::make_unique<CMidiControlChange>(uint8_t(0), uint8_t(subtype - kStrFirstController), uint8_t(0));
      break;
    case kStrProgramChangeKind: event = std::make_unique<CMidiProgramChange>(); break;
    case kStrChannelPressureKind: event = std::make_unique<CMidiChannelPressure>(); break;
    case kStrPitchBendKind: event = std::make_unique<CMidiPitchBend>(); break;
    case kStrMetaEventKind:
      if (subtype < kStrFirstMetaType || subtype > kStrLastMetaType) return false;
      // The range check above keeps the index inside the table; kStrFirstMetaType + 9, for
      // example, gives type 47.
      meta = kNewMetaTypes[subtype - kStrFirstMetaType];
      event = NewMetaEvent(uint8_t(meta));
      break;
    default:
      return false;
  }
  event->m_nTime = 0;
  if (meta == 0 || meta == 2 || meta == 3 || meta == 84) {
    // Sequence number, copyright, name and SMPTE offset belong at the start.
    if (m_pDoc->GetSongLength() < 0) m_pDoc->SetSongLength(0, true, true, nullptr);
  } else if (meta == 47) {
    // The end of the track goes to the end of the song; a negative length counts as 0.
    event->m_nTime = std::max(m_pDoc->GetSongLength(), 0);
  } else if (m_nEditRow >= 0 && m_pEditEvent) {
    // At the edited row's event, on its channel; a second half of the same kind starts where
    // that note ends.
    const CMidiEvent* at = m_pEditEvent;
    // With the row of a note from 480 to 960 open at its note-on, a new note-on starts at 960,
    // while a new note-off or controller takes 480.
    if (at->IsNote() && event->IsNote() && bool(at->IsNoteOn()) == bool(event->IsNoteOn()) && at->GetPartner())
      at = at->GetPartner();
    event->m_nTime = at->AbsTime();
    event->SetChannel(m_pEditEvent->GetChannel());
  }
  // Closed only now, because the time and channel above come from the open row's event and closing
  // forgets it. Pending edits thus form an undo step of their own before the insertion.
  CloseEditors(true);
  m_pDoc->BeginUndoGroup();
  const uint16_t pos = event->InsertIntoTrack(*track, true, false, 0, 0, false, true);
  m_pDoc->EndUndoGroup();
  Refill();
  // Position 0 means that the track did not take the event.
  return pos != 0;
}

// Sorts the document's hints by how much they upset: some need only a repaint, some new rows, the
// play time a scroll, and changed or selected events an update of their rows.
void CMidListBox::OnUpdateHint(long hint, CMidUpdateHint* record) {
  switch (hint) {
    case kHintDisplayFormat:
    case kHintInstrumentName:
    case kHintPortSettings:
    case 11:
      viewport()->update();
      return;
    case kHintMeasuresRebuilt:
    case kHintSongLength:
      Refill();
      return;
    case kHintPlayTime: {
      if (!m_bScrollWhenPlaying || !record) return;
      int target = -1;
      for (int r = 0; r < count() && target < 0; ++r) {
        CMidiEvent* event = EventAt(r);
        // A note-off counts with the time of its note-on. At play time 480 the note-off of a note
        // begun at 0 is passed over, and a note-on at 480 becomes the top row.
        if (event && event->IsNoteOff()) event = event->GetNoteOn();
        if (event && event->AbsTime() >= record->m_nData) target = r;
      }
      // With the right row on top already, nothing is touched, so the open editors are not closed
      // at every tick of the playback.
      if (target < 0 || indexAt(QPoint(1, 1)).row() == target) return;
      CloseEditors(false);
      scrollToItem(item(target), QAbstractItemView::PositionAtTop);
      return;
    }
    default:
      break;
  }
  // Relies on the order of the hint numbers: everything from kHintTimeRange to kHintEventsInserted
  // concerns events and carries a record.
  if (hint < kHintTimeRange || hint > kHintEventsInserted) return;
  // A record for kNoTrack concerns every track. The track is cut to a byte because the record
  // stores it as one.
  if (!record || (record->m_nTrack != kNoTrack && record->m_nTrack != uint8_t(m_nTrack))) return;
  if (hint == kHintEventsMoved || hint == kHintEventsRemoved || hint == kHintEventsInserted) {
    // The rows are laid again from the track: moved rows take their places, removed ones go.
    Refill();
    return;
  }
  // Changed or (de)selected events: their rows show them as they are now.
  if (m_bBusy) return;
  CloseEditors(false);
  const QSignalBlocker block(this);
  // A selection hint changes only the rows of the events it names; after other changes just the
  // named events that are selected stay marked.
  if (hint != kHintSelection) clearSelection();
  int from = 0;
  for (CMidiEvent* event : record->m_Events) {
    if (!event || event->m_nTrack != uint8_t(m_nTrack) || !Shows(*event)) continue;
    const int r = FindRow(event, from);
    if (r < 0) continue;
    from = r;
    item(r)->setSelected(event->IsSelected() != 0);
    // The last selected event named becomes the current row, the one whose editors open; NoUpdate
    // leaves the other selected rows alone.
    if (event->IsSelected()) setCurrentRow(r, QItemSelectionModel::NoUpdate);
  }
  viewport()->update();
  ScheduleEditors();
}

// Sends the time of the top row to the other views when synchronizing is on. Nothing goes out
// while that row stays the same, unless force is set.
void CMidListBox::SyncOtherViews(bool force) {
  if (!m_pDoc) return;
  const int top = indexAt(QPoint(1, 1)).row();
  if (top == m_nTopRow && !force) return;
  // While playing or recording the views are not led from here. The top row is not noted either,
  // so the first scroll afterwards is still seen as a change.
  if (CSequencePlayback* playback = CSequencePlayback::Of(*m_pDoc);
      playback && (playback->m_Player.IsPlaying() || playback->m_Recorder.IsRunning()))
    return;
  m_nTopRow = top;
  CMidiEvent* event = EventAt(top);
  if (!m_pDoc->m_bSyncViews || !event) return;
  CMidUpdateHint hint;
  hint.m_nData = event->AbsTime();
  m_pDoc->UpdateViews(m_view.AsObserver(), 4, &hint);
}

// ======== the view ========

CElstView::CElstView(CDocTemplate& tmpl, CDocumentBase& doc) : CView(tmpl, doc) {
  setAutoFillBackground(false);
  auto button = [this](const char* text, uint32_t id) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::number(id));
    // A click must not take the focus from an open editor: an editor in place applies its value
    // when left, and Cancel would come too late.
    b->setFocusPolicy(Qt::NoFocus);
    // Buttons take the same way as menu commands; the null second argument means "carry out".
    QObject::connect(b, &QPushButton::clicked, this, [this, id] { OnCmdMsg(id, nullptr); });
    return b;
  };
  m_pPrev = button("<", ID_SEQ_PREV_TRACK);
  m_pNext = button(">", ID_SEQ_NEXT_TRACK);
  m_pNew = button("&New", ID_ELST_NEW);
  m_pDelete = button("&Delete", ID_ELST_DELETE);
  m_pApply = button("&Apply", ID_ELST_APPLY);
  m_pCancel = button("&Cancel", ID_ELST_CANCEL);
  m_pApply->hide();
  m_pCancel->hide();
  auto box = [this](const char* text, uint32_t id) {
    auto* b = new QCheckBox(QString::fromUtf8(text), this);
    b->setObjectName(QString::number(id));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  m_pScroll = box("Scroll when playing", ID_ELST_SCROLL);
  m_pNotesOn = box("Notes On", 20920);
  m_pNotesOff = box("Notes Off", 20921);
  m_pControl = box("Control", 20922);
  m_pMeta = box("Meta", 20923);
  m_pSysEx = box("Sys.Ex.", 20924);
  for (int i = 0; i < CMidListBox::kCells; ++i) {
    auto* caption = new QLabel(QString::fromUtf8(kColumnCaptions[i]), this);
    caption->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    caption->setVisible(i < kVisibleCaptions);
    m_pHeaders[size_t(i)] = caption;
  }
  m_pList = new CMidListBox(*this);
  QObject::connect(m_pScroll, &QCheckBox::toggled, this, [this](bool on) { m_pList->m_bScrollWhenPlaying = on; });
  const std::pair<QCheckBox*, uint32_t> filters[] = {
      {m_pNotesOn, kFilterNoteOn}, {m_pNotesOff, kFilterNoteOff}, {m_pControl, kListFilterControl},
      {m_pMeta, kFilterMeta},      {m_pSysEx, kFilterSysEx}};
  // Connected to clicked, not toggled, so that only the user's click refills the list and the
  // setChecked calls of SetFilter do not.
  for (auto [b, bits] : filters)
    QObject::connect(b, &QCheckBox::clicked, this, [this, b = b, bits = bits] { OnFilterBox(b, bits); });
  SetFilter(m_pList->m_nFilter);
}

CElstView::~CElstView() = default;

CMidDoc* CElstView::GetMidDoc() const { return dynamic_cast<CMidDoc*>(GetDocument()); }

// The command target is made at the first request and kept from then on. Without a sequence
// document the base class answers.
CCmdTarget* CElstView::GetDocumentTarget() const {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return CView::GetDocumentTarget();
  if (!m_pCommands) m_pCommands = std::make_unique<CMidDocCommands>(*doc, const_cast<CElstView*>(this));
  return m_pCommands.get();
}

// Sets the mask and the boxes to match but does not lay the rows again; a caller with a filled
// list has to call Refill.
void CElstView::SetFilter(uint32_t mask) {
  m_pList->m_nFilter = mask;
  m_pNotesOn->setChecked(mask & kFilterNoteOn);
  m_pNotesOff->setChecked(mask & kFilterNoteOff);
  m_pControl->setChecked(mask & kListFilterControl);
  m_pMeta->setChecked(mask & kFilterMeta);
  m_pSysEx->setChecked(mask & kFilterSysEx);
}

void CElstView::OnFilterBox(QCheckBox* box, uint32_t bits) {
  uint32_t& filter = m_pList->m_nFilter;
  // Only the box's own bits change: clearing 0x2 in 0x7 leaves 0x5.
  filter = box->isChecked() ? (filter | bits) : (filter & ~bits);
  m_pList->Refill();
}

// A view without a frame, or with a frame outside an MDI area, counts as active; otherwise its
// editors would neither open nor apply.
bool CElstView::IsActiveView() const {
  CMDIChildWnd* frame = GetParentFrame();
  return !frame || !frame->mdiArea() || IsFrameActive();
}

void CElstView::OnInitialUpdate() {
  CMidDoc* doc = GetMidDoc();
  // Pending set-up has to be finished before the rows are read from the song.
  if (doc && doc->HasPendingSetUp()) doc->FinishPendingSetUp();
  m_pList->SetTrack(doc, m_nTrack);
  // Must be set before Layout, which does nothing without it; from here on SetViewTrack switches
  // tracks at once.
  m_bLayoutReady = true;
  Layout();
  m_pList->Refill();
  UpdateButtons();
}

void CElstView::Layout() {
  if (!m_bLayoutReady) return;
  const double ux = DialogUnitX(*this);
  const double uy = DialogUnitY(*this);
  auto place = [&](QWidget* w, int x, int y, int cx, int cy) {
    // A caption is never cut: the control is at least as wide as its text wants.
    const int wide = qobject_cast<QCheckBox*>(w) ? std::max(int(cx * ux), w->sizeHint().width()) : int(cx * ux);
    w->setGeometry(int(x * ux), int(y * uy), wide, int(cy * uy));
  };
  place(m_pPrev, 4, 1, 14, 14);
  place(m_pNext, 18, 1, 13, 14);
  place(m_pNew, 41, 1, 36, 14);
  place(m_pDelete, 81, 1, 36, 14);
  place(m_pApply, 123, 1, 36, 14);
  place(m_pCancel, 161, 1, 36, 14);
  place(m_pScroll, 273, 2, 83, 13);
  // The filter boxes in a row, each after the one before.
  int x = 2;
  for (QCheckBox* b : {m_pNotesOn, m_pNotesOff, m_pControl, m_pMeta, m_pSysEx}) {
    place(b, x, kFilterRowY, 46, 10);
    // Back from pixels to units with a gap of 6: a box whose right edge is pixel 95, at 2 pixels a
    // unit, puts the next at 96 / 2 + 6 = 54. This needs the geometry just set, so the boxes must
    // be placed from left to right.
    x = int((b->geometry().right() + 1) / ux) + 6;
  }
  for (int i = 0; i < CMidListBox::kCells; ++i) place(m_pHeaders[size_t(i)], kColumnLeft[i], kCaptionRowY, kColumnWidth[i], 16);
  // "Other..." reaches the right edge; the list fills the rest of the view.
  QLabel* other = m_pHeaders[kVisibleCaptions - 1];
  other->setGeometry(other->x(), other->y(), std::max(other->width(), width() - other->x()), other->height());
  const int top = int(kListTopY * uy);
  // In a view lower than the rows above the list, the height stops at 0 instead of going negative.
  m_pList->setGeometry(0, top, width(), std::max(0, height() - top));
}

void CElstView::resizeEvent(QResizeEvent* e) {
  CView::resizeEvent(e);
  Layout();
}

void CElstView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), FromColorRef(kViewBackground));
}

void CElstView::mousePressEvent(QMouseEvent* e) {
  CMidDoc* doc = GetMidDoc();
  // A press on the view itself empties the song's selection; with Ctrl held it is kept.
  if (doc && !(e->modifiers() & Qt::ControlModifier)) doc->m_Song.ResetSelection(AsObserver());
  CView::mousePressEvent(e);
}

void CElstView::SetViewTrack(int track, int channelSlot) {
  // The slot comes in counted from 1: 3 is stored as 2, while 0 or less becomes -1 for none.
  m_nChanSlot = channelSlot > 0 ? channelSlot - 1 : -1;
  // Before the first layout the track is only noted, and OnInitialUpdate fills the list from it.
  if (!m_bLayoutReady) {
    m_nTrack = track;
    m_pList->SetTrack(GetMidDoc(), track);
    return;
  }
  SelectTrack(track);
}

// Shows another track. The number 127, the track already shown and a track that does not exist are
// ignored. Edits still open are dropped by Refill, not applied.
void CElstView::SelectTrack(int track) {
  CMidDoc* doc = GetMidDoc();
  if (!doc || track == 127 || track == m_nTrack) return;
  CMidiTrack* t = doc->m_Song.GetTrack(track);
  if (!t) return;
  doc->SetFrameTitle(*this, t->GetDisplayName(7, 128));
  m_nTrack = track;
  m_pList->SetTrack(doc, track);
  m_pList->Refill();
  UpdateButtons();
}

bool CElstView::CanNextTrack() const {
  CMidDoc* doc = GetMidDoc();
  // With 5 tracks this holds up to track 3; track 4 is the last.
  return doc && m_nTrack != 127 && m_nTrack < doc->m_Song.GetTrackCount() - 1;
}

bool CElstView::CanPrevTrack() const {
  CMidDoc* doc = GetMidDoc();
  return doc && m_nTrack != 127 && doc->m_Song.GetTrackCount() >= 2 && m_nTrack >= 1;
}

void CElstView::OnNextTrack() {
  CMidDoc* doc = GetMidDoc();
  if (!doc || m_nTrack == 127) return;
  int next = doc->m_Song.GetNextTrack(m_nTrack);
  // Past the last track it goes round to the first. In a song with one track that is the track
  // shown, and SelectTrack ignores it.
  if (next < 0 || next == kNoTrack) next = doc->m_Song.GetFirstTrack();
  SelectTrack(next);
}

void CElstView::OnPrevTrack() {
  CMidDoc* doc = GetMidDoc();
  if (!doc || m_nTrack == 127) return;
  int prev = doc->m_Song.GetPrevTrack(m_nTrack);
  // Before the first track it goes round to the last.
  if (prev < 0 || prev == kNoTrack) prev = doc->m_Song.GetLastTrack();
  SelectTrack(prev);
}

void CElstView::UpdateButtons() {
  m_pNext->setEnabled(CanNextTrack());
  m_pPrev->setEnabled(CanPrevTrack());
}

void CElstView::OnUpdate(IDocumentObserver* sender, long hint, void* object) {
  (void)sender;
  if (hint == kHintTrackRenamed) {
    CMidDoc* doc = GetMidDoc();
    if (CMidiTrack* t = doc ? doc->m_Song.GetTrack(m_nTrack) : nullptr) doc->SetFrameTitle(*this, t->GetDisplayName(7, 128));
    return;
  }
  if (hint == kHintTrackDeleted || hint == kHintTrackAdded) UpdateButtons();
  // The object is cast unchecked, so whoever sends a hint that reads it must pass a CMidUpdateHint
  // or null.
  m_pList->OnUpdateHint(hint, static_cast<CMidUpdateHint*>(object));
}

void CElstView::OnActivateView(bool active) {
  // Leaving the view applies the pending edits of its row. The list has no read-out of its
  // own: coming to the front it clears what another window left in the read-out's panes.
  if (active)
    ShowSequenceReadout(this, {}, {});
  else
    m_pList->CloseEditors(true);
}

std::span<const uint32_t> CElstView::MenuCommandsLeftOut() const {
  // Show Track 0 is the overview's; the zoom mode and stepping from track to track are the
  // piano roll's.
  static constexpr uint32_t kLeftOut[] = {ID_VIEW_SHOW_TRACK0, ID_EDIT_MODE_ZOOM, ID_SEQ_NEXT_TRACK, ID_SEQ_PREV_TRACK};
  // The span only points at the array, which is static so that it outlives the call.
  return kLeftOut;
}

// Serves two calls: with ui it only reports whether a command is available or checked and must
// change nothing; without ui it carries the command out. Commands not handled here go to the base
// class.
bool CElstView::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  CMidDoc* doc = GetMidDoc();
  switch (id) {
    case ID_ELST_NEW:
      if (ui) ui->Enable(true); else m_pList->OnNew();
      return true;
    case ID_ELST_DELETE:
      if (ui) ui->Enable(true); else m_pList->OnDelete();
      return true;
    case ID_ELST_APPLY:
      if (ui) ui->Enable(true); else m_pList->OnApply();
      return true;
    case ID_ELST_CANCEL:
      if (ui) ui->Enable(true); else m_pList->OnCancel();
      return true;
    case ID_SEQ_NEXT_TRACK:
      if (ui) ui->Enable(CanNextTrack()); else OnNextTrack();
      return true;
    case ID_SEQ_PREV_TRACK:
      if (ui) ui->Enable(CanPrevTrack()); else OnPrevTrack();
      return true;
    case ID_VIEW_SYNCHRONIZE:
      if (!doc) return false;
      if (ui) {
        ui->SetCheck(doc->m_bSyncViews ? 1 : 0);
      } else {
        doc->m_bSyncViews = !doc->m_bSyncViews;
        // Forced, because the top row has not changed and the other views would otherwise wait for
        // the next scroll.
        if (doc->m_bSyncViews) m_pList->SyncOtherViews(true);
      }
      return true;
    case ID_SET_PLAY_RANGE:
      if (!doc) return false;
      if (!ui) RunSetPlayRange(*doc);
      return true;
    case ID_EDIT_DELETE_TRACK:
      if (ui) {
        ui->Enable(m_nTrack != 0 && m_nTrack != 127);
      } else if (doc && m_nTrack != 0 && m_nTrack != 127) {
        doc->m_Song.DeleteTrack(m_nTrack, true, true);
      }
      return true;
    default:
      break;
  }
  return CView::OnCmdMsg(id, ui);
}

// ---- frames ----

std::string CElstView::GetFrameText() const {
  // The view can be without a frame; this and the frame methods below then do nothing or give an
  // empty result.
  CMDIChildWnd* frame = GetParentFrame();
  return frame ? frame->windowTitle().toStdString() : std::string();
}

void CElstView::SetFrameText(const std::string& text) {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->setWindowTitle(QString::fromStdString(text));
}

void CElstView::MinimizeFrame() {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->showMinimized();
}

void CElstView::ShowFrame() {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->show();
}

void CElstView::MoveFrameToTopLeft() {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->move(0, 0);
}

void CElstView::ActivateFrame() {
  CMDIChildWnd* frame = GetParentFrame();
  if (frame && frame->mdiArea()) frame->mdiArea()->setActiveSubWindow(frame);
  setFocus();
}

bool CElstView::IsFrameActive() const {
  CMDIChildWnd* frame = GetParentFrame();
  return frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame;
}

void CElstView::DestroyFrame() {
  // Closing waits for the event loop, so the view is not destroyed inside a call of its own. The
  // frame is the timer's context: if it goes first, the call is dropped.
  if (CMDIChildWnd* frame = GetParentFrame()) QTimer::singleShot(0, frame, [frame] { frame->close(); });
}

}  // namespace vuvoze
