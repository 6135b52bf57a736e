#pragma once
// The Begin Recognition dialog: the user fills a list with the pages of image files, orders
// them, groups them into score-parts, can save them as one TIFF file, previews a page and sets
// the recognition options; OK hands the pages, grouped, to the score's page list.
//
// The rows of the list box hold the page and group items while the dialog is open; OK moves
// them into the caller's list, Cancel, Remove and Save As destroy them.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"

class QListWidget;

class QStackedWidget;

namespace vuvoze {

class CPageThumbnail;
class CRecogPageItem;
class CRecogPageList;

constexpr int IDC_PAGE_LIST = 1120;
constexpr int IDC_ADD_FILES = 1024;
constexpr int IDC_REMOVE_FILES = 1025;
constexpr int IDC_MOVE_UP = 1026;
constexpr int IDC_MOVE_DOWN = 1027;
constexpr int IDC_SAVE_AS = 1028;
constexpr int IDC_GROUP = 1029;
constexpr int IDC_SCAN = 1030;
constexpr int IDC_ABOUT = 1031;
constexpr int IDC_SCANNER_INTERFACE = 1045;
constexpr int IDC_PREVIEW = 1088;
constexpr int IDC_TABS = 1167;
constexpr int kPreviewTab = 0;
constexpr int kOptionsTab = 1;

// The selection-based buttons act on this many selected rows at most.
constexpr int kMaxSelectedRows = 128;

class CBeginRecognitionDlg : public CDialog {
 public:
  // list: filled on OK; block: the score-document settings block of the options.
  CBeginRecognitionDlg(CRecogPageList& list, uint8_t* block, QWidget* parent = nullptr);
  ~CBeginRecognitionDlg() override;

  // What the program keeps between runs, set before the dialog runs and read back after.
  bool m_bAskPartName = false;                             // OK over loose pages asks for the part's name first
  int m_nFileFilter = 0;                                   // the Add Files filter last chosen, from 0
  std::string m_strFolder;                                 // where Add Files starts
  // The page images open in the program: listed when the dialog opens, and Add Files starts
  // in the folder of the first of them.
  std::vector<std::string> m_offeredFiles;
  std::function<void(const std::string&)> m_onRecentFile;  // a file added or saved
  std::function<void()> m_onAbout;                         // the application's About box

  // Adds every page of each file that can be recognised; the files that cannot (empty, cut
  // short, damaged, not an image, a kind the program does not read) are named with their
  // reasons in one message. The files added.
  std::vector<std::string> AddImageFiles(const std::vector<std::string>& paths);
  // The page count of the file added (0 when nothing was added, after a message saying why).
  int AddImageFile(const std::string& path);
  // The commands of the buttons (and of files dropped on the dialog).
  void OnAddFiles();
  void OnRemoveFiles();
  void OnMoveUp();
  void OnMoveDown();
  bool OnSaveAs();
  void OnGroupToPart();
  void OnDropFiles(const std::vector<std::string>& paths);
  // Scan (hidden): scanning through the program's Scan dialog (the interface box checked) or
  // the scanner's own; the pages scanned and saved join the list.
  void OnScan();
  // About (hidden): the application's About box.
  void OnAbout();
  void OnTabChanged(int tab);
  // Shows a row's page in the preview, whatever the tab (a double click on the row).
  void ShowRowPage(int row);
  void UpdatePreview();
  void UpdateListButtons();

  int RowCount() const;
  QString RowText(int row) const;
  const CRecogPageItem* RowItem(int row) const;
  // Selects exactly these rows.
  void SelectRows(const std::vector<int>& rows);
  std::vector<int> SelectedRows() const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // Asks for the name of a score-part (the Part Name dialog); false when cancelled.
  virtual bool AskPartName(QString& name);
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // Kinds of rows: 1 a group, 2 a page.
  int ClassifyRows(const std::vector<int>& rows) const;
  std::vector<int> AllRows() const;
  void InsertRow(int at, const QString& text, std::unique_ptr<CRecogPageItem> item);
  // Inserts at the place of the text in the list's order.
  void InsertSorted(const QString& text, std::unique_ptr<CRecogPageItem> item);
  std::unique_ptr<CRecogPageItem> TakeRow(int row);
  void SwapRows(int a, int b);
  void DestroyRows();
  void StoreOptions();
  // Adds the pages of one file to the list; 0 (nothing added) with *problem naming the file
  // and why it cannot be recognised.
  int AddPagesOf(const std::string& path, std::string* problem);

  CRecogPageList& m_list;
  uint8_t* m_pBlock;
  QListWidget* m_pRows = nullptr;
  CPageThumbnail* m_pPreview = nullptr;
  // The Preview and Options tabs' pages, one shown at a time in the same place.
  QStackedWidget* m_pPages = nullptr;
  std::vector<std::unique_ptr<CRecogPageItem>> m_items;  // one per row, in row order
};

// The file a Save As of the page list writes for the path the user chose: a path ending in
// ".tif" or ".tiff" (any case) as chosen, any other with its extension replaced by ".tif".
std::string PageListSaveTarget(const std::string& chosen);
// Writes every page of the items (groups by their pages) into one TIFF file `target` in the
// format: into a new work file beside it, which replaces the target only once it holds every
// page. False (the target as it was, no work file left) when a page cannot be read or written.
bool SavePagesAsTiff(const std::vector<CRecogPageItem*>& pages, const std::string& target, int format);

}  // namespace vuvoze
