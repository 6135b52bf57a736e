/*
 * Walks a list of image files and hands out a part group followed by one job per page, each with a
 * function that later reads the page and makes its one-bit picture. GetPageToDecode keeps the
 * place in the list (current file, last page, whether the file was tried) and moves it on by one
 * item a call; kPageListFirst starts it over. GetRecognitionPage takes the same step and then
 * decodes at once. The decode functions hold their own reader and values and never touch the list,
 * so the place can move on while earlier pages are still being decoded.
 */
#include "recognition/driver/file_page_list.h"

#include <cstring>
#include <utility>

#include "images/image_file_pages.h"
#include "images/image_ops.h"
#include "platform/gfx/dib.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recognition_dialogs.h"
#include "recognition/geometry/page_setup.h"

namespace vuvoze {

namespace {
constexpr size_t kPaletteBytes = 8;
// Paper of a job whose pages come from files: US letter, upright.
constexpr uint16_t kLetterPaperCode = 1;
constexpr uint16_t kUpright = 1;
constexpr double kLetterWidthInches = 8.5, kLetterHeightInches = 11.0;
}  // namespace

// A bilevel page is read in place. A grey one is copied, and a page of another type is copied and
// converted to grey, before thresholding, so the caller's page is never changed. A failure at any
// step gives an empty result.
std::vector<uint8_t> MakeRecognitionDib(const EngineImage& page) {
  const EngineImage* source = &page;
  ImagePtr converted;
  if (ImgGetPixelType(&page) != kPixBilevel) {
    ImagePtr grey = NewImage();
    if (ImgGetPixelType(&page) == kPixGrey8) {
      if (CopyImage(grey.get(), &page) != kImgOk) return {};
    } else {
      ImagePtr copy = NewImage();
      if (CopyImage(copy.get(), &page) != kImgOk) return {};
      grey = ConvertToGrey8(std::move(copy));
      if (!grey) return {};
    }
    converted = NewImage();
    if (ThresholdImage(converted.get(), grey.get(), AutoThreshold(grey.get())) != kImgOk) return {};
    // The header below takes its resolution from `source`, which from here on is the converted
    // picture, so the page's own must be carried over.
    ImgCopyResolution(converted.get(), &page);
    source = converted.get();
  }
  const int w = ImgGetWidth(source), h = ImgGetHeight(source);
  if (w < 1 || h < 1) return {};
  // A width of 32 needs 4 bytes a row, a width of 33 needs 8.
  const int stride = ((w + 31) / 32) * 4;  // rows padded to 32 bits
  BitmapInfoHeader bih;
  bih.biWidth = w;
  bih.biHeight = h;
  bih.biBitCount = 1;
  bih.biSizeImage = uint32_t(stride) * uint32_t(h);
  bih.biXPelsPerMeter = ImgGetXPelsPerMeter(source);
  bih.biYPelsPerMeter = ImgGetYPelsPerMeter(source);
  bih.biClrUsed = 2;
  std::vector<uint8_t> dib(kBitmapInfoHeaderSize + kPaletteBytes + size_t(stride) * size_t(h), 0xFF);
  WriteBitmapInfoHeader(dib.data(), bih);
  WriteRgbQuad(dib.data() + kBitmapInfoHeaderSize, RgbQuad{0, 0, 0, 0});
  WriteRgbQuad(dib.data() + kBitmapInfoHeaderSize + 4, RgbQuad{255, 255, 255, 0});
  uint8_t* out = dib.data() + kBitmapInfoHeaderSize + kPaletteBytes;
  // The engine's rows may be padded differently, so only the bytes both row lengths have are
  // copied.
  const int bytes = std::min(stride, ImgGetStride(source));
  const uint8_t lastMask = LastByteMask(w);
  for (int y = 0; y < h; ++y) {
    // Rows bottom-up; the engine's set bit (black) becomes a 0 bit; bits past the width white.
    const uint8_t* src = ImgGetRow(source, y);
    uint8_t* dst = out + size_t(h - 1 - y) * size_t(stride);
    for (int i = 0; i < bytes; ++i) dst[i] = uint8_t(~src[i]);
    // For a width of 10 and a stride of 4, byte 1 is the last with pixels: its unused bits are set
    // here, and bytes 2 and 3 become 0xFF. Without this, inverted padding could show up as black
    // ink at the right edge.
    const int last = (w - 1) >> 3;
    dst[last] = uint8_t(dst[last] | ~lastMask);
    for (int i = last + 1; i < stride; ++i) dst[i] = 0xFF;
  }
  return dib;
}

void SetUnreadablePage(RecognitionJob* job, const std::string& reason) {
  // The lambda holds its own copy of the reason, so the caller's string may go before the job
  // runs.
  job->decode = [reason](RecognitionJob&, std::string* why) {
    if (why) *why = reason;
    return false;
  };
}

CFilePageList::CFilePageList(std::string partName, std::vector<std::string> files)
    : m_strPartName(std::move(partName)), m_Files(std::move(files)) {}

void CFilePageList::SetSettings(const uint8_t* block) {
  // Reads kVezDocSettingsBytes bytes, so the block must be at least that long.
  std::memcpy(m_Settings.data(), block, m_Settings.size());
  m_bSettings = true;
}

int CFilePageList::PartLinking() const {
  return m_bSettings ? m_Settings[kRecogPartLinking] : IRecognitionPageList::PartLinking();
}

// Names the file at m_nFile, so that index must be set and in range before the call.
void CFilePageList::Fail(const std::string& reason) { m_strFailure = m_Files[m_nFile] + ": " + reason; }

bool CFilePageList::OpenFile(size_t index, std::string* reason) {
  m_pFile.reset();
  m_nPage = -1;
  // Set before the file is opened, so that one that fails counts as tried and the next call goes
  // on to the file after it. m_nPage is -1 for the caller to step to page 0.
  m_nFile = index;
  m_bFileTried = true;
  if (index >= m_Files.size()) return false;
  int format = 0;
  m_pFile = CImageFilePages::Open(m_Files[index], &format, reason);
  if (!m_pFile || m_pFile->Count() < 1) {
    if (m_pFile) *reason = "it holds no page";
    Fail(*reason);
    m_pFile.reset();
    return false;
  }
  return true;
}

void CFilePageList::FillJob(RecognitionJob* job, int page) const {
  *job = RecognitionJob{};
  // A longer path is cut; the last byte is left as the reset above made it, to end the string.
  std::strncpy(job->imagePath, m_Files[m_nFile].c_str(), sizeof job->imagePath - 1);
  job->imageNumber = page;
  if (m_bSettings) ApplyRecogSettings(m_Settings.data(), job);
  // The paper fields come after the settings, so these values stand whatever the settings wrote.
  job->paperSize = kLetterPaperCode;
  job->paperOrientation = kUpright;
  job->paperWidth = kLetterWidthInches;
  job->paperHeight = kLetterHeightInches;
}

namespace {

// Decodes page `index` of a file into the job: the page as the file holds it (taken as
// scanned at dpi when that is not 0), and its recognition DIB.
bool DecodeFilePage(CImageFilePages& file, int index, int dpi, RecognitionJob& job, std::string* why) {
  ImagePtr read = file.ReadPage(index, false, false, why);
  if (!read) return false;
  // Has to come before the DIB is made, which copies the resolution into its header.
  if (dpi > 0) {
    ImgSetXDpi(read.get(), dpi);
    ImgSetYDpi(read.get(), dpi);
  }
  std::shared_ptr<const EngineImage> page = std::move(read);
  auto dib = std::make_shared<const std::vector<uint8_t>>(MakeRecognitionDib(*page));
  if (dib->empty()) {
    if (why) *why = "page " + std::to_string(index + 1) + " cannot be made black and white";
    return false;
  }
  job.dib = dib;
  job.source = std::move(page);
  // Points into the bytes that `job.dib` owns, so it is good only as long as they are held.
  job.pDibHeader = dib->data();
  return true;
}

}  // namespace

int CFilePageList::GetPageToDecode(RecognitionJob* job, int n) {
  // Cleared on each call, so the text belongs to the latest item alone.
  m_strFailure.clear();
  if (n == kPageListFirst) {
    m_bGroupGiven = false;
    m_pFile.reset();
    m_nFile = 0;
    m_nPage = -1;
    m_bFileTried = false;
  }
  if (!m_bGroupGiven) {
    m_bGroupGiven = true;
    *job = RecognitionJob{};
    std::strncpy(job->imagePath, m_strPartName.c_str(), sizeof job->imagePath - 1);
    if (m_bSettings) ApplyRecogSettings(m_Settings.data(), job);
    return kPageListGroup;
  }
  // True before the first file, after a failed one, and after a last page: in a file of 3 pages,
  // when m_nPage is 2.
  if (!m_pFile || m_nPage + 1 >= m_pFile->Count()) {
    // m_nFile is 0 both before the first file is tried and after it, and m_bFileTried tells the
    // two apart. Without it the first file would be skipped or a failing one tried forever.
    const size_t next = m_bFileTried ? m_nFile + 1 : 0;
    if (next >= m_Files.size()) {
      m_pFile.reset();
      return kPageListEnd;
    }
    std::string reason;
    if (!OpenFile(next, &reason)) {
      // A file that cannot be opened is handed out as its first page, which fails with the
      // reason: the run names it and goes on with the files after it.
      FillJob(job, 1);
      // Must follow FillJob, which resets the whole job and would drop the failing decode.
      SetUnreadablePage(job, reason);
      return kPageListPage;
    }
  }
  ++m_nPage;
  // The page decodes through a reader of its own, so that it may on any thread while the list
  // goes on to the next.
  std::shared_ptr<CImageFilePages> reader = m_pFile->NewReader();
  if (!reader) {
    Fail("page " + std::to_string(m_nPage + 1) + " cannot be held: not enough memory");
    // Unlike a file that cannot be opened, this ends the list, with the reason in Failure().
    return kPageListEnd;
  }
  FillJob(job, m_nPage + 1);
  const ImageFilePageHeader header = m_pFile->PageHeader(m_nPage);
  // Settled now and copied into the decode, so a later change of the setting does not reach jobs
  // already handed out.
  const int dpi =
      m_nImplausibleDpi > 0 && ResolutionLooksWrong(header.xPelsPerMeter, header.yPelsPerMeter) ? m_nImplausibleDpi : 0;
  job->decode = [reader, index = m_nPage, dpi](RecognitionJob& j, std::string* why) {
    return DecodeFilePage(*reader, index, dpi, j, why);
  };
  return kPageListPage;
}

// A page that fails to decode ends the list here, and so does a file that could not be opened,
// since it arrives as such a page. The job is handed back empty.
int CFilePageList::GetRecognitionPage(RecognitionJob* job, int n) {
  const int result = GetPageToDecode(job, n);
  if (result != kPageListPage) return result;
  std::string why;
  if (DecodeJobPage(*job, &why)) return result;
  *job = RecognitionJob{};
  Fail(why);
  return kPageListEnd;
}

void CFilePageList::PageNotDecoded(const RecognitionJob& job, const std::string& why) {
  // Takes the path from the job, not from m_nFile: the list may have moved on to another file by
  // the time a decode fails.
  m_strFailure = std::string(job.imagePath) + ": " + why;
}

}  // namespace vuvoze
