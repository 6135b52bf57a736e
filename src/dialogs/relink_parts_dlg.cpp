/*
 * Shows a part's staves as rows with check boxes and passes each tick to the CRelinkParts model,
 * which holds the choice until Apply writes it to the document. The base class supplies the
 * navigation; its hooks are overridden here to ask about pending changes, to reload the rows at a
 * new position and to turn the system buttons into merges. After each tick or Apply,
 * m_bChangesPending is copied from the model, since that flag stands for the unsaved choice on the
 * dialog's side.
 */
#include "dialogs/relink_parts_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "document/emf_doc.h"
#include "platform/core/ui.h"

namespace vuvoze {

// The document is held by reference, in the refresh callback as well, so it must outlive the
// dialog.
CRelinkPartsDlg::CRelinkPartsDlg(CEMFDoc& doc, QWidget* parent)
    : CStructureNavDlg(doc.m_pEditor.get(), [&doc] { doc.UpdateAllViews(nullptr, 0); }, parent),
      m_pModel(std::make_unique<CRelinkParts>(doc)),
      m_Doc(doc) {
  setWindowTitle("Re-link parts");
  auto* layout = new QVBoxLayout(this);
  m_pList = new QTreeWidget(this);
  m_pList->setColumnCount(2);
  m_pList->setHeaderLabels({"Part Name", "Abbr"});
  m_pList->setRootIsDecorated(false);
  m_pList->setMinimumSize(300, 220);
  layout->addWidget(m_pList);
  AddItem(kRelinkList, m_pList);
  // itemChanged also fires for changes made by code; m_bFilling marks those, so that only the
  // user's ticks in the first column reach OnCheck.
  connect(m_pList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (m_bFilling || column != 0) return;
    OnCheck(m_pList->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
  });
  auto* form = new QFormLayout;
  auto* applyTo = new QComboBox(this);
  applyTo->addItems({"System", "System +"});
  AddItem(kRelinkApplyTo, applyTo);
  form->addRow("A&pply To", applyTo);
  // While it is ticked the system buttons merge the system with the one they point to.
  auto* merge = new QCheckBox("Merge with", this);
  AddItem(kRelinkMergeWith, merge);
  form->addRow(merge);
  layout->addLayout(form);
  AddNavButtons(layout);
  auto* apply = new QPushButton("App&ly", this);
  apply->setAutoDefault(false);
  AddItem(kRelinkApply, apply);
  connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
  AddOkCancelRow(layout)->addButton(apply, QDialogButtonBox::ActionRole);
}

bool CRelinkPartsDlg::OnInitDialog() {
  Item<QComboBox>(kRelinkApplyTo)->setCurrentIndex(0);
  m_pModel->Load();
  Fill();
  EnableNavButtons();
  return true;
}

void CRelinkPartsDlg::Fill() {
  m_bFilling = true;
  m_pList->clear();
  for (int i = 0; i < m_pModel->m_nPartStaves; ++i) {
    // The model gives name and abbreviation in one string parted by a tab, so "Flute\tFl." fills
    // both columns.
    auto* row = new QTreeWidgetItem(QString::fromStdString(m_pModel->GetItemText(i)).split('\t'));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, m_pModel->m_aLinked[i] ? Qt::Checked : Qt::Unchecked);
    m_pList->addTopLevelItem(row);
  }
  m_bFilling = false;
}

void CRelinkPartsDlg::OnCheck(int i, bool checked) {
  m_pModel->SetLinked(i, checked);
  m_bChangesPending = m_pModel->m_bChangesPending;
  if (QTreeWidgetItem* row = m_pList->topLevelItem(i)) {
    // Called directly, this must also move the box; the flag keeps that from calling OnCheck a
    // second time.
    m_bFilling = true;
    row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    m_bFilling = false;
    m_pList->setCurrentItem(row);
  }
}

bool CRelinkPartsDlg::Apply() {
  const int applyTo = Item<QComboBox>(kRelinkApplyTo)->currentIndex() == 1 ? kRelinkSystemPlus : kRelinkSystem;
  unsigned difference = 0;
  // The result is 0 on success, else the id of the message to show; the difference in stave count
  // is passed on as that message's text argument.
  const int refused = m_pModel->Apply(applyTo, &difference);
  m_bChangesPending = m_pModel->m_bChangesPending;
  if (refused) {
    MessageBoxId(uint32_t(refused), kMbOk | kMbIconWarning, 0, std::to_string(difference));
    return false;
  }
  return true;
}

bool CRelinkPartsDlg::ApplyChanges() { return Apply(); }

bool CRelinkPartsDlg::CanLeave() { return ConfirmPendingChanges(); }

// Load reads the staves of the new position, so a choice that was not applied is dropped here, and
// the pending flag with it.
void CRelinkPartsDlg::OnPositionChanged() {
  m_pModel->Load();
  m_bChangesPending = false;
  Fill();
}

// The result says whether the press was used up as a merge: false with the box unticked, true
// after a merge was tried, even a refused one.
bool CRelinkPartsDlg::OnSystemButton(bool next) {
  if (!Item<QCheckBox>(kRelinkMergeWith)->isChecked()) return false;
  // A merge the document refuses (the barlines differ) has told the user and changed nothing.
  if (next)
    m_Doc.MergeWithNextSystem();
  else
    m_Doc.MergeWithPreviousSystem();
  return true;
}

void CRelinkPartsDlg::OnOK() {
  // A refused Apply leaves the dialog open with the ticks as they are.
  if (Apply()) EndDialog(IDC_OK);
}

}  // namespace vuvoze
