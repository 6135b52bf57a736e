/*
 * Builds, fills, reads and removes the control that edits one field of an event. CreateFieldEditor
 * asks the event which kind of control the field takes, makes a combo box or a text edit and has
 * ShowField put the present value in; ApplyField later compares the control with the event and
 * writes only a difference. The controls keep pointers to the event, so whoever opened one must
 * end it with DestroyFieldEditor, which cuts those links before the widget goes.
 */
#include "sequencer/event_fields.h"

#include <QWidget>

#include "midi/mid_doc.h"
#include "midi/midi_event.h"
#include "sequencer/field_editors.h"
#include "sequencer/voice_selectors.h"

namespace vuvoze {
namespace {

// A text typed so far is accepted when it is a value of the field, or becomes one as the
// typing goes on (a digit, a separator or a percent sign more).
bool AcceptsTyping(const CMidiEvent& event, int field, const std::string& text) {
  if (event.IsValidText(field, text)) return true;
  // Each ending is tried alone and one hit is enough: a text "1" is tested as "10", "11", "10 %",
  // "1%", "1:1" and "11:1".
  for (const char* more : {"0", "1", "0 %", "%", ":1", "1:1"})
    if (event.IsValidText(field, text + more)) return true;
  return false;
}

CFieldComboBox* MakeCombo(CMidiEvent& event, int kind) {
  switch (kind) {
    case kEditorChannel:
      return new CChanComboBox();
    case kEditorNoteName:
      return new CNoteNameComboBox();
    case kEditorProgram:
      return new CProgramComboBox();
    case kEditorCount:
      return new CCountComboBox();
    case kEditorPow2:
      return new CPow2ComboBox();
    case kEditorKeySignature:
      return new CKeySignatureComboBox();
    case kEditorKeyMode:
      return new CKeyModeComboBox();
    // A kind without a choice list here gives nullptr, which CreateFieldEditor hands on as "no
    // editor".
    default:
      (void)event;
      return nullptr;
  }
}

// Fills a choice list that depends on the event's track and channel.
void FillCombo(CFieldComboBox* combo, CMidiEvent& event, int kind) {
  CMidDoc* doc = event.GetDoc();
  // An event without a channel looks up names in slot 0; otherwise the low four bits count, so
  // 0x13 gives slot 3.
  const int slot = event.GetChannel() == kChannelNone ? 0 : event.GetChannel() & 0x0F;
  if (kind == kEditorChannel) static_cast<CChanComboBox*>(combo)->Fill(1);
  if (kind == kEditorNoteName && doc) static_cast<CNoteNameComboBox*>(combo)->Fill(*doc, event.m_nTrack, slot);
  if (kind == kEditorProgram) static_cast<CProgramComboBox*>(combo)->Fill(doc, event.m_nTrack, slot);
}

}  // namespace

QWidget* CreateFieldEditor(CMidiEvent& event, int field, const QRect& rect, QWidget* parent, IDocumentObserver* view,
                           bool inPlace) {
  if (!event.IsEditableColumn(field)) return nullptr;
  const int kind = event.GetEditorKind(field);
  if (kind != kEditorBase) {
    CFieldComboBox* combo = MakeCombo(event, kind);
    if (!combo) return nullptr;
    combo->CreateInPlace(rect, parent, &event, field, dynamic_cast<QWidget*>(view), event.m_nTrack);
    // The choices must be in the box before ShowField runs, since an index cannot be selected in
    // an empty list.
    FillCombo(combo, event, kind);
    ShowField(event, field, combo);
    if (!inPlace) combo->m_pDoc = nullptr;  // it commits nothing itself
    return combo;
  }
  auto* edit = new CRangeEdit();
  edit->CreateInPlace(rect, parent, &event, field, dynamic_cast<QWidget*>(view), event.m_nTrack);
  // Both callbacks hold the event by reference, so they must be cleared before the event goes.
  edit->SetCheck([&event, field](const std::string& text) { return AcceptsTyping(event, field, text); });
  if (inPlace)
    edit->SetApply([&event, field, view](const std::string& text) { return event.ApplyColumnText(field, text, view); });
  ShowField(event, field, edit);
  return edit;
}

bool ShowField(CMidiEvent& event, int field, QWidget* editor) {
  if (!editor) return event.IsEditableColumn(field) != 0;
  if (auto* edit = dynamic_cast<CRangeEdit*>(editor)) {
    edit->ShowValue(event.GetEditText(field));
    return true;
  }
  if (auto* combo = dynamic_cast<CFieldComboBox*>(editor)) {
    // An index set by code must not reach the box's handlers as if the user had chosen it.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(event.GetEditorIndex(field));
    return true;
  }
  return false;
}

long ApplyField(CMidiEvent& event, int field, QWidget* editor, IDocumentObserver* view) {
  if (auto* edit = dynamic_cast<CRangeEdit*>(editor)) {
    if (edit->text().toStdString() == event.GetColumnText(field)) return 0;
    return event.ApplyColumnText(field, edit->text().toStdString(), view);
  }
  if (auto* combo = dynamic_cast<CFieldComboBox*>(editor)) {
    // Index -1 means that nothing is chosen, and an unchanged index would only make a needless
    // edit.
    if (combo->currentIndex() < 0 || combo->currentIndex() == event.GetEditorIndex(field)) return 0;
    return event.ApplyEditorIndex(field, combo->currentIndex(), view);
  }
  return 0;
}

void DestroyFieldEditor(QWidget* editor) {
  if (!editor) return;
  // Disarmed first: losing the focus while it goes must apply nothing.
  if (auto* edit = dynamic_cast<CRangeEdit*>(editor)) {
    edit->SetApply(nullptr);
    edit->SetCheck(nullptr);
    edit->m_pEvent = nullptr;
    edit->m_pDoc = nullptr;
  }
  if (auto* combo = dynamic_cast<CFieldComboBox*>(editor)) {
    combo->m_pEvent = nullptr;
    combo->m_pDoc = nullptr;
  }
  // Hidden at once, because the widget lives on until the event loop carries out the deletion.
  editor->hide();
  editor->deleteLater();
}

}  // namespace vuvoze
