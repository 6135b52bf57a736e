/*
 * Holds an image document's pages in numbered slots and carries out the commands that turn, edit,
 * delete and save them. OnCmdMsg looks a command up in the table, whose entries pair a handler
 * with one that sets the state of its menu item or button. Handlers change the current page or a
 * setting and then have the views redraw through UpdateAllViews. Undo and redo hold one page image
 * each, without a page number, so ChangePage and OnDeletePage drop both. Pen and selection
 * settings come from the environment's settings bytes at construction and go back at destruction.
 */
#include "imagewin/image_doc.h"

#include <QComboBox>
#include <QString>

#include "images/image_ops.h"
#include "images/page_image.h"
#include "imagewin/image_info_dlg.h"
#include "imagewin/rotate_dlg.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gui/bars.h"
#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsPleaseWait = 63056;  // "Please Wait..."
constexpr uint32_t kIdsReady = 57345;       // "Ready"

// Reads four bytes, lowest first, whatever the machine's byte order or the alignment: 01 02 00 00
// gives 0x0201, or 513. WriteDword is its inverse.
uint32_t ReadDword(const uint8_t* b, int at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void WriteDword(uint8_t* b, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

void SetStatusMessage(uint32_t id) {
  // Without an application, main window or status bar there is nowhere to write, and the message
  // is dropped.
  CWinApp* app = CWinApp::Current();
  CStatusBar* bar = app && app->m_pMainWnd ? app->m_pMainWnd->FrameStatusBar() : nullptr;
  if (bar) bar->SetPaneText(0, QString::fromStdString(LoadString(id)));
}

// Brackets a long edit with the busy display.
struct Busy {
  Busy() { CImageDoc::BeginBusy(); }
  // Being a destructor, this ends the busy display on every way out of the scope, early returns
  // included.
  ~Busy() { CImageDoc::EndBusy(); }
};

}  // namespace

// An entry holds the first and last id it covers, then the command and update handlers. Handlers
// shared by several ids, such as OnRotate and OnPenColor, tell them apart by the id passed in. The
// pen width box has no command handler: its value is picked up in its update handler.
struct ImageDocCommands {
  static constexpr CommandEntry<CImageDoc> kTable[] = {
      {ID_IMAGE_DELETE_PAGE, ID_IMAGE_DELETE_PAGE, &CImageDoc::OnDeletePage, &CImageDoc::OnUpdateDeletePage},
      {ID_VIEW_NEXT_PAGE, ID_VIEW_NEXT_PAGE, &CImageDoc::OnNextPage, &CImageDoc::OnUpdateNextPage},
      {ID_VIEW_PREV_PAGE, ID_VIEW_PREV_PAGE, &CImageDoc::OnPrevPage, &CImageDoc::OnUpdatePrevPage},
      {ID_EDIT_UNDO, ID_EDIT_UNDO, &CImageDoc::OnUndo, &CImageDoc::OnUpdateUndo},
      {ID_EDIT_REDO, ID_EDIT_REDO, &CImageDoc::OnRedo, &CImageDoc::OnUpdateRedo},
      {ID_IMAGE_INVERT, ID_IMAGE_INVERT, &CImageDoc::OnInvert, &CImageDoc::OnUpdateNoFloating},
      {ID_IMAGE_ROTATE_ANY, ID_IMAGE_ROTATE_RIGHT, &CImageDoc::OnRotate, &CImageDoc::OnUpdateNoFloating},
      {ID_IMAGE_TOOL_FIRST, ID_IMAGE_TOOL_LAST, &CImageDoc::OnTool, &CImageDoc::OnUpdateTool},
      {ID_PEN_BLACK, ID_PEN_BLACK, &CImageDoc::OnPenColor, &CImageDoc::OnUpdatePenColor},
      {ID_PEN_WHITE, ID_PEN_WHITE, &CImageDoc::OnPenColor, &CImageDoc::OnUpdatePenColor},
      {ID_PEN_SWITCH_BUTTON, ID_PEN_SWITCH_BUTTON, &CImageDoc::OnPenColor, &CImageDoc::OnUpdatePenColor},
      {ID_SELECTION_TRANSPARENT, ID_SELECTION_TRANSPARENT, &CImageDoc::OnSelectionMode,
       &CImageDoc::OnUpdateSelectionMode},
      {ID_SELECTION_OPAQUE, ID_SELECTION_OPAQUE, &CImageDoc::OnSelectionMode, &CImageDoc::OnUpdateSelectionMode},
      {ID_PEN_WIDTH_BOX, ID_PEN_WIDTH_BOX, nullptr, &CImageDoc::OnUpdatePenWidth},
      {ID_IMAGE_INFO, ID_IMAGE_INFO, &CImageDoc::OnImageInfo, nullptr},
      {ID_IMAGE_TO_BW, ID_IMAGE_TO_BW, &CImageDoc::OnConvertToBw, &CImageDoc::OnUpdateConvertToBw},
      {ID_IMAGE_FILE_SAVE, ID_IMAGE_FILE_SAVE_AS, &CImageDoc::OnFileSave, &CImageDoc::OnUpdateFileSave},
  };
};

CImageDoc::CImageDoc(CImageEnvironment& env) : m_env(env) {
  if (const uint8_t* s = m_env.docSettings) {
    SetPenWidth(s[kImageDocPenWidth]);
    m_dwSelectionRop = ReadDword(s, kImageDocSelectionRop);
    // Stored values are not taken on trust: a raster operation other than the two known ones
    // becomes a plain copy, and a colour other than white becomes black.
    if (m_dwSelectionRop != kRopSrcCopy && m_dwSelectionRop != kRopSrcAnd) m_dwSelectionRop = kRopSrcCopy;
    m_crPenColor = ReadDword(s, kImageDocPenColor) == kPenWhite ? kPenWhite : kPenBlack;
  }
}

CImageDoc::~CImageDoc() {
  // The settings bytes are written here, so they must outlive the document.
  if (uint8_t* s = m_env.docSettings) {
    s[kImageDocEditMode] = uint8_t(m_nEditMode);
    // The width has one byte, so a width of 300 is stored as 255 instead of wrapping round to 44.
    s[kImageDocPenWidth] = uint8_t(std::min(m_nPenWidth, 255));
    WriteDword(s, kImageDocSelectionRop, m_dwSelectionRop);
    WriteDword(s, kImageDocPenColor, m_crPenColor);
  }
  FreePages();
}

void CImageDoc::BeginBusy() {
  Ui().WaitCursor(true);
  SetStatusMessage(kIdsPleaseWait);
}

void CImageDoc::EndBusy() {
  // Puts "Ready" in the pane, not the text that stood there before BeginBusy.
  SetStatusMessage(kIdsReady);
  Ui().WaitCursor(false);
}

// ---- accessors ----

EngineImage* CImageDoc::GetCurrentPage() const { return GetPage(m_nCurPage); }

// Gives the slot itself, not the image, so that StepHistory can exchange the page held in it. Null
// when there are no pages, since the current index 0 is then not below the count.
ImagePtr* CImageDoc::GetCurrentPageSlot() {
  return m_nCurPage >= 0 && m_nCurPage < m_nPageCount ? &m_pages[size_t(m_nCurPage)] : nullptr;
}

EngineImage* CImageDoc::GetPage(int index) const {
  return index >= 0 && index < m_nPageCount ? m_pages[size_t(index)].get() : nullptr;
}

bool CImageDoc::IsCurrentPageBilevel() const {
  const EngineImage* page = GetCurrentPage();
  return page && GetImageBitCount(page) == 1;
}

// True for a document without pages.
bool CImageDoc::AreAllPagesBilevel() const {
  for (int i = 0; i < m_nPageCount; ++i)
    if (GetImageBitCount(GetPage(i)) != 1) return false;
  return true;
}

// ---- pages and tools ----

void CImageDoc::FreePages() {
  for (ImagePtr& p : m_pages) p.reset();
  m_nPageCount = 0;
  m_nCurPage = 0;
  m_pFloating.reset();
  ClearUndo();
}

void CImageDoc::ClearUndo() {
  m_pUndo.reset();
  m_pRedo.reset();
}

// Moves the index alone: views, undo copies and the selection mode stay as they are. ChangePage is
// the full switch.
bool CImageDoc::SetCurrentPage(int index) {
  if (index < 0 || index >= m_nPageCount) return false;
  m_nCurPage = index;
  return true;
}

// Refuses an index out of range, so OnNextPage and OnPrevPage can pass the neighbouring index
// unchecked.
void CImageDoc::ChangePage(int index) {
  if (index < 0 || index >= m_nPageCount) return;
  Busy busy;
  // A floating selection stays floating, so that it can be dropped on the other page.
  if (!m_pFloating) UpdateAllViews(nullptr, kHintImageClearSelection);
  // StepHistory puts its image into whichever page is current; copies kept over a page change
  // would overwrite the wrong page.
  ClearUndo();
  m_nCurPage = index;
  // The transparent mode is offered for bilevel pages only (OnUpdateSelectionMode), so other pages
  // go back to copying.
  if (!IsCurrentPageBilevel()) m_dwSelectionRop = kRopSrcCopy;
  UpdateAllViews(nullptr, kHintImageRefresh);
}

void CImageDoc::SetEditMode(int mode) {
  m_nEditMode = mode;
  UpdateAllViews(nullptr, kHintImageRefresh);
}

// Takes the image over only on success; when the document is full or the image is null, the
// caller's pointer is left untouched.
bool CImageDoc::AppendPage(ImagePtr& image) {
  if (!image || m_nPageCount >= kMaxImagePages) return false;
  m_pages[size_t(m_nPageCount++)] = std::move(image);
  return true;
}

// Stores a copy, and the caller keeps its image. An index equal to the page count appends: with 3
// pages, index 3 adds a fourth and index 4 is refused.
bool CImageDoc::SetPage(int index, const EngineImage* image) {
  if (!image || index < 0 || index > m_nPageCount || index >= kMaxImagePages) return false;
  // The copy is completed before the slot is touched, so a failed copy leaves the old page in
  // place.
  ImagePtr copy = NewImage();
  if (!copy || CopyImage(copy.get(), image) != kImgOk) return false;
  m_pages[size_t(index)] = std::move(copy);
  if (index == m_nPageCount) ++m_nPageCount;
  return true;
}

bool CImageDoc::SaveUndo() {
  // A new edit ends the old history, redo included. Clearing first also means that after a failed
  // copy there is nothing to undo, rather than an older state.
  ClearUndo();
  const EngineImage* page = GetCurrentPage();
  if (!page) return false;
  ImagePtr copy = NewImage();
  if (!copy || CopyImage(copy.get(), page) != kImgOk) return false;
  m_pUndo = std::move(copy);
  return true;
}

void CImageDoc::SetPenColor(uint32_t colorRef) {
  // Only two colours exist here: whatever is not white is kept as black.
  m_crPenColor = colorRef == kPenWhite ? kPenWhite : kPenBlack;
  if (m_env.showPenColor) m_env.showPenColor(m_crPenColor);
}

void CImageDoc::SetSelectionRop(uint32_t rop) {
  m_dwSelectionRop = rop;
  UpdateAllViews(nullptr, kHintImageRefresh);
}

// ---- commands ----

bool CImageDoc::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  return DispatchCommand<CImageDoc>(this, ImageDocCommands::kTable, id, ui);
}

