#pragma once
// The New Document dialog (153): title, composer and part name with their show boxes, the
// system type, staves, systems and spacings (editable for Custom only), Page Setup and Tempo,
// and whether clefs are inserted automatically. In part mode (a new score-part of an open
// score) the caption and list label change, title, composer and Tempo are disabled, the list
// offers only the types for parts and nothing is kept in the settings.

#include <array>
#include <utility>
#include <vector>

#include "platform/gui/dialog.h"
#include "structure/score_dialogs.h"

namespace vuvoze {

class CNewDocumentDlg : public CDialog {
 public:
  // Works on data (kept by the caller), which InitNewDocumentData has filled; the controls
  // show it at once.
  explicit CNewDocumentDlg(NewDocumentData& data, QWidget* parent = nullptr);

  // Reads the controls into the data, refusing the first value out of its range (named, with
  // its range); false when one is refused. With save false the controls show the data.
  bool UpdateData(bool save);
  // The list's selection changed to position pos.
  void OnSystemTypeChanged(int pos);
  void OnPageSetup();
  void OnTempo();

 protected:
  void OnOK() override;

 private:
  struct NumberField {
    int id;
    int* value;
    int min, max;
  };
  std::array<NumberField, 5> Numbers();
  std::array<std::pair<int, bool*>, 4> Checks();
  // Takes what the controls hold without refusing anything: the texts, the boxes and each
  // number that lies in its range (one that does not stays typed for OK to refuse).
  void KeepTyped();
  void FillControls();
  void EnableCustomEdits();
  NewDocumentData& m_data;
  std::vector<int> m_aListed;
  int m_nShownPos = 0;
};

}  // namespace vuvoze
