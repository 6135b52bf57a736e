#pragma once
// The Unify Score dialog of Edit > Unify Signatures: which signatures to make the same over the
// score, on which basis, and whether empty measures get rests. The two choices of a basis can
// be made only while their signatures are to be unified.

#include "platform/gui/dialog.h"
#include "structure/score_dialogs.h"

class QCheckBox;
class QRadioButton;

namespace vuvoze {

constexpr int kUnifyKeyAndTime = 1040, kUnifyClefs = 1041, kUnifyEmptyRests = 1042;
constexpr int kUnifyKeyFirstSystem = 1056, kUnifyKeyTopStaff = 1057;
constexpr int kUnifyClefFirstMeasure = 1058, kUnifyClefEveryMeasure = 1059;

class CUnifyScoreDlg : public CDialog {
 public:
  explicit CUnifyScoreDlg(UnifyScoreData& data, QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  // The basis choices enabled while their box is ticked.
  void EnableBases();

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
