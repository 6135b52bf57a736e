/*
 * Builds the dialog and drives the error check from its two buttons. RunCheck continues from the
 * mark kept in the score's editor, then either shows the failing measure and enters kStopped or
 * ends everything through Finish. The state decides what the first button does: in kStopped it
 * skips the measure, in kReady it checks from the mark again. The document pointer is borrowed: it
 * is dropped when the dialog loses activation and taken from the active view when it gains it.
 */
#include "view/error_check_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "platform/core/resources.h"
#include "platform/core/document.h"
#include "platform/core/ui.h"
#include "platform/gui/frame.h"
#include "view/emf_view.h"
#include "view/palette_set.h"
#include "view/view_environment.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrResume = 57355, kStrIgnore = 24600;
// Find recognises the open dialog by this name, so the constructor has to set it.
constexpr const char* kObjectName = "ErrorCheck";

}  // namespace

CErrorCheckDlg::CErrorCheckDlg(CEMFDoc* doc, QWidget* parent) : CDialog(parent), m_pDoc(doc) {
  setObjectName(kObjectName);
  setWindowTitle("Error Check");
  setModal(false);
  auto* grid = new QGridLayout(this);
  const std::pair<const char*, int> rows[4] = {{"Score Part:", kErrorCheckPart},
                                               {"Part:", kErrorCheckStaff},
                                               {"Measure:", kErrorCheckMeasure},
                                               {"Voice:", kErrorCheckVoices}};
  const char* initial[4] = {"", "", "999", "1, 2, 3, 4"};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(rows[i].first, this), i, 0);
    auto* value = new QLabel(initial[i], this);
    // Ties the label to its control id, under which RunCheck replaces the initial text.
    AddItem(rows[i].second, value);
    grid->addWidget(value, i, 1);
  }
  auto* message = new QLabel(this);
  message->setWordWrap(true);
  AddItem(kErrorCheckMessage, message);
  grid->addWidget(message, 4, 0, 1, 2);
  m_pResume = new QPushButton(QString::fromStdString(LoadString(kStrResume)), this);
  auto* quit = new QPushButton("Quit Check", this);
  AddItem(kErrorCheckResume, m_pResume);
  AddItem(kErrorCheckQuit, quit);
  grid->addWidget(m_pResume, 5, 0);
  grid->addWidget(quit, 5, 1);
  connect(m_pResume, &QPushButton::clicked, this, [this] { OnResume(); });
  connect(quit, &QPushButton::clicked, this, [this] { OnQuit(); });
  // Comes last because SetState writes to m_pResume, which must exist by then.
  SetState(doc ? kReady : kNoScore);
}

CErrorCheckDlg* CErrorCheckDlg::Find(QWidget* parent) {
  return parent ? parent->findChild<CErrorCheckDlg*>(kObjectName, Qt::FindDirectChildrenOnly) : nullptr;
}

CErrorCheckDlg* CErrorCheckDlg::Start(CEMFDoc* doc, QWidget* parent) {
  // An open dialog is only brought forward; the check does not run until its button is pressed.
  if (CErrorCheckDlg* open = Find(parent)) {
    open->Activate(doc);
    open->show();
    open->raise();
    return open;
  }
  auto* dlg = new CErrorCheckDlg(doc, parent);
  // Set before the first run: a check that finishes at once closes the dialog in Finish, and with
  // this attribute Qt then deletes it. That is why null is returned below instead of the pointer.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  if (!dlg->RunCheck()) return nullptr;
  dlg->show();
  return dlg;
}

// The button's text and the choice in OnResume both depend on m_state, so a state change has to go
// through here to keep them in step.
void CErrorCheckDlg::SetState(State s) {
  m_state = s;
  m_pResume->setText(QString::fromStdString(LoadString(s == kStopped ? kStrIgnore : kStrResume)));
  m_pResume->setEnabled(s != kNoScore);
}

