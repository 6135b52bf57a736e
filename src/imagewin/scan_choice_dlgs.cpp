/*
 * Builds four small question dialogs out of the same parts: a line of text or a page count, and a
 * set of buttons. The buttons made by EndButton close the dialog with their own id, so the caller
 * learns the choice from the dialog's result alone. The ids mean something only together with the
 * dialog that was shown, since IDC_SCAN_FINISH and IDC_OPEN_IN_EDITOR have the same value.
 */
#include "imagewin/scan_choice_dlgs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vuvoze {

namespace {

// A column of buttons, each ending the dialog with its id.
QPushButton* EndButton(CDialog* dlg, QBoxLayout* layout, int id, const char* text) {
  // The dialog is the button's Qt parent and so deletes it. The pointer is returned only to let
  // the caller make the button the default one.
  auto* b = new QPushButton(text, dlg);
  dlg->AddItem(id, b);
  layout->addWidget(b);
  QObject::connect(b, &QPushButton::clicked, dlg, [dlg, id] { dlg->EndDialog(id); });
  return b;
}

// Registers the number under IDC_SCANNED_COUNT, so that it can be reached by id after the dialog
// is built.
QLabel* Count(CDialog* dlg, int scanned) {
  auto* count = new QLabel(QString::number(scanned), dlg);
  dlg->AddItem(IDC_SCANNED_COUNT, count);
  return count;
}

}  // namespace

CScanNextPageDlg::CScanNextPageDlg(int scanned, QWidget* parent) : CDialog(parent) {
  setWindowTitle("Scan");
  auto* text = new QVBoxLayout;
  text->addWidget(new QLabel("Place next page into scanner.", this));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Number of pages scanned:", this));
  row->addWidget(Count(this, scanned));
  row->addStretch();
  text->addLayout(row);
  auto* buttons = new QVBoxLayout;
  // Enter takes the default button, here the one that goes on with the batch.
  EndButton(this, buttons, IDC_OK, "Next Page")->setDefault(true);
  EndButton(this, buttons, IDC_SCAN_FINISH, "Finish");
  EndButton(this, buttons, IDC_CANCEL, "Cancel");
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(text);
  layout->addLayout(buttons);
}

CAfterScanDlg::CAfterScanDlg(int scanned, QWidget* parent) : CDialog(parent) {
  // Says what was scanned and what each choice does with it.
  setWindowTitle("Scanned Pages");
  auto* layout = new QVBoxLayout(this);
  // Each arg call fills the lowest-numbered marker still left, in all its places, so the order of
  // the calls matters and %4 is filled three times by one call. One page reads "1 page was
  // scanned. Save it", three read "3 pages were scanned. Save them".
  layout->addWidget(new QLabel(QString("%1 %2 scanned. Save %3 as a page-image file and recognise %4, open %4 in the "
                                       "image editor, or leave %4?")
                                   .arg(scanned)
                                   .arg(scanned == 1 ? "page was" : "pages were")
                                   .arg(scanned == 1 ? "it" : "them")
                                   .arg(scanned == 1 ? "it" : "them"),
                               this));
  EndButton(this, layout, IDC_OK, "Save As and Begin Recognition")->setDefault(true);
  EndButton(this, layout, IDC_OPEN_IN_EDITOR, "Open Pages in Image Editor");
  EndButton(this, layout, IDC_CANCEL, "Cancel");
}

CScannerUIAfterPageDlg::CScannerUIAfterPageDlg(int scanned, QWidget* parent) : CDialog(parent) {
  setWindowTitle(" ");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Number of pages scanned:", this));
  row->addWidget(Count(this, scanned));
  row->addStretch();
  layout->addLayout(row);
  // Here going on with the next page is the default, while OK means saving and recognising; in
  // CScanNextPageDlg OK is the next page.
  EndButton(this, layout, IDC_SCAN_NEXT_PAGE, "Scan &Next Page")->setDefault(true);
  EndButton(this, layout, IDC_OPEN_IN_EDITOR, "&Open Pages in Image Editor");
  EndButton(this, layout, IDC_OK, "Save As and Begin &Recognition");
  EndButton(this, layout, IDC_CANCEL, "Cancel");
}

CCloseScoresDlg::CCloseScoresDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle("Begin Recognition");
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  auto* text = new QLabel(
      "The scanned pages are recognised into a new score.\nThe open scores will be closed first; "
      "you are asked to save those that changed.",
      this);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  // The stretch of 1 gives spare width to the text, while the icon keeps its own size at the top.
  top->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  AddOkCancelRow(layout);
}

bool CCloseScoresDlg::OnInitDialog() {
  QApplication::beep();
  return true;
}

}  // namespace vuvoze
