#pragma once
// The editors of an event's fields (the event list's columns), made over a cell of the event
// list or a field of the Event dialog: the event's own choice list where it has one (voices,
// keys, programs, numerators, denominators, keys and modes), else a text field that refuses
// what the field cannot hold as it is typed.

#include <QRect>
#include <string>

class QWidget;

namespace vuvoze {

class CMidiEvent;
class IDocumentObserver;

// A new editor of the field over rect of parent, showing the event's value; nullptr for a
// field that is not edited (the status, a field without a value). view: the view that edits
// (its own changes are not sent back to it; nullptr for none). An editor in place applies its
// value itself (Enter, a choice, leaving it); a dialog's only through ApplyField.
QWidget* CreateFieldEditor(CMidiEvent& event, int field, const QRect& rect, QWidget* parent, IDocumentObserver* view,
                           bool inPlace = true);
// Writes the field's value into its editor; with no editor, whether the field is edited.
bool ShowField(CMidiEvent& event, int field, QWidget* editor);
// Applies what the editor holds to the field when it was changed: the view hint sent, 0 when
// nothing changed.
long ApplyField(CMidiEvent& event, int field, QWidget* editor, IDocumentObserver* view);
// Takes the editor away without applying anything (it is deleted later, outside its own
// handlers).
void DestroyFieldEditor(QWidget* editor);

}  // namespace vuvoze
