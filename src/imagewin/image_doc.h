#pragma once
// The image document: up to 32 page images of one image file (TIFF or BMP), the model of the
// image editor window. It keeps the current page, a one-step undo and redo of that page, a
// floating selection (lifted from the page or pasted) that survives a change of page, and the
// pen and selection settings of the tools; it opens and saves single- and multi-page files in
// the formats of the image library.
//
// Pages are engine images in the library's polarity (a set bit is ink). The document reaches
// its views only through UpdateAllViews with the hints below.
//
// Index: limits, edit modes and hints; the document (accessors, page and tool operations,
// selection and clipboard, rotation and deskew, files, commands). Files: image_doc.cpp (pages,
// tools, commands), image_doc_edit.cpp (selection, clipboard, rotation, black and white),
// image_doc_files.cpp (open and save).

#include <QImage>
#include <array>
#include <cstdint>
#include <string>

#include "images/engine_image.h"
#include "imagewin/image_environment.h"
#include "platform/core/document.h"
#include "platform/gui/command.h"

namespace vuvoze {

constexpr int kMaxImagePages = 32;

// The image tools (edit modes); command id = mode + 96.
enum ImageEditMode { kEditNone = 0, kEditSelect = 1, kEditLine = 2, kEditBrush = 3, kEditDeskew = 4, kEditZoom = 5 };

// Hints to the views.
constexpr long kHintImageRefresh = 0;         // the page or the tools changed: draw again
constexpr long kHintImageClearSelection = 1;  // a page change: drop the view's selection

// Pen colours.
constexpr uint32_t kPenBlack = 0x000000;
constexpr uint32_t kPenWhite = 0xFFFFFF;

// Save formats of the document (the image library's codes).
constexpr int kSaveTiffNone = 1;
constexpr int kSaveTiffPackBits = 32773;
constexpr int kSaveTiffG4 = 4;
constexpr int kSaveBmp = 1024;

// Command ids of the image document.
constexpr uint32_t ID_IMAGE_DELETE_PAGE = 36;
constexpr uint32_t ID_VIEW_NEXT_PAGE = 32808;
constexpr uint32_t ID_VIEW_PREV_PAGE = 32807;
constexpr uint32_t ID_EDIT_UNDO = 57643;
constexpr uint32_t ID_EDIT_REDO = 57644;
constexpr uint32_t ID_IMAGE_INVERT = 32771;
constexpr uint32_t ID_IMAGE_ROTATE_ANY = 141;
constexpr uint32_t ID_IMAGE_ROTATE_LEFT = 142;
constexpr uint32_t ID_IMAGE_ROTATE_RIGHT = 143;
constexpr uint32_t ID_IMAGE_TOOL_FIRST = 96;  // 96 no tool ... 101 zoom
constexpr uint32_t ID_IMAGE_TOOL_LAST = 101;
constexpr uint32_t ID_PEN_BLACK = 32798;
constexpr uint32_t ID_PEN_WHITE = 32802;
constexpr uint32_t ID_PEN_SWITCH_BUTTON = 33173;
constexpr uint32_t ID_SELECTION_TRANSPARENT = 32797;
constexpr uint32_t ID_SELECTION_OPAQUE = 32801;
constexpr uint32_t ID_PEN_WIDTH_BOX = 19;
constexpr uint32_t ID_IMAGE_INFO = 32815;
constexpr uint32_t ID_IMAGE_TO_BW = 34107;
constexpr uint32_t ID_IMAGE_FILE_SAVE = 57603;
constexpr uint32_t ID_IMAGE_FILE_SAVE_AS = 57604;

// The pen widths of the tool bar's box, in the order of its entries.
constexpr std::array<int, 11> kPenWidths = {1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50};

class CImageDoc : public CDocumentBase, public CCmdTarget {
 public:
  explicit CImageDoc(CImageEnvironment& env);
  // Writes the tools' settings back to the ImageDocument block.
  ~CImageDoc() override;