void CImageDoc::OnDeletePage(uint32_t) {
  if (m_nPageCount <= 1) return;
  // Closes the gap by moving later pages down. With pages A B C D and B current, the slots become
  // A C D, the fourth is emptied, and index 1 now shows C.
  for (int i = m_nCurPage; i + 1 < m_nPageCount; ++i) m_pages[size_t(i)] = std::move(m_pages[size_t(i + 1)]);
  m_pages[size_t(--m_nPageCount)].reset();
  // Deleting the last page in order leads to the first page, not to the one before it.
  if (m_nCurPage >= m_nPageCount) m_nCurPage = 0;
  ClearUndo();
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintImageRefresh);
}

void CImageDoc::OnUpdateDeletePage(CCmdUI& ui) { ui.Enable(m_nPageCount > 1); }

void CImageDoc::OnNextPage(uint32_t) { ChangePage(m_nCurPage + 1); }
void CImageDoc::OnUpdateNextPage(CCmdUI& ui) { ui.Enable(m_nCurPage + 1 < m_nPageCount); }
void CImageDoc::OnPrevPage(uint32_t) { ChangePage(m_nCurPage - 1); }
void CImageDoc::OnUpdatePrevPage(CCmdUI& ui) { ui.Enable(m_nCurPage > 0); }

