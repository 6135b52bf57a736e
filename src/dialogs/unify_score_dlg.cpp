/*
 * Shows a caller's UnifyScoreData as check boxes and radio buttons and writes the choices back on
 * OK. The constructor builds the controls from the data and registers them by id, OnInitDialog
 * brings the enabled states into line, and each click on a signature box does so again. The data
 * is held by reference, so it must outlive the dialog, and it stays unchanged until OnOK.
 */
#include "dialogs/unify_score_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vuvoze {

CUnifyScoreDlg::CUnifyScoreDlg(UnifyScoreData& data, QWidget* parent) : CDialog(parent), m_data(data) {
  setWindowTitle("Unify Score");
  auto* layout = new QVBoxLayout(this);
  m_pKeyAndTime = new QCheckBox("Unify &Key and Time", this);
  m_pKeyAndTime->setChecked(data.m_bKeyAndTime);
  layout->addWidget(m_pKeyAndTime);
  // Radio buttons with the same parent exclude each other, so each pair needs a box of its own;
  // with one shared parent, picking a clef basis would clear the key basis.
  auto* keyBox = new QGroupBox(this);
  auto* keyLayout = new QVBoxLayout(keyBox);
  m_pKeyFirstSystem = new QRadioButton("Based on key signatures found in 1st system.", keyBox);
  m_pKeyTopStaff = new QRadioButton("Based on topmost staffline of each system.", keyBox);
  (data.m_bKeyFromFirstSystem ? m_pKeyFirstSystem : m_pKeyTopStaff)->setChecked(true);
  keyLayout->addWidget(m_pKeyFirstSystem);
  keyLayout->addWidget(m_pKeyTopStaff);
  layout->addWidget(keyBox);
  m_pClefs = new QCheckBox("Unify &Clefs", this);
  m_pClefs->setChecked(data.m_bClefs);
  layout->addWidget(m_pClefs);
  auto* clefBox = new QGroupBox(this);
  auto* clefLayout = new QVBoxLayout(clefBox);
  m_pClefFirstMeasure = new QRadioButton("Based on &1st measure of each system", clefBox);
  m_pClefEveryMeasure = new QRadioButton("&Parse every measure", clefBox);
  (data.m_bClefsFromFirstMeasure ? m_pClefFirstMeasure : m_pClefEveryMeasure)->setChecked(true);
  clefLayout->addWidget(m_pClefFirstMeasure);
  clefLayout->addWidget(m_pClefEveryMeasure);
  layout->addWidget(clefBox);
  m_pEmptyRests = new QCheckBox("Insert Empty &Rests", this);
  m_pEmptyRests->setChecked(data.m_bEmptyRests);
  layout->addWidget(m_pEmptyRests);
  AddOkCancelRow(layout);
  const struct {
    int id;
    QWidget* control;
  } controls[] = {{kUnifyKeyAndTime, m_pKeyAndTime},
                  {kUnifyClefs, m_pClefs},
                  {kUnifyEmptyRests, m_pEmptyRests},
                  {kUnifyKeyFirstSystem, m_pKeyFirstSystem},
                  {kUnifyKeyTopStaff, m_pKeyTopStaff},
                  {kUnifyClefFirstMeasure, m_pClefFirstMeasure},
                  {kUnifyClefEveryMeasure, m_pClefEveryMeasure}};
  for (const auto& c : controls) AddItem(c.id, c.control);
  // The clicked signal comes from the user's clicks and not from setChecked, so the ticks set
  // above do not reach EnableBases; OnInitDialog makes that first call.
  connect(m_pKeyAndTime, &QCheckBox::clicked, this, [this] { EnableBases(); });
  connect(m_pClefs, &QCheckBox::clicked, this, [this] { EnableBases(); });
}

bool CUnifyScoreDlg::OnInitDialog() {
  EnableBases();
  return true;
}

// Disabling a radio button keeps its checked state, so a basis returns as it was when its box is
// ticked again.
void CUnifyScoreDlg::EnableBases() {
  m_pKeyFirstSystem->setEnabled(m_pKeyAndTime->isChecked());
  m_pKeyTopStaff->setEnabled(m_pKeyAndTime->isChecked());
  m_pClefFirstMeasure->setEnabled(m_pClefs->isChecked());
  m_pClefEveryMeasure->setEnabled(m_pClefs->isChecked());
}

void CUnifyScoreDlg::OnOK() {
  m_data.m_bKeyAndTime = m_pKeyAndTime->isChecked();
  m_data.m_bClefs = m_pClefs->isChecked();
  // One flag stands for each pair: false means the other button, here the topmost staff. The basis
  // is stored even while its box is unticked.
  m_data.m_bKeyFromFirstSystem = m_pKeyFirstSystem->isChecked();
  m_data.m_bClefsFromFirstMeasure = m_pClefFirstMeasure->isChecked();
  m_data.m_bEmptyRests = m_pEmptyRests->isChecked();
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
