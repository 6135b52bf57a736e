#include "sequencer/event_dlg.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

#include "midi/mid_doc.h"
#include "midi/midi_event.h"
#include "sequencer/event_fields.h"

namespace vuvoze {
namespace {

// The frames of the fields, in dialog units (x, y, width): two wide fields in each of the
// first two rows, five narrow ones in the third.
struct FieldPlace {
  int x, y, w;
};
constexpr FieldPlace kPlaces[CEventDlg::kFields] = {{0, 0, 0},    {7, 21, 50},  {71, 21, 50},  {7, 52, 50},  {71, 52, 50},
                                                    {7, 83, 32},  {46, 83, 32}, {85, 83, 32},  {124, 83, 32}, {163, 83, 32}};
constexpr int kFieldHeight = 12;
constexpr int kLabelGap = 12;
constexpr int kDialogWidth = 206;
constexpr int kDialogHeight = 110;

}  // namespace

CEventDlg::CEventDlg(CMidDoc& doc, int track, CMidiEvent& event, QWidget* parent)
    : CDialog(parent), m_doc(doc), m_nTrack(track), m_event(event) {}

QString CEventDlg::Label(int field) const {
  return field > 0 && field < kFields && m_pLabels[size_t(field)] ? m_pLabels[size_t(field)]->text() : QString();
}

bool CEventDlg::OnInitDialog() {
  setWindowTitle(QString::fromStdString(m_event.GetColumnText(0)));
  // Dialog units: a quarter of the average character width across, an eighth of the height down.
  const QFontMetrics fm(font());
  const double ux = fm.averageCharWidth() / 4.0;
  const double uy = fm.height() / 8.0;
  auto* outer = new QVBoxLayout(this);
  auto* area = new QWidget(this);
  area->setMinimumSize(int(kDialogWidth * ux), int((kDialogHeight - 24) * uy));
  outer->addWidget(area);
  AddOkCancelRow(outer);
  const int last = std::min(m_event.GetLastColumn(), kFields - 1);
  for (int i = 1; i < kFields; ++i) {
    const FieldPlace& p = kPlaces[i];
    auto* label = new QLabel(QStringLiteral("  "), area);
    label->setGeometry(int(p.x * ux), int((p.y - kLabelGap) * uy), int(std::max(p.w, 60) * ux), int(kFieldHeight * uy));
    AddItem(kLabelIds[i], label);
    m_pLabels[size_t(i)] = label;
    if (i > last) continue;
    const QRect rect(int(p.x * ux), int(p.y * uy), int(p.w * ux), int(kFieldHeight * uy) + 4);
    QWidget* editor = CreateFieldEditor(m_event, i, rect, area, nullptr, false);
    if (!editor) continue;
    editor->setFont(font());
    m_pEditors[size_t(i)] = editor;
    label->setText(QString::fromStdString(m_event.GetColumnTitle(i)));
  }
  return true;
}

void CEventDlg::OnOK() {
  // The fields go in as one undo step; each event refuses what it cannot hold.
  // Time and duration go last: moving a note may clean up overlaps, and that may remove it.
  const uint32_t id = m_event.GetIdentity();
  m_doc.BeginUndoGroup();
  for (int i : {1, 4, 5, 6, 7, 8, 9, 3, 2}) {
    QWidget* editor = m_pEditors[size_t(i)];
    if (!editor) continue;
    if (!FindEventById(id)) break;
    ApplyField(m_event, i, editor, nullptr);
  }
  m_doc.EndUndoGroup();
  for (QWidget*& editor : m_pEditors) {
    DestroyFieldEditor(editor);
    editor = nullptr;
  }
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
