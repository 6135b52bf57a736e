#pragma once
// The Transpose sheet of Edit > Transpose: the Type page (what kind of change, to which key or
// clef, by how many half steps or octaves, and the spelling options) and the Limits page (the
// measures, the staff and the voice the change applies to). Each page keeps the control ids of
// its design; the two pages talk to each other while the sheet runs.

#include <QWidget>

#include "platform/gui/dialog.h"
#include "structure/score_dialogs.h"

class QScrollBar;

namespace vuvoze {

class CTransposeLimitsPage;

// Type page controls.
constexpr int kTransposeClefRadio = 1056, kTransposeKeyRadio = 1057, kTransposePitchRadio = 1058;
constexpr int kTransposeMajorName = 1089, kTransposeMinorName = 1090;
constexpr int kTransposeScroll = 1168;
constexpr int kTransposePreview = 1088;
constexpr int kTransposeMoveNotes = 1040;
constexpr int kTransposeClosest = 1061, kTransposeUp = 1059, kTransposeDown = 1060;
constexpr int kTransposeHalfSteps = 1152, kTransposeHalfStepsSpin = 1169;
constexpr int kTransposeEnharmonic = 1041;
constexpr int kTransposeOctaves = 1153, kTransposeOctavesSpin = 1170;
// What the step fields take.
constexpr int kMinHalfSteps = -12, kMaxHalfSteps = 12, kMinOctaves = -2, kMaxOctaves = 2;
constexpr int kTransposeAdjustStems = 1042;
constexpr int kTransposeSymbols = 1043;
constexpr int kTransposeAskChord = 1044;
constexpr int kTransposeStrategy = 1136;
// Limits page controls.
constexpr int kLimitsEntire = 1056, kLimitsSelected = 1057, kLimitsMeasures = 1058;
constexpr int kLimitsFrom = 1152, kLimitsFromSpin = 1168;
constexpr int kLimitsThrough = 1153, kLimitsThroughSpin = 1169;
constexpr int kLimitsPart = 1136;
constexpr int kLimitsVoice = 1137;

// The major and minor names of a key (fifths -7 .. 7), as the Type page shows them.
const char* MajorKeyName(int fifths);
const char* MinorKeyName(int fifths);
// The staff position (128 bottom line ... 136 top line) of the n-th sign of a key signature
// under a clef type: sharps n = 1 .. 7, flats n = -1 .. -7; 0 for a clef type outside 1-10 or
// an n outside those.
int KeySignatureAccidentalPosition(int clefType, int n);

class CTransposeTypePage : public CDialog {
 public:
  explicit CTransposeTypePage(QWidget* parent = nullptr);

  // Each keeps the member and, while the page's controls exist, the control in step.
  void SetKey(int fifths);
  int GetKey();
  void SetClef(int type);
  int GetClef();
  void SetType(int changeType);
  int GetType();
  void SetDirection(int direction);
  int GetDirection();

  // The values of the other controls (the options record reads and writes them).
  void SetValues(const TransposeOptions& o);
  // Reads the controls into o; false, with the field refused, when a step count lies outside
  // its range.
  bool GetValues(TransposeOptions* o);

  void SetLimitsPage(CTransposeLimitsPage* page) { m_pLimits = page; }
  // The part-staff number of row 0's staff when the sheet opened (-1: none).
  void SetCurrentPartStaff(int partStaff) { m_nCurrentPartStaff = partStaff; }
  bool OnInitDialog() override;

  // A scroll-bar action on the key or clef bar (QAbstractSlider::SliderAction values, and the
  // dragged position for a thumb track).
  void OnScroll(int action, int dragged = 0);
  // A click on one of the three change-type buttons.
  void OnTypeChanged();
  // Enables the controls by change type, direction and the symbols box.
  void EnableControls();
  // Puts the clef and key in force on the chosen staff at the Limits page's first measure
  // into the page (the Limits page's part list changed).
  void LookUpClefAndKey();

 protected:
  // The sheet starts its pages itself, in the order their values depend on each other.
  void showEvent(QShowEvent* e) override { QDialog::showEvent(e); }

 private:
  void SetUpScrollBar();
  void WriteKeyNames();
  bool IsKeyRange() const;
  bool IsClefRange() const;

  CTransposeLimitsPage* m_pLimits = nullptr;
  QScrollBar* m_pScroll = nullptr;
  QWidget* m_pPreview = nullptr;
  int m_nChangeType = kChangeKey;
  int m_nDirection = kDirectionClosest;
  int m_nKey = 0;
  int m_nClef = kClefTreble;
  int m_nLastKey = 0;
  int m_nLastClef = kClefTreble;
  int m_nKeyPart = 0;
  int m_nClefPart = 0;
  int m_nCurrentPartStaff = -1;
  bool m_bInitDone = false;
};

class CTransposeLimitsPage : public CDialog {
 public:
  // highest: the score-part's highest measure; first and last selected: the selection's
  // measures or 0 (display numbers); chordsSelected: open on "Selected Area".
  CTransposeLimitsPage(int highest, int firstSelected, int lastSelected, CScoreContext* context, bool chordsSelected,
                       QWidget* parent = nullptr);

  void SetTypePage(CTransposeTypePage* page) { m_pType = page; }
  bool OnInitDialog() override;
  // Controls from the members, then the enabling.
  void Refresh();
  void EnableControls();
  // Reads the controls back; false (a message shown) when a measure lies outside its range.
  bool Exchange();

  int m_nRange = 0;
  int m_nFirst = 1;
  int m_nLast = 1;
  int m_nHighest = 1;
  int m_nPart = 0;
  int m_nVoice = 0;
  CScoreContext* m_pContext = nullptr;

 protected:
  void showEvent(QShowEvent* e) override { QDialog::showEvent(e); }

 private:
  CTransposeTypePage* m_pType = nullptr;
};

// The sheet: "Transpose", its Type and Limits pages, OK and Cancel.
class CTransposeSheet : public CDialog {
 public:
  explicit CTransposeSheet(TransposeSheetData& data, QWidget* parent = nullptr);
  CTransposeTypePage& TypePage() { return *m_pType; }
  CTransposeLimitsPage& LimitsPage() { return *m_pLimits; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  TransposeSheetData& m_data;
  CTransposeTypePage* m_pType;
  CTransposeLimitsPage* m_pLimits;
};

}  // namespace vuvoze
