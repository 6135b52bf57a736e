#pragma once
// The Automatic Drum Track dialog (275): the drum styles the user can choose from (their own
// style files and the program's starter styles, with category, beats and measures), and the
// score's definitions, which style plays from which measure to which. It works on a copy of
// the score's list; the score takes the copy back on OK and rebuilds its sequence.

#include "midi/drum_tracks.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

class CAutoDrumTrackDlg : public CDialog {
 public:
  static constexpr int IDC_STYLES = 1173;
  static constexpr int IDC_DELETE_ALL = 1174;
  static constexpr int IDC_FROM = 2022;
  static constexpr int IDC_INSERT = 2012;
  static constexpr int IDC_INSERT_SILENTS = 2015;
  static constexpr int IDC_SWAP_PREV = 2016;
  static constexpr int IDC_SWAP_NEXT = 2017;
  static constexpr int IDC_DEFINITIONS = 2019;
  static constexpr int IDC_BEGIN = 2027;
  static constexpr int IDC_END = 2028;
  static constexpr int IDC_DELETE = 3;
  static constexpr int kMaxMeasure = 999;

  explicit CAutoDrumTrackDlg(const DrumTrackList& list, QWidget* parent = nullptr);
  const DrumTrackList& List() const { return m_list; }

  // The styles listed (column texts: name, category, beats, measures), in the listed order.
  int StyleCount() const;
  QString StyleText(int row, int column) const;
  // Sorts the styles by a column (names and categories as text regardless of case, the
  // numbers as numbers).
  void SortStyles(int column);
  void SelectStyle(int row);

  void OnInsert();
  void OnInsertSilents();
  void OnDelete();
  void OnDeleteAll();
  void OnSwapPrevious();
  void OnSwapNext();
  // A line of the definitions was chosen (-1: none).
  void OnSelectDefinition(int row);
  // The first or last measure of the selected definition typed (1-based).
  void OnBeginChanged(int value);
  void OnEndChanged(int value);
  // The definitions' lines as shown.
  QStringList DefinitionTexts() const;

 protected:
  bool OnInitDialog() override;

 private:
  void FillStyles();
  void RefreshDefinitions();
  void UpdateSelectionControls();

  DrumTrackList m_list;
  bool m_bReady = false;
};

}  // namespace vuvoze
