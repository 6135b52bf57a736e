#pragma once
// The publisher's pages behind the About dialog's icon: five pages of text shown one at a
// time, "Next" going on and closing after the last. The pages are kept in the string table in
// a scrambled form (every character above the control codes exclusive-or'ed with one mask),
// so that they do not show as plain text in the program file.

#include <QString>

#include "platform/gui/dialog.h"

class QPushButton;
class QPlainTextEdit;

namespace vuvoze {

// Scrambling is its own inverse: characters 32 and above are exclusive-or'ed with the mask,
// which keeps them 32 and above; control codes (line breaks) stay as they are.
constexpr char16_t kPublisherMask = 0x13;
QString ScramblePublisherText(const QString& text);
// The scrambled text as string-table source: backslash, carriage return and line feed
// written as \\, \r and \n, other characters as they stand.
QString PublisherStringSource(const QString& text);

class CPublisherDlg final : public CDialog {
 public:
  static constexpr int IDC_TEXT = 1152, kPages = 5;

  explicit CPublisherDlg(QWidget* parent);
  int NextPage() const { return m_nPage; }
  // "Next": the next page, or the end of the dialog after the last.
  void OnNext();
  // A double click with Shift on the text: the shown page in its scrambled string-table form
  // replaces the text, selected and copied to the clipboard.
  void CopyScrambledSource();
  QPlainTextEdit* Text() const { return m_pText; }

 protected:
  bool OnInitDialog() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowPage(int page);

  int m_nPage = 0;
  QString m_shown;  // the page shown, as loaded and unscrambled
  QPlainTextEdit* m_pText;
  QPushButton* m_pNext;
};

}  // namespace vuvoze