void CErrorCheckDlg::Activate(CEMFDoc* doc) {
  m_pDoc = doc;
  if (doc && m_state == kNoScore) SetState(kReady);
  if (!doc) SetState(kNoScore);
}

bool CErrorCheckDlg::RunCheck() {
  CScoreEditor* editor = m_pDoc ? m_pDoc->GetScoreEditor() : nullptr;
  if (!editor) return false;
  ErrorCheckReport report;
  if (RunErrorCheck(*editor, &report) == ErrorCheckResult::kFinished) {
    // Closes the dialog, which lets Qt delete it, so nothing after this uses a member.
    Finish();
    MessageBoxId(kStrErrorCheckFinished, kMbOk | kMbIconInformation);
    return false;
  }
  SetDlgItemText(kErrorCheckPart, QString::number(report.part));
  SetDlgItemText(kErrorCheckStaff, QString::number(report.staff));
  if (report.measure) SetDlgItemText(kErrorCheckMeasure, QString::number(report.measure));
  SetDlgItemText(kErrorCheckVoices, QString::fromStdString(report.voices));
  SetDlgItemText(kErrorCheckMessage, QString::fromStdString(LoadString(report.messageId)));
  SetState(kStopped);
  m_pDoc->UpdateAllViews(nullptr, kHintShowErrorMark);
  m_pDoc->UpdateAllViews(nullptr, kHintRepaint);
  return true;
}

void CErrorCheckDlg::OnResume() {
  if (m_state == kNoScore || !m_pDoc || !m_pDoc->GetScoreEditor()) return;
  // Stopped at measure 5, the next run starts at 6. If the user went to the score in between, the
  // state is kReady again and measure 5 is checked once more, now with the corrections.
  if (m_state == kStopped) SkipErrorMeasure(*m_pDoc->GetScoreEditor());
  RunCheck();
}

void CErrorCheckDlg::OnQuit() { Finish(); }

// Clears the marks of all open scores, not just this one's, because the dialog may have moved
// between documents while it was open.
void CErrorCheckDlg::Finish() {
  ResetAllErrorChecks();
  m_pDoc = nullptr;
  close();
}

void CErrorCheckDlg::ResetAllErrorChecks() {
  // Documents of other kinds and scores without an editor hold no mark to reset and are passed
  // over.
  for (CDocumentBase* d : documents::All())
    if (auto* doc = dynamic_cast<CEMFDoc*>(d); doc && doc->GetScoreEditor()) {
      ResetErrorCheck(*doc->GetScoreEditor());
      doc->UpdateAllViews(nullptr, kHintRepaint);
    }
}

void CErrorCheckDlg::changeEvent(QEvent* e) {
  CDialog::changeEvent(e);
  // Qt sends this event both when the window gains and when it loses activation, so the current
  // state tells the two apart.
  if (e->type() != QEvent::ActivationChange) return;
  if (isActiveWindow())
    OnActivateDialog();
  else
    OnDeactivateDialog();
}

// The document follows the active view and may differ from the one the dialog was opened for; the
// check then goes on from that score's own mark.
void CErrorCheckDlg::OnActivateDialog() {
  auto* frame = dynamic_cast<CMDIFrameWnd*>(parentWidget());
  auto* view = frame ? dynamic_cast<CEMFView*>(frame->GetActiveView()) : nullptr;
  if (!view || !view->Editor()) {
    m_pDoc = nullptr;
    SetState(kNoScore);
    return;
  }
  m_pDoc = &view->Document();
  SetState(kReady);
  // The score is looked at, not edited, while the check runs over it.
  if (CPaletteSet* palettes = view->Environment().palettes) {
    palettes->SetMode(kEditModeMask, 0);
    palettes->ClearToolSelection(false);
    palettes->RefreshCursor();
  }
}

void CErrorCheckDlg::OnDeactivateDialog() {
  // No pointer is held while the user works elsewhere and may close the score. Until activation
  // sets it again, OnResume returns at once.
  m_pDoc = nullptr;
  if (m_state != kNoScore) SetState(kReady);
}

}  // namespace vuvoze