  CImageEnvironment& Environment() const { return m_env; }
  uint32_t KindBit() const override { return m_env.kindBit; }

  // ---- accessors ----
  EngineImage* GetCurrentPage() const;
  // The current page's slot, so that a caller can replace the page; null without pages.
  ImagePtr* GetCurrentPageSlot();
  EngineImage* GetPage(int index) const;
  EngineImage* GetFloating() const { return m_pFloating.get(); }
  int GetEditMode() const { return m_nEditMode; }
  int GetPageCount() const { return m_nPageCount; }
  int GetCurrentPageIndex() const { return m_nCurPage; }
  int GetPenWidth() const { return m_nPenWidth; }
  uint32_t GetPenColor() const { return m_crPenColor; }
  uint32_t GetSelectionRop() const { return m_dwSelectionRop; }
  int GetSaveFormat() const { return m_nSaveFormat; }
  bool IsCurrentPageBilevel() const;
  bool AreAllPagesBilevel() const;
  bool HasUndo() const { return m_pUndo != nullptr; }
  // Pages the file held when it was opened (more than the document keeps when above 32).
  int GetFilePageCount() const { return m_nFilePageCount; }

  // ---- pages and tools ----
  // Makes page index current: true, or false outside the pages.
  bool SetCurrentPage(int index);
  // Changes page as Next and Previous Page do: under busy, views drop their selection unless
  // a floating selection waits, undo and redo go, a grey page makes the selection opaque.
  void ChangePage(int index);
  void SetEditMode(int mode);
  // Takes the image over as the last page while fewer than 32 are held (true); otherwise the
  // image stays the caller's.
  bool AppendPage(ImagePtr& image);
  // A deep copy of the image replaces page index, or is appended for index == count.
  bool SetPage(int index, const EngineImage* image);
  // Drops undo and redo, then keeps a copy of the current page as the undo copy.
  bool SaveUndo();
  void SetPenWidth(int width) { m_nPenWidth = width > 0 ? width : 1; }
  void SetPenColor(uint32_t colorRef);
  void SetSelectionRop(uint32_t rop);

  // ---- selection and clipboard (image_doc_edit.cpp); rectangles in image pixels, right and
  // bottom exclusive, put in order and clipped to the page before the library sees them ----
  bool DropFloating();
  // Lifts the rectangle of the current page into a new floating selection (saving undo).
  bool LiftSelection(int left, int top, int right, int bottom);
  // The floating selection, or else the rectangle of the current page, becomes the page.
  bool CropToRect(int left, int top, int right, int bottom, bool saveUndo);
  bool CopyToClipboard(int left, int top, int right, int bottom);
  // A picture from the clipboard becomes the floating selection, of the current page's kind.
  bool PasteFromClipboard();
  // The floating selection set directly (tests, and the view's dropping of it).
  void SetFloating(ImagePtr image) { m_pFloating = std::move(image); }
  ImagePtr TakeFloating() { return std::move(m_pFloating); }

  // ---- rotation, deskew and black and white (image_doc_edit.cpp) ----
  // Turns the current page counterclockwise by angle whole degrees, growing it to hold the
  // picture (expand) or keeping its size (clip).
  bool RotateCurrentPage(int angle, bool expand, bool saveUndo);
  // Straightens the page along a line drawn with the deskew tool (view pixels).
  void DeskewByLine(int x1, int y1, int x2, int y2);
  // Rebuilds the page in slot from a picture the view drew into, as a page of the slot's kind
  // (bilevel when bilevel), with the resolutions given.
  bool PageFromBitmap(const QImage& picture, ImagePtr* slot, int32_t xPelsPerMetre, int32_t yPelsPerMetre,
                      bool bilevel);
  // Every page drawn and rebuilt through PageFromBitmap (scanned pages opened in the editor).
  bool NormalizeAllPages();
  // The Thresholding dialog with its preview loop, then the page made black and white.
  void ConvertToBlackAndWhite();

