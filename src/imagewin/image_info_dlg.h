#pragma once
// The Image Information dialog: a page's file, size and resolution in pixels, inches or
// millimetres, with a thumbnail of the page.

#include <QString>
#include <cstdint>
#include <string>

#include "images/engine_image.h"
#include "imagewin/page_thumbnail.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

class CPageImage;

// Units of the dialog (the radio buttons 1056, 1057, 1058).
enum ImageInfoUnit { kInfoPixels = 0, kInfoInches = 1, kInfoMillimetres = 2 };

class CImageInfoDlg : public CDialog {
 public:
  // unitSetting: the byte that keeps the unit chosen last (read at start, written on OK); may
  // be null.
  explicit CImageInfoDlg(QWidget* parent = nullptr, uint8_t* unitSetting = nullptr);

  // The page to describe: a page image or an engine image (each clears the other).
  void SetSourcePage(const CPageImage* page);
  void SetSourceImage(const EngineImage* image);
  // Folder, title and type from the full path, and the page number (from 1).
  void SetFileInfo(const std::string& path, uint32_t page);
  // As SetFileInfo for a page shown outside an image document: a path without a folder names
  // no file of its own, so folder and title both read "Current".
  void SetPageImageFileInfo(const std::string& path, uint32_t page);
  // Fills the values in a unit (pixels, inches, millimetres).
  void FillValues(int unit);
  int CurrentUnit() const;

  CPageThumbnail* m_thumb;
  QString m_strTitle;
  uint32_t m_nPage = 0;
  QString m_strType;
  QString m_strFolder;
  const CPageImage* m_pSourcePage = nullptr;
  const EngineImage* m_pSourceImage = nullptr;
  // Bits per pixel to show; 0 shows the header's.
  int m_nBitsPerPixel = 0;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  BitmapInfoHeader SourceHeader() const;
  uint8_t* m_pUnitSetting;
};

// Image Information about a page image (the scanned page beside a score): its file as
// SetPageImageFileInfo gives it, its thumbnail unfitted. 0 when the page holds no image (no
// dialog), else 1 once the dialog was closed.
int ShowPageImageInfo(const CPageImage& page, const std::string& path, uint32_t pageNumber, QWidget* parent,
                      uint8_t* unitSetting);

}  // namespace vuvoze
