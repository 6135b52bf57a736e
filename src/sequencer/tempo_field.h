#pragma once
// The fields the File Settings and Measure Settings dialogs share: a tempo in beats a minute,
// typed into an edit or moved with the scroll bar beside it, and the time signature's
// numerator and denominator lists and the key signature's names. The bar covers 20 to 300 and widens to
// hold a tempo typed outside; the edit refuses anything but digits, and zeros only, with the
// error beep.

#include <QString>

class QLineEdit;
class QScrollBar;
class QWidget;

namespace vuvoze {

class CDialog;

// The numerator (1 to 32) and denominator (1 to 64) lists side by side, registered under
// their ids; Fill empties and fills them and selects numerator - 1 and the power of two.
QWidget* MetreRow(CDialog& dlg, int numeratorId, int denominatorId);
void FillMetre(CDialog& dlg, int numeratorId, int denominatorId, int numeratorIndex, int denominatorIndex);
// The name of key signature index (sharps + 7, flats below 7); none names index 7.
QString KeySignatureText(int index, const QString& none);
constexpr int kKeySignatures = 15;

class CTempoField {
 public:
  static constexpr int kTempoMin = 20;
  static constexpr int kTempoMax = 300;
  static constexpr int kTempoPage = 10;

  // Makes the edit and the bar in one row (Row()) and registers them under their ids.
  CTempoField(CDialog& dlg, int editId, int barId);

  QWidget* Row() const { return m_pRow; }
  int Tempo() const { return m_nTempo; }
  // Shows a tempo (at least 1) in the edit and on the bar, whose range widens to hold it.
  void Show(int tempo);
  // The bar moved (a QAbstractSlider action).
  void OnBar(int action);
  // The text changed: a non-digit, or zeros only, is undone with a beep.
  void OnEdited();
  // The edit lost the focus: a text starting with a digit becomes the tempo.
  void OnDone();

 private:
  QWidget* m_pRow;
  QLineEdit* m_pEdit;
  QScrollBar* m_pBar;
  int m_nTempo = 0;
  QString m_good;
};

}  // namespace vuvoze