void CImageDoc::StepHistory(ImagePtr& from, ImagePtr& to) {
  ImagePtr* slot = GetCurrentPageSlot();
  if (!slot || !from) return;
  // The current page must be moved out before the other image takes its slot, or it would be lost.
  // Since `from` gives its image up, undo and redo are enabled in turn.
  to = std::move(*slot);
  *slot = std::move(from);
  UpdateAllViews(nullptr, kHintImageRefresh);
}

// Undo: the page goes to redo and the undo copy comes back; Redo the other way round.
void CImageDoc::OnUndo(uint32_t) { StepHistory(m_pUndo, m_pRedo); }

void CImageDoc::OnUpdateUndo(CCmdUI& ui) { ui.Enable(m_pUndo != nullptr); }

void CImageDoc::OnRedo(uint32_t) { StepHistory(m_pRedo, m_pUndo); }

void CImageDoc::OnUpdateRedo(CCmdUI& ui) { ui.Enable(m_pRedo != nullptr); }

void CImageDoc::OnInvert(uint32_t) {
  EngineImage* page = GetCurrentPage();
  if (!page) return;
  Busy busy;
  // The inversion works on the page in place, so the copy has to be taken before it.
  SaveUndo();
  if (InvertImage(GetCurrentPage()) == kImgOk) {
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, kHintImageRefresh);
  }
}

