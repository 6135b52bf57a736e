#pragma once
// The Unify Score dialog of Edit > Unify Signatures.

#include "platform/gui/dialog.h"
#include "structure/score_dialogs.h"

class QCheckBox;
class QRadioButton;

namespace vuvoze {

class CUnifyScoreDlg : public CDialog {
 public:
  explicit CUnifyScoreDlg(UnifyScoreData& data, QWidget* parent = nullptr);

 protected:
  void OnOK() override;

 private:
  UnifyScoreData& m_data;
  QCheckBox* m_pKeyAndTime;
  QCheckBox* m_pClefs;
  QRadioButton* m_pKeyFirstSystem;
  QRadioButton* m_pKeyTopStaff;
  QRadioButton* m_pClefFirstMeasure;
  QRadioButton* m_pClefEveryMeasure;
  QCheckBox* m_pEmptyRests;
};

}  // namespace vuvoze
