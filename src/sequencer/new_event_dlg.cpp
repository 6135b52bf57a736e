/*
 * Asks for the type and, for two of the types, the subtype of a new event. String ids do double
 * duty: they supply the text of each combo box row and, stored as its data, identify the choice.
 * OnInitDialog fills the type list from the filter bits, OnTypeChanged refills the subtype list to
 * match the chosen type, and OnOK copies the chosen ids into the members.
 */
#include "sequencer/new_event_dlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/core/resources.h"

namespace vuvoze {
namespace {

// One set bit out of a group is enough to offer its kinds. Bit 2 is in both groups, so a filter of
// 4 offers the five channel kinds and the meta event, but neither note kind.
constexpr uint32_t kChannelFilterBits = (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8);
constexpr uint32_t kMetaFilterBits = (1u << 2) | (1u << 3) | (1u << 12) | (1u << 14);
constexpr int kControllers = 128;

QString Str(uint32_t id) { return QString::fromStdString(LoadString(id)); }

}  // namespace

CNewEventDlg::CNewEventDlg(uint32_t filter, uint32_t preset, QWidget* parent)
    : CDialog(parent), m_nFilter(filter), m_nType(preset) {
  setWindowTitle(tr("Create New Event"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  auto* type = new QComboBox(this);
  AddItem(IDC_TYPE, type);
  form->addRow(tr("Event &Type:"), type);
  auto* subtype = new QComboBox(this);
  auto* label = new QLabel(tr("Event &Subtype:"), this);
  label->setBuddy(subtype);
  AddItem(IDC_SUBTYPE, subtype);
  AddItem(IDC_SUBTYPE_LABEL, label);
  form->addRow(label, subtype);
  AddOkCancelRow(top);
  connect(type, &QComboBox::activated, this, [this] { OnTypeChanged(); });
}

bool CNewEventDlg::OnInitDialog() {
  auto* type = Item<QComboBox>(IDC_TYPE);
  type->clear();
  auto offer = [&](uint32_t id, bool when) {
    if (when) type->addItem(Str(id), id);
  };
  offer(kStrNoteOnKind, m_nFilter & 1u);
  offer(kStrNoteOffKind, m_nFilter & 2u);
  for (uint32_t id : {kStrPolyPressureKind, kStrControlChangeKind, kStrProgramChangeKind, kStrChannelPressureKind,
                      kStrPitchBendKind})
    offer(id, m_nFilter & kChannelFilterBits);
  offer(kStrMetaEventKind, m_nFilter & kMetaFilterBits);
  // A preset that the filter left out is not found (-1), and the first type offered is taken
  // instead.
  const int preset = type->findData(m_nType);
  type->setCurrentIndex(preset >= 0 ? preset : 0);
  // The activated signal comes from user choices only, so the subtype list has to be filled by
  // hand here.
  OnTypeChanged();
  return true;
}

void CNewEventDlg::OnTypeChanged() {
  auto* type = Item<QComboBox>(IDC_TYPE);
  auto* subtype = Item<QComboBox>(IDC_SUBTYPE);
  // With no type offered there is no current row; kind 0 then leaves the subtype list empty and
  // disabled.
  const uint32_t kind = type->currentIndex() >= 0 ? type->currentData().toUInt() : 0;
  subtype->clear();
  const bool subtypes = kind == kStrControlChangeKind || kind == kStrMetaEventKind;
  subtype->setEnabled(subtypes);
  item(IDC_SUBTYPE_LABEL)->setEnabled(subtypes);
  if (kind == kStrControlChangeKind) {
    const QString undefined = Str(kStrUndefinedController);
    for (int c = 0; c < kControllers; ++c) {
      const uint32_t id = kStrFirstController + uint32_t(c);
      // Controllers that share the undefined text are skipped, so a row's position can differ from
      // its controller number; the id in the row's data still gives it, as id -
      // kStrFirstController.
      if (Str(id) != undefined) subtype->addItem(Str(id), id);
    }
  } else if (kind == kStrMetaEventKind) {
    for (uint32_t id = kStrFirstMetaType; id <= kStrLastMetaType; ++id) subtype->addItem(Str(id), id);
  }
  if (subtypes) subtype->setCurrentIndex(0);
}

void CNewEventDlg::OnOK() {
  auto* type = Item<QComboBox>(IDC_TYPE);
  auto* subtype = Item<QComboBox>(IDC_SUBTYPE);
  m_nType = type->currentIndex() >= 0 ? type->currentData().toUInt() : 0;
  // Cleared first so that a type without subtypes ends with 0 and not with an earlier choice.
  m_nSubtype = 0;
  if ((m_nType == kStrControlChangeKind || m_nType == kStrMetaEventKind) && subtype->currentIndex() >= 0)
    m_nSubtype = subtype->currentData().toUInt();
  CDialog::OnOK();
}

}  // namespace vuvoze
