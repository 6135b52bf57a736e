#pragma once
// Create Automatic Drum Track Pattern (dialog 274): a new drum style made of the drum notes
// (channel 10) of some measures of a sequence, of one track or of all, saved under a name in
// the user's style folder, where the score's Automatic Drum Track dialog offers it.
//
// Generate refuses an empty name and measures outside the song, asks before replacing a style
// of that name, keeps the dialog open when the measures hold no drum note or the file cannot
// be written, and says where the style went.

#include <string>

#include "platform/gui/dialog.h"

namespace vuvoze {

class CMidDoc;

class CDrumPatternDlg : public CDialog {
 public:
  static constexpr int IDC_NAME = 1172;
  static constexpr int IDC_STYLE = 1171;
  static constexpr int IDC_TRACK = 20996;
  static constexpr int IDC_BEGIN = 1167;  // 1-based first measure (an edit with a spin)
  static constexpr int IDC_BEGIN_SPIN = 1168;
  static constexpr int IDC_LENGTH = 1169;  // number of measures (an edit with a spin)
  static constexpr int IDC_LENGTH_SPIN = 1170;

  explicit CDrumPatternDlg(CMidDoc& doc, QWidget* parent = nullptr);

  // The measures of the song (the spins' limits).
  int SongMeasures() const { return m_nMeasures; }
  // The spins keep inside the song: the length's spin steps up to the measures left from the
  // first measure typed.
  void OnRangeChanged();
  // The most measures a pattern from measure begin (1-based) can take.
  int LongestLength(int begin) const;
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