void CImageDoc::OnUpdateNoFloating(CCmdUI& ui) { ui.Enable(!m_pFloating && GetCurrentPage()); }

void CImageDoc::OnRotate(uint32_t id) {
  if (!GetCurrentPage()) return;
  // Rotation turns bilevel pages counterclockwise by a positive angle and grey pages by its
  // opposite (RotateCurrentPage evens that out), so Left and Right name their angle per kind.
  const int quarter = IsCurrentPageBilevel() ? 90 : -90;
  if (id == ID_IMAGE_ROTATE_LEFT) {
    RotateCurrentPage(quarter, true, true);
  } else if (id == ID_IMAGE_ROTATE_RIGHT) {
    RotateCurrentPage(-quarter, true, true);
  } else {
    CRotateDlg dlg(CWinApp::Current() ? CWinApp::Current()->m_pMainWnd : nullptr);
    if (dlg.DoModal() != IDC_OK) return;
    const int angle = int(dlg.m_dAngle);  // whole degrees, toward zero
    // Angles under one degree have become 0 by now (0.9 gives 0, -12.7 gives -12) and leave the
    // page alone, as does a mode other than clip or expand.
    if (angle == 0 || (dlg.m_nMode != CRotateDlg::kClip && dlg.m_nMode != CRotateDlg::kExpand)) return;
    RotateCurrentPage(angle, dlg.m_nMode == CRotateDlg::kExpand, true);
  }
}

// The edit mode is the tool's offset in its id range, so the order of the ids fixes the mode
// numbers: the id two past the first sets mode 2. OnUpdateTool reverses this to check the active
// tool.
void CImageDoc::OnTool(uint32_t id) { SetEditMode(int(id - ID_IMAGE_TOOL_FIRST)); }

