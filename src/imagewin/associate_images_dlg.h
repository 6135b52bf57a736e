#pragma once
// The Associate Image Files dialog (207): the score's pages with the scanned images they name,
// image files loaded and split into their pages, and image pages paired with score pages one
// at a time. The dialog works on a list of association records only; the score document
// builds the list before the dialog runs (CEMFDoc::CollectPageImages) and takes it back after
// OK (CEMFDoc::AssignPageImages).

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "document/emf_doc.h"
#include "platform/gui/dialog.h"

class QListWidget;
class QTreeWidget;

namespace vuvoze {

class CPageThumbnail;

// One score page's (or, in the image list, one image page's) association: the image file, the
// page in it (from 1), the file's page count (0: missing or unreadable), the score part and
// the page in the part (from 0).
using ImageAssoc = CEMFDoc::PageImageEntry;

constexpr int kAssocPreviewBox = 1040;
constexpr int kAssocLoadButton = 1024;
constexpr int kAssocAssociateButton = 1025;
constexpr int kAssocPreview = 1119;
constexpr int kAssocImageList = 1120;
constexpr int kAssocScoreList = 1121;

// The text of an image page: empty without pages, the bare file name for a one-page file,
// else "<file name>, p. <page>".
QString ImageAssocText(const ImageAssoc& a);

class CAssociateImagesDlg : public CDialog {
 public:
  // list: one record per score page, changed in place; parts: the score's number of parts;
  // previewSetting: the byte whose bit 0 keeps the Preview box (read at start, written on OK;
  // may be null).
  CAssociateImagesDlg(std::vector<ImageAssoc>& list, int parts, uint8_t* previewSetting = nullptr,
                      QWidget* parent = nullptr);

  // Adds the pages of each file to the image list (a PDF file first becomes a TIFF file;
  // files that cannot be converted or read add nothing); the first page added is selected.
  void LoadFiles(const std::vector<std::string>& paths);
  // Pairs the selected image page with the selected score page; the next score page is
  // selected. Nothing without both.
  void Associate();
  // What "&Load Image ->" asks the user for; tests give their own.
  std::function<std::vector<std::string>()> m_chooseFiles;

  QTreeWidget* ScoreList() const { return m_pScore; }
  QListWidget* ImageList() const { return m_pImages; }
  CPageThumbnail* Preview() const { return m_pPreview; }
  // Whether the preview shows a page now.
  bool PreviewShown() const { return m_bPreviewShown; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void RefreshPreview();
  void UpdateExtent();
  QString RowLabel(const ImageAssoc& a) const;

  std::vector<ImageAssoc>& m_list;
  int m_nParts;
  uint8_t* m_pPreviewSetting;
  std::vector<ImageAssoc> m_images;  // one per item of the image list
  QTreeWidget* m_pScore;
  QListWidget* m_pImages;
  CPageThumbnail* m_pPreview;
  bool m_bPreviewShown = false;
};

}  // namespace vuvoze