  // ---- files (image_doc_files.cpp) ----
  bool OnOpenDocument(const std::string& path) override;
  // Why the file at path would not open in the image window, as the message the window shows
  // then; empty when every page it would hold can be read. It decodes those pages. A PDF
  // file (its pages are converted first) gives no problem here.
  static std::string OpenProblem(const std::string& path);
  // The pages of a PDF file converted into a TIFF file of their own, which opens in its place;
  // empty, after a message naming the PDF, when the conversion failed.
  static std::string PdfPagesFile(const std::string& path);
  bool OnSaveDocument(const std::string& path) override;
  void DeleteContents() override;
  // Validates m_nSaveFormat for the pages (chooseDefault first picks PackBits for one page and
  // Group 4 for more); showMessage reports why a format cannot hold the pages.
  bool CheckSaveFormat(bool chooseDefault, bool showMessage);
  // The save dialog with the image formats; true with the path chosen (its extension the
  // format's) and m_nSaveFormat set.
  bool PromptSaveFileName(std::string& path, bool replace);
  // Saves to path (empty: asks for one), checking the format; with replace the document takes
  // the path. A file holding more pages than were opened is never overwritten without asking.
  // The save dialog starts in the folder of the document's file (of path when given). A
  // file of a compression the document does not write is saved in place in the format
  // CheckSaveFormat chooses for its pages.
  bool DoSave(const std::string& path, bool replace);

  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;

  // The status bar's busy text and the wait cursor around a long edit.
  static void BeginBusy();
  static void EndBusy();

 private:
  friend struct ImageDocCommands;
  void FreePages();
  void ClearUndo();
  // True when saving to path would overwrite the file the pages came from while it holds pages
  // the document never opened (those after the 32nd).
  bool WouldLosePages(const std::string& path) const;
  // The page in from replaces the current page, which goes to to.
  void StepHistory(ImagePtr& from, ImagePtr& to);

  void OnDeletePage(uint32_t);
  void OnUpdateDeletePage(CCmdUI& ui);
  void OnNextPage(uint32_t);
  void OnUpdateNextPage(CCmdUI& ui);
  void OnPrevPage(uint32_t);
  void OnUpdatePrevPage(CCmdUI& ui);
  void OnUndo(uint32_t);
  void OnUpdateUndo(CCmdUI& ui);
  void OnRedo(uint32_t);
  void OnUpdateRedo(CCmdUI& ui);
  void OnInvert(uint32_t);
  void OnUpdateNoFloating(CCmdUI& ui);
  void OnRotate(uint32_t id);
  void OnTool(uint32_t id);
  void OnUpdateTool(CCmdUI& ui);
  void OnPenColor(uint32_t id);
  void OnUpdatePenColor(CCmdUI& ui);
  void OnSelectionMode(uint32_t id);
  void OnUpdateSelectionMode(CCmdUI& ui);
  void OnUpdatePenWidth(CCmdUI& ui);
  void OnImageInfo(uint32_t);
  void OnConvertToBw(uint32_t);
  void OnUpdateConvertToBw(CCmdUI& ui);
  void OnFileSave(uint32_t id);
  void OnUpdateFileSave(CCmdUI& ui);

  CImageEnvironment& m_env;
  std::array<ImagePtr, kMaxImagePages> m_pages;
  ImagePtr m_pFloating;
  ImagePtr m_pUndo;
  ImagePtr m_pRedo;
  int m_nPageCount = 0;
  int m_nCurPage = 0;
  int m_nEditMode = kEditSelect;
  int m_nPenWidth = 4;
  uint32_t m_crPenColor = kPenBlack;
  uint32_t m_dwSelectionRop = 0x00CC0020;
  int m_nSaveFormat = 0;
  // The file the pages were read from and how many pages it held.
  std::string m_strSourcePath;
  int m_nFilePageCount = 0;
  // Set while a save over such a file has been agreed to.
  bool m_bOverwriteConfirmed = false;
};

// The page drawn into a picture that can be painted on (32 bits a pixel), ink black.
QImage RenderPageToImage(const EngineImage* page);

}  // namespace vuvoze
