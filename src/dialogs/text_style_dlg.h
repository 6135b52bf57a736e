#pragma once
// The Text style dialog (208) with its two helpers, Style name (209) and Text Style Library
// (304): the user chooses the style of a text or lyric and manages the score's text styles:
// adds a style from a font dialog, changes a style's font and colour, deletes a style, saves
// a style into the style library file and loads styles from it. An example pane shows the
// text being edited (or the style's name) in the style chosen.
//
// The dialog works on a copy of the score's styles and changes the score's list only on OK:
// the styles that were there are written back in place, the new ones appended. A style that
// was there and was deleted stays in the list until the caller removes it with the score's
// texts (DeletedStyles), so every text of it takes the default style, as the dialog's message
// says. The styles are kept in working order (old ones first, new ones after), so once the
// caller has removed the deleted ones, the style chosen (Current) is its index in the score.

#include <QImage>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/text_layout.h"
#include "platform/gfx/font_faces.h"
#include "platform/gui/dialog.h"
#include "store/text_styles.h"
#include "structure/text_style_file.h"

class QWidget;

namespace vuvoze {

// Control ids of the Text style dialog.
constexpr int kTextStyleList = 1120;
constexpr int kAddStyle = 1024;
constexpr int kModifyStyle = 1025;
constexpr int kDeleteStyle = 1026;
constexpr int kSaveStyle = 2012;
constexpr int kLoadStyles = 2016;
constexpr int kStyleExample = 1076;
// Messages of the Text style dialog ("%1" the style's name).
constexpr uint32_t kStrCannotDeleteStandardStyle = 34000;
constexpr uint32_t kStrStyleTextsTakeDefault = 34001;
constexpr uint32_t kStrStyleExistsCaption = 63061;
constexpr uint32_t kStrStyleExistsInLibrary = 63062;
constexpr uint32_t kStrStyleAddedToLibrary = 63063;

// What the Text style dialog asks through dialogs of its own; the defaults run them, tests
// answer as scripted.
struct TextStyleQuestions {
  // A font dialog on a style's font and colour: true on OK, both changed.
  std::function<bool(QWidget* parent, LogFont* font, uint32_t* colour)> chooseFont;
  // The Style name dialog, starting with *name: true on OK with the name typed.
  std::function<bool(QWidget* parent, std::string* name)> askName;
  // The Text Style Library dialog on the file's list: true on OK with the styles chosen.
  std::function<bool(QWidget* parent, CTextStyleLib& file, CTextStyleLib* chosen)> chooseFromLibrary;
};
TextStyleQuestions DefaultTextStyleQuestions();

class CTextStyleDlg : public CDialog {
 public:
  // On the score's styles, with the text being edited as the example (empty: none), the
  // style chosen at first and, in lyric mode, only that style's font to change.
  CTextStyleDlg(CTextStyleLib& styles, const std::string& example, int current, bool lyricMode,
                QWidget* parent = nullptr);

  // The style chosen: an index into the working list (see above).
  int Current() const { return m_nCurrent; }
  // The score's styles the user deleted, in the order the caller removes them.
  std::vector<int> DeletedStyles() const;
  int WorkingCount() const { return int(m_work.size()); }
  const TextStyle* WorkingStyle(int i) const;
  const QImage& Example() const { return m_image; }

  void OnSelectionChanged();
  void OnModifyStyle();
  void OnAddStyle();
  void OnDeleteStyle();
  void OnSaveStyle();
  void OnLoadStyles();

  TextStyleQuestions m_ask = DefaultTextStyleQuestions();
  std::filesystem::path m_libraryFile = TextStyleFilePath();

 protected:
  void OnOK() override;

 private:
  void AddListItem(int working);
  void SelectItemOf(int working);
  // The working index of the selected item; -1 when none is.
  int SelectedStyle() const;
  void DrawExample();

  CTextStyleLib& m_styles;
  std::vector<TextStyle> m_work;
  std::vector<int> m_origin;   // the score's index of each working style; -1 for a new one
  std::vector<int> m_deleted;  // the score's indices of the deleted old styles
  std::string m_example;
  int m_nCurrent = 0;
  bool m_bLyricMode = false;
  QImage m_image;  // the example pane's picture
};

// Style name (209): the name of a new style.
class CStyleNameDlg : public CDialog {
 public:
  explicit CStyleNameDlg(const std::string& name, QWidget* parent = nullptr);
  std::string m_strName;

 protected:
  void OnOK() override;
};

// Text Style Library (304): styles of the library file to import, or to remove from it.
class CTextStylesLibDialog : public CDialog {
 public:
  // On the file's list (styles removed here leave it; Cancel puts them back at its end).
  explicit CTextStylesLibDialog(CTextStyleLib& file, QWidget* parent = nullptr);
  // On OK: the styles selected, in the file's order.
  CTextStyleLib m_chosen;

  void OnRemove();

 protected:
  void OnOK() override;
  void OnCancel() override;

 private:
  void FillList();
  // Calls f(i) for every style of the file whose item is selected, in the file's order; it
  // stops at the first style that has no item.
  template <class F>
  void ForEachSelected(F f) const;

  CTextStyleLib& m_file;
  CTextStyleLib m_removed;
};

// The Text style dialog as the score editor asks for it (installed at start-up).
class CQtTextStyleDialog final : public ITextStyleDialog {
 public:
  bool Run(CTextStyleLib& styles, const char* example, int* style, std::vector<int>* deleted) override;
};

}  // namespace vuvoze