void CImageDoc::OnUpdateTool(CCmdUI& ui) {
  ui.Enable(true);
  ui.SetCheck(int(ui.m_nID - ID_IMAGE_TOOL_FIRST) == m_nEditMode ? 1 : 0);
}

void CImageDoc::OnPenColor(uint32_t id) {
  if (id == ID_PEN_BLACK)
    SetPenColor(kPenBlack);
  else if (id == ID_PEN_WHITE)
    SetPenColor(kPenWhite);
  else
    SetPenColor(m_crPenColor ^ kPenWhite);
}

void CImageDoc::OnUpdatePenColor(CCmdUI& ui) {
  ui.Enable(true);
  // The switch button falls in the other branch with the black one, so it appears pressed while
  // the pen is black.
  if (ui.m_nID == ID_PEN_WHITE)
    ui.SetCheck(m_crPenColor == kPenWhite);
  else
    ui.SetCheck(m_crPenColor == kPenBlack);
}

void CImageDoc::OnSelectionMode(uint32_t id) {
  SetSelectionRop(id == ID_SELECTION_TRANSPARENT ? kRopSrcAnd : kRopSrcCopy);
}

void CImageDoc::OnUpdateSelectionMode(CCmdUI& ui) {
  ui.Enable(IsCurrentPageBilevel());
  ui.SetCheck(m_dwSelectionRop == (ui.m_nID == ID_SELECTION_TRANSPARENT ? kRopSrcAnd : kRopSrcCopy));
}

void CImageDoc::OnUpdatePenWidth(CCmdUI& ui) {
  ui.Enable(true);
  QComboBox* box = m_env.penWidthBox ? m_env.penWidthBox() : nullptr;
  if (!box) return;
  // A box without a selection is first set from the document's pen width, or to entry 0 when no
  // entry matches. From then on the box leads, and each update copies its value to the document.
  // The box's entries must stand in the order of kPenWidths.
  if (box->currentIndex() < 0) {
    int entry = 0;
    for (size_t i = 0; i < kPenWidths.size(); ++i)
      if (kPenWidths[i] == m_nPenWidth) entry = int(i);
    box->setCurrentIndex(entry);
  } else {
    SetPenWidth(box->currentData().toInt());
  }
}

void CImageDoc::OnImageInfo(uint32_t) {
  EngineImage* page = GetCurrentPage();
  CImageInfoDlg dlg(CWinApp::Current() ? CWinApp::Current()->m_pMainWnd : nullptr,
                    m_env.docSettings ? m_env.docSettings + kImageDocInfoUnit : nullptr);
  dlg.SetFileInfo(GetPathName(), uint32_t(m_nCurPage + 1));
  // The thumbnail shows pictures of one bit a pixel well: a grey page is shown thresholded,
  // with its own bit count.
  ImagePtr bw;
  // When the black and white copy cannot be made, bw is null and the page itself is shown. The
  // copy lives until this function returns, past DoModal, because the dialog is handed a bare
  // pointer to it.
  if (page && GetImageBitCount(page) != 1) {
    bw = NewImage();
    if (bw && ThresholdImage(bw.get(), page, AutoThreshold(page) & 0xFF) != kImgOk) bw.reset();
  }
  dlg.SetSourceImage(bw ? bw.get() : page);
  // Set after the source image, so that the dialog gives the page's own bit count and not the
  // copy's 1.
  dlg.m_nBitsPerPixel = GetImageBitCount(page);
  dlg.DoModal();
}

void CImageDoc::OnConvertToBw(uint32_t) { ConvertToBlackAndWhite(); }

void CImageDoc::OnUpdateConvertToBw(CCmdUI& ui) { ui.Enable(GetCurrentPage() && !IsCurrentPageBilevel()); }

// Save As differs from Save only in the empty path passed to DoSave.
void CImageDoc::OnFileSave(uint32_t id) { DoSave(id == ID_IMAGE_FILE_SAVE_AS ? std::string() : GetPathName(), true); }

void CImageDoc::OnUpdateFileSave(CCmdUI& ui) { ui.Enable(GetCurrentPage() != nullptr); }

}  // namespace vuvoze
