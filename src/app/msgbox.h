#pragma once
// The program's own message box: icon, text, one to three buttons that answer with the
// standard results, an optional check box under the text ("Do not display this dialog box
// in the future") and custom button labels. It sizes itself to its text.
//
// Callers use the free functions; they go through the installed user interface
// (platform/core/ui.h), so tests script the answers. The Qt interface runs CMessageBoxDlg.

#include <QRect>
#include <array>
#include <cstdint>
#include <string>

#include "platform/gui/dialog.h"

class QPushButton;
class QCheckBox;
class QLabel;

namespace vuvoze {

// Control ids of the box.
constexpr int IDC_MB_BUTTON3 = 1024;
constexpr int IDC_MB_ICON = 1088;
constexpr int IDC_MB_TEXT = 1089;
constexpr int IDC_MB_CHECK = 1040;

// What the sizing rules need to know, in device pixels.
struct MessageBoxMetrics {
  int h = 0;            // text height of the dialog font
  int textW = 0;        // widest line of the message
  int lines = 1;        // lines of the message
  int checkTextW = 0;   // extent of the check-box text
  int edge = 2;         // system edge width and height
  int checkMarkW = 13;  // menu check-mark size
  int checkMarkH = 13;
  int iconW = 32;
  int iconH = 32;
  int bw = 75;  // button size before labels
  int bh = 23;
  int captionH = 0;  // caption and frame: 0 when sizes are of the client area
  int frameW = 0;
  int frameH = 0;
  std::array<int, 3> labelW{};  // text extents of the three labels
  int maxLineFeeds = 0;         // most line feeds in any label
};

struct MessageBoxLayout {
  int winW = 0;
  int winH = 0;
  QRect icon;
  QRect text;
  QRect check;
  std::array<QRect, 3> buttons;
  int bh = 0;
};

// The sizing rules of the box for a button set (0-5) with or without the check box.
MessageBoxLayout ComputeMessageBoxLayout(const MessageBoxMetrics& m, int set, bool showCheck);
// The result of button index 0-2 in set; -1 where the set has no such button.
int MessageBoxButtonResult(int set, int button);
// The result of Escape or the close box; 0 when the box ignores them (set 0).
int MessageBoxEscapeResult(int set);

class CMessageBoxDlg : public CDialog {
 public:
  explicit CMessageBoxDlg(QWidget* parent = nullptr);

  int m_nCheck = 0;
  int m_nDefButton = -1;
  uint8_t m_nEnableMask = 7;
  int m_bValid = 0;
  int m_bShowCheck = 1;
  std::string m_strCaption, m_strText, m_strCheckText;
  int m_nStyle = 0;
  int m_bCustomLabels = 0;
  std::string m_strLabel1, m_strLabel2, m_strLabel3;

  // Prepare a run: standard labels ...
  void Run(const std::string& caption, const std::string& text, const std::string& checkText, int check, int style);
  void RunFromIds(uint32_t captionId, uint32_t textId, uint32_t checkTextId, int check, int style);
  // ... custom labels: three give set 3, two set 4, one set 0; exclamation icon.
  void RunWithLabels(uint32_t captionId, uint32_t textId, uint32_t checkTextId, const std::string& label1,
                     const std::string* label2, const std::string* label3, int check);
  void RunThreeLabels(uint32_t captionId, uint32_t textId, uint32_t label1, uint32_t label2, uint32_t label3,
                      int defButton, uint8_t enableMask);
  void RunTwoLabels(uint32_t captionId, const std::string& text, uint32_t label1, uint32_t label2);

  // -1 at once when no run operation prepared the box.
  int DoModal() override;
  int ButtonSet() const;
  // Presses button index 0-2 as the user would (saves the check box first).
  void PressButton(int index);
  const MessageBoxLayout& Layout() const { return m_layout; }

 protected:
  bool OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}
  void hideEvent(QHideEvent* e) override;

 private:
  QPushButton* m_pButtons[3];
  QLabel* m_pIcon;
  QLabel* m_pText;
  QCheckBox* m_pCheck;
  MessageBoxLayout m_layout;
};

// The silenceable boxes. Each returns the button pressed, -1 when the box could not run.
// check points to the check-box state (in and out); null starts the box ticked.
int CheckedMessageBox(uint32_t captionId, uint32_t textId, uint32_t checkTextId, unsigned style, int* check);
int CheckedMessageBoxText(uint32_t captionId, const std::string& text, uint32_t checkTextId, unsigned style,
                          int* check);
int CheckedMessageBoxEx(uint32_t captionId, uint32_t textId, uint32_t checkTextId, const std::string& label1,
                        const std::string* label2, const std::string* label3, int* check);
int ThreeButtonMessageBox(uint32_t captionId, uint32_t textId, uint32_t label1, uint32_t label2, uint32_t label3,
                          int defButton, uint8_t enableMask);

}  // namespace vuvoze
