#pragma once
// Create Automatic Drum Track Pattern (dialog 274): a new drum style made of the drum notes
// (channel 10) of some measures of a sequence, of one track or of all, saved under a name in
// the user's style folder, where the score's Automatic Drum Track dialog offers it.
//
// Generate refuses an empty name, asks before replacing a style of that name, and keeps the
// dialog open when the measures hold no drum note or the file cannot be written.

#include <string>

#include "platform/gui/dialog.h"

namespace vuvoze {

class CMidDoc;

class CDrumPatternDlg : public CDialog {
 public:
  static constexpr int IDC_NAME = 1172;
  static constexpr int IDC_STYLE = 1171;
  static constexpr int IDC_TRACK = 20996;
  static constexpr int IDC_BEGIN = 1167;   // 1-based first measure (a spin box)
  static constexpr int IDC_LENGTH = 1169;  // number of measures (a spin box)

  explicit CDrumPatternDlg(CMidDoc& doc, QWidget* parent = nullptr);

  // The measures of the song (the spins' limits).
  int SongMeasures() const { return m_nMeasures; }
  // The first measure (1-based) and the length keep inside the song: the length's limit
  // follows the first measure.
  void OnRangeChanged();
  // The style that was saved (after OK).
  const std::string& SavedName() const { return m_strSaved; }

 protected:
  bool OnInitDialog() override;
  // Generate.
  void OnOK() override;

 private:
  CMidDoc& m_doc;
  int m_nMeasures = 0;
  std::string m_strSaved;
};

}  // namespace vuvoze
