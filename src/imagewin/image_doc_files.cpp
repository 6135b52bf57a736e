// The image document's files: opening a TIFF or BMP file (a PDF through the converter), the
// save formats and their rules, the save dialog, and saving without losing pages.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "images/ghostscript_converter.h"
#include "images/image_file_pages.h"
#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/page_image.h"
#include "imagewin/image_doc.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"

namespace fs = std::filesystem;

namespace vuvoze {
namespace {

constexpr uint32_t kIdsPdfFailed = 63044;            // "PDF to Tiff conversion failed."
constexpr uint32_t kIdsCannotOpen = 63052;           // "Cannot open image. ... black & white or greyscale ..."
constexpr uint32_t kIdsCannotOpenFile = 65281;       // "Cannot open %1:\n%2"
constexpr uint32_t kIdsCompressedBitmap = 63057;     // "Cannot open image. ... compressed bitmap files."
constexpr uint32_t kIdsGreyAsG4 = 63058;             // "Cannot save grey image as a TIFF CCITT G4 file. ..."
constexpr uint32_t kIdsMultiPageBitmap = 63059;      // "Cannot save multi-page image as a bitmap file. ..."
constexpr uint32_t kIdsSaveFailed = 24680;           // "Warning: File save failed\n"
constexpr uint32_t kIdsPagesLeftOut = 65310;         // "%1 holds %2 pages; only the first 32 were opened..."
constexpr uint32_t kIdsOverwriteFewerPages = 65311;  // "%1 holds %2 pages, ... Save over it anyway?"

// The formats of the save dialog, in the order of its filters.
struct SaveFilter {
  const char* filter;
  int format;
  const char* extension;
};
constexpr std::array<SaveFilter, 4> kSaveFilters = {{
    {"Tiff Uncompressed (*.tif)", kSaveTiffNone, ".tif"},
    {"Tiff Packbits (*.tif)", kSaveTiffPackBits, ".tif"},
    {"Tiff CCITT G4 (*.tif)", kSaveTiffG4, ".tif"},
    {"Bitmap (*.bmp)", kSaveBmp, ".bmp"},
}};
// The filter offered when the document's format is none of them: PackBits.
constexpr int kDefaultFilter = 1;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The extension of a path's file name (after its last dot, when the dot is not the name's
// first character); empty when none.
std::string Extension(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// The path without the extension of its file name.
std::string WithoutExtension(const std::string& path) {
  const std::string ext = Extension(path);
  return ext.empty() ? path : path.substr(0, path.size() - ext.size() - 1);
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

// ---- opening ----

std::string CImageDoc::OpenProblem(const std::string& path) {
  // A PDF's pages come as a TIFF file of their own, checked as it opens.
  if (Lower(Extension(path)) == "pdf") return {};
  int format = 0;
  std::string reason = PageFileProblem(path, kMaxImagePages, false, &format);
  if (reason.empty()) return {};
  if (format == kFormatBmpCompressed) return LoadString(kIdsCompressedBitmap);
  reason[0] = char(std::toupper(static_cast<unsigned char>(reason[0])));
  return FormatString(kIdsCannotOpenFile, {path, reason + "."});
}

std::string CImageDoc::PdfPagesFile(const std::string& path) {
  const std::string tiff = ConvertPdfPages(path);
  if (tiff.empty()) MessageBoxId(kIdsCannotOpenFile, kMbOk | kMbIconWarning, 0, path, LoadString(kIdsPdfFailed));
  return tiff;
}

bool CImageDoc::OnOpenDocument(const std::string& path) {
  if (Lower(Extension(path)) == "pdf") {
    // The PDF itself is not opened: its pages come as a TIFF file of their own.
    const std::string tiff = PdfPagesFile(path);
    if (CWinApp* app = CWinApp::Current(); app && !tiff.empty()) app->OpenDocumentFile(tiff);
    return false;
  }
  if (!CDocumentBase::OnOpenDocument(path)) return false;
  int format = 0;
  ShellPtr shell = std::ifstream(path, std::ios::binary) ? LoadImageFile(path, &format) : nullptr;
  m_nSaveFormat = format;
  bool ok = shell != nullptr;
  if (ok) {
    const int count = std::min(GetListCount(shell.get()), kMaxImagePages);
    for (int i = 0; i < count && ok; ++i) {
      const EngineImage* item = GetListItem(shell.get(), i);
      ImagePtr page = CropImage(item, 0, 0, ImgGetWidth(item), ImgGetHeight(item));
      ok = page && AppendPage(page);
    }
  }
  if (!ok) {
    FreePages();
    // What is wrong with the file, when the reader can say it (a text file named .tif had
    // been refused with the message about colours).
    std::string problem = OpenProblem(path);
    if (problem.empty()) problem = LoadString(format == kFormatBmpCompressed ? kIdsCompressedBitmap : kIdsCannotOpen);
    Ui().MessageBox(problem, ProgramName(), kMbOk | kMbIconWarning);
    return false;
  }
  m_nCurPage = 0;
  m_strSourcePath = path;
  m_nFilePageCount = GetListCount(shell.get());
  if (!IsCurrentPageBilevel()) m_dwSelectionRop = kRopSrcCopy;
  if (m_nFilePageCount > kMaxImagePages)
    MessageBoxId(kIdsPagesLeftOut, kMbOk | kMbIconWarning, 0, fs::path(path).filename().string(),
                 std::to_string(m_nFilePageCount));
  return true;
}

void CImageDoc::DeleteContents() {
  FreePages();
  CDocumentBase::DeleteContents();
}

// ---- saving ----

bool CImageDoc::WouldLosePages(const std::string& path) const {
  // Only the pages the document never opened are lost: the pages the user deleted here are
  // meant to go.
  return m_nFilePageCount > kMaxImagePages && SameFile(path, m_strSourcePath);
}

bool CImageDoc::OnSaveDocument(const std::string& path) {
  if (WouldLosePages(path) && !m_bOverwriteConfirmed &&
      MessageBoxId(kIdsOverwriteFewerPages, kMbYesNo | kMbIconWarning | kMbDefButton2, 0,
                   fs::path(path).filename().string(), std::to_string(m_nFilePageCount)) != kIdYes)
    return false;
  std::vector<const EngineImage*> pages;
  for (int i = 0; i < m_nPageCount; ++i) pages.push_back(GetPage(i));
  if (pages.empty() || SaveImages(path, pages, m_nSaveFormat) != kImgOk) return false;
  if (SameFile(path, m_strSourcePath)) m_nFilePageCount = m_nPageCount;
  SetModifiedFlag(false);
  return true;
}

bool CImageDoc::CheckSaveFormat(bool chooseDefault, bool showMessage) {
  if (chooseDefault) m_nSaveFormat = m_nPageCount > 1 ? kSaveTiffG4 : kSaveTiffPackBits;
  uint32_t message = 0;
  switch (m_nSaveFormat) {
    case kSaveTiffG4:
      if (!AreAllPagesBilevel()) message = kIdsGreyAsG4;
      break;
    case kSaveTiffNone:
    case kSaveTiffPackBits:
      break;
    case kSaveBmp:
      if (m_nPageCount != 1) message = kIdsMultiPageBitmap;
      break;
    default:
      // A format read from a file that the document does not write (LZW, Group 3 ...).
      m_nSaveFormat = m_nPageCount > 1 && AreAllPagesBilevel() ? kSaveTiffG4 : kSaveTiffPackBits;
      return false;
  }
  if (message && showMessage) MessageBoxId(message, kMbOk);
  return message == 0;
}

bool CImageDoc::PromptSaveFileName(std::string& path, bool replace) {
  std::string proposed = fs::path(WithoutExtension(path.empty() ? GetPathName() : path)).filename().string();
  if (proposed.empty() && replace) proposed = WithoutExtension(GetTitle());
  IUserInterface::FileRequest request;
  request.title = "Save As";
  // The dialog opens beside the page's own file; a page without one (scanned, not saved yet)
  // in the folder pages were last saved to.
  const std::string own = path.empty() ? GetPathName() : path;
  request.folder = fs::path(own).parent_path().string();
  if (request.folder.empty() && m_env.saveFolder) request.folder = *m_env.saveFolder;
  request.fileName = proposed;
  for (size_t i = 0; i < kSaveFilters.size(); ++i) {
    if (i) request.filters += ";;";
    request.filters += kSaveFilters[i].filter;
  }
  request.filterIndex = kDefaultFilter;
  for (size_t i = 0; i < kSaveFilters.size(); ++i)
    if (kSaveFilters[i].format == m_nSaveFormat) request.filterIndex = int(i);
  request.defaultSuffix = "tif";
  const std::string chosen = Ui().AskSaveFileName(request);
  if (chosen.empty()) return false;
  const SaveFilter& filter = kSaveFilters[size_t(std::clamp(request.filterIndex, 0, int(kSaveFilters.size()) - 1))];
  if (m_env.saveFolder) *m_env.saveFolder = fs::path(chosen).parent_path().string();
  m_nSaveFormat = filter.format;
  path = WithoutExtension(chosen) + filter.extension;
  return true;
}

bool CImageDoc::DoSave(const std::string& path, bool replace) {
  if (!GetCurrentPage()) return false;
  std::string target = path;
  // The file holds pages the document does not: a new name is asked for rather than losing
  // them; choosing the same file again is asked about once more.
  if (WouldLosePages(target)) target.clear();
  bool valid = false;
  if (!target.empty()) {
    const bool written = std::any_of(kSaveFilters.begin(), kSaveFilters.end(),
                                     [this](const SaveFilter& f) { return f.format == m_nSaveFormat; });
    valid = CheckSaveFormat(false, true);
    // A file of a compression the document does not write (LZW, Deflate, Group 3 ...) is saved
    // where it is, its pages unchanged, in the format chosen for them (Group 4 or PackBits):
    // File > Save saves, rather than asking for a name.
    if (!valid && !written) valid = CheckSaveFormat(false, true);
  } else {
    CheckSaveFormat(true, false);
  }
  for (;;) {
    if (!target.empty() && valid) {
      if (WouldLosePages(target)) {
        if (MessageBoxId(kIdsOverwriteFewerPages, kMbYesNo | kMbIconWarning | kMbDefButton2, 0,
                         fs::path(target).filename().string(), std::to_string(m_nFilePageCount)) != kIdYes) {
          target.clear();
          continue;
        }
        m_bOverwriteConfirmed = true;
      }
      const bool saved = OnSaveDocument(target);
      m_bOverwriteConfirmed = false;
      if (!saved) {
        MessageBoxId(kIdsSaveFailed, kMbOk | kMbIconWarning);
        return false;
      }
      if (replace) {
        SetPathName(target);
        if (CWinApp* app = CWinApp::Current()) app->AddToRecentFileList(target);
        for (IDocumentObserver* o : Views())
          if (auto* view = dynamic_cast<CView*>(o); view && view->GetParentFrame())
            view->GetParentFrame()->setWindowTitle(QString::fromStdString(GetTitle()));
      }
      return true;
    }
    if (!PromptSaveFileName(target, replace)) return false;
    valid = CheckSaveFormat(false, true);
  }
}

}  // namespace vuvoze
