#include "sequencer/field_editors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "midi/mid_doc.h"
#include "midi/midi_event.h"
#include "platform/gui/frame.h"

namespace vuvoze {
namespace {

// An in-place editor swallows Tab in all its forms; a key press moves the focus on.
bool HandleTab(QWidget* editor, const InPlaceField& field, QEvent* e) {
  if (!field.m_pDoc) return false;
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease && e->type() != QEvent::ShortcutOverride)
    return false;
  auto* key = static_cast<QKeyEvent*>(e);
  if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
  if (e->type() == QEvent::KeyPress) FocusNextSibling(editor);
  e->accept();
  return true;
}

void SetUp(InPlaceField& f, CMidiEvent* event, int field, QWidget* owner, int track) {
  f.m_pEvent = event;
  f.m_nField = field;
  f.m_pOwner = owner;
  f.m_nTrack = track;
  f.m_pDoc = event ? event->GetDoc() : nullptr;
}

// Applies an entry of a choice list to the event's field, as one undo step.
long ApplyIndex(InPlaceField& f, int index) {
  if (!f.m_pEvent || !f.m_pDoc || index < 0) return 0;
  // The change's hints may take the editor away (its fields cleared): the document is held
  // here. The owner's view is not told of its own change.
  CMidDoc* doc = f.m_pDoc;
  doc->BeginUndoGroup();
  auto* owner = dynamic_cast<CView*>(f.m_pOwner);
  const long hint =
      f.m_pEvent->ApplyEditorIndex(f.m_nField, index, owner ? static_cast<IDocumentObserver*>(owner) : nullptr);
  doc->EndUndoGroup();
  return hint;
}

}  // namespace

void FocusNextSibling(QWidget* editor) {
  QWidget* parent = editor->parentWidget();
  if (!parent) return;
  QList<QWidget*> siblings;
  for (QObject* o : parent->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisibleTo(parent) && (w->focusPolicy() & Qt::TabFocus))
      siblings.push_back(w);
  const qsizetype at = siblings.indexOf(editor);
  if (siblings.isEmpty() || at < 0) return;
  siblings[(at + 1) % siblings.size()]->setFocus(Qt::TabFocusReason);
}

// ---- combo ----

CFieldComboBox::CFieldComboBox(QWidget* parent) : QComboBox(parent) {
  QObject::connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) { Commit(); });
}

bool CFieldComboBox::CreateInPlace(const QRect& cell, QWidget* parent, CMidiEvent* event, int field, QWidget* owner,
                                   int track) {
  if (parent) setParent(parent);
  setObjectName(QString::number(kInPlaceComboId));
  SetUp(*this, event, field, owner, track);
  setGeometry(cell);
  setMaxVisibleItems(kInPlaceDropRows);
  setFocusPolicy(Qt::StrongFocus);
  show();
  return true;
}

long CFieldComboBox::Commit() {
  if (!m_pDoc || !m_pEvent) return 0;
  if (m_pEvent->GetEditorIndex(m_nField) == currentIndex()) return 0;
  return ApplyIndex(*this, currentIndex());
}

void CFieldComboBox::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  // Leaving for the combo's own list is no commit.
  if (e->reason() != Qt::PopupFocusReason) Commit();
}

void CFieldComboBox::keyPressEvent(QKeyEvent* e) {
  if (m_pDoc && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    Commit();
    return;
  }
  QComboBox::keyPressEvent(e);
}

bool CFieldComboBox::event(QEvent* e) { return HandleTab(this, *this, e) || QComboBox::event(e); }

// ---- list ----

CFieldListBox::CFieldListBox(QWidget* parent) : QListWidget(parent) {
  QObject::connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { Commit(); });
}

bool CFieldListBox::CreateInPlace(const QRect& cell, QWidget* parent, CMidiEvent* event, int field, QWidget* owner,
                                  int track) {
  if (parent) setParent(parent);
  setObjectName(QString::number(kInPlaceComboId));
  SetUp(*this, event, field, owner, track);
  setGeometry(cell.x(), cell.y(), cell.width(), cell.height() * kInPlaceDropRows);
  show();
  return true;
}

long CFieldListBox::Commit() {
  if (!m_pDoc || !m_pEvent || m_pEvent->GetEditorIndex(m_nField) == currentRow()) return 0;
  return ApplyIndex(*this, currentRow());
}

bool CFieldListBox::event(QEvent* e) { return HandleTab(this, *this, e) || QListWidget::event(e); }

// ---- text ----

CRangeEdit::CRangeEdit(QWidget* parent) : QLineEdit(parent) {
  QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { OnTextEdited(t); });
}

bool CRangeEdit::CreateInPlace(const QRect& cell, QWidget* parent, CMidiEvent* event, int field, QWidget* owner,
                               int track) {
  if (parent) setParent(parent);
  setObjectName(QString::number(kInPlaceEditId));
  SetUp(*this, event, field, owner, track);
  setGeometry(cell);
  show();
  return true;
}

void CRangeEdit::SetRange(int64_t low, int64_t high) {
  m_check = [low, high](const std::string& text) {
    // A sign alone is a number being typed.
    if (text == "-" && low < 0) return true;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    return v >= low && v <= high;
  };
}

void CRangeEdit::SetTimeField(const CMidDoc& doc) {
  m_check = [&doc](const std::string& text) {
    // A time is typed one part after the other: a text that becomes a time with a digit
    // more, or that is one, is accepted.
    if (doc.ParseTime(text) != kNoTime) return true;
    return doc.ParseTime(text + "0") != kNoTime || doc.ParseTime(text + "1") != kNoTime;
  };
}

void CRangeEdit::ShowValue(const std::string& text) {
  m_strStored = m_strAccepted = QString::fromStdString(text);
  setText(m_strStored);
  m_bModified = false;
  setModified(false);
}

void CRangeEdit::OnTextEdited(const QString& text) {
  // Only non-empty texts are checked: clearing the field is allowed while typing.
  if (text.isEmpty() || !m_check || m_check(text.toStdString())) {
    m_strAccepted = text;
    m_bModified = true;
    return;
  }
  ++m_nRefusals;
  const QSignalBlocker block(this);
  setText(m_strAccepted);
  selectAll();
  QApplication::beep();
}

bool CRangeEdit::Commit() {
  if (!m_bModified) return false;
  m_bModified = false;
  setModified(false);
  CMidDoc* doc = m_pDoc;
  if (doc) doc->BeginUndoGroup();
  if (m_apply) m_apply(text().toStdString());
  if (doc) doc->EndUndoGroup();
  m_strStored = m_strAccepted = text();
  return true;
}

void CRangeEdit::Revert() {
  if (m_bModified) setText(m_strStored);
  m_strAccepted = m_strStored;
  m_bModified = false;
  setModified(false);
}

void CRangeEdit::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Commit();
      // In a dialog's form Return goes on to the default button, as in any other field.
      if (!m_pDoc) QLineEdit::keyPressEvent(e);
      return;
    case Qt::Key_Escape:
      Revert();
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
      // The list under an in-place edit moves its caret.
      if (m_pDoc && parentWidget()) {
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
        QApplication::sendEvent(parentWidget(), &copy);
        return;
      }
      break;
    default:
      break;
  }
  QLineEdit::keyPressEvent(e);
}

void CRangeEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  m_bModified = false;
  setModified(false);
  selectAll();
}

void CRangeEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  Commit();
}

bool CRangeEdit::event(QEvent* e) { return HandleTab(this, *this, e) || QLineEdit::event(e); }

}  // namespace vuvoze
