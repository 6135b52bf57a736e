#pragma once
// A recognition page list over image files: one part group, then every page of every file in
// order. A file is opened (read and its pages counted) when its first page is due (one that
// cannot be is handed out as a single page that fails to decode, with the reason); each page
// is decoded on its own, through a reader of the file of its own, at once (GetRecognitionPage)
// or later on the thread that recognises it (GetPageToDecode). The list holds no page: each
// page's job holds its own page (and its recognition picture) while it is recognised, which a
// turn starts from. Pages that are not black and white are thresholded at their own automatic
// level.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "images/engine_image.h"
#include "images/image_file_pages.h"
#include "recognition/driver/batch_recognition.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

// The recognition DIB of a page: info header, two palette entries, rows bottom-up with a 0
// bit black, the page's resolution. Grey and colour pages are thresholded first. Empty when
// the page cannot be converted.
std::vector<uint8_t> MakeRecognitionDib(const EngineImage& page);

// Gives a page job that cannot have its page a decode that fails with `reason`: a page list
// hands such a page out, so that the run names it and goes on with the others.
void SetUnreadablePage(RecognitionJob* job, const std::string& reason);

class CFilePageList final : public IRecognitionPageList {
 public:
  CFilePageList(std::string partName, std::vector<std::string> files);
  int GetRecognitionPage(RecognitionJob* job, int n) override;
  int GetPageToDecode(RecognitionJob* job, int n) override;
  void PageNotDecoded(const RecognitionJob& job, const std::string& why) override;
  void SetMeanHeadWidth(int32_t width) override { m_nMeanHeadWidth = width; }
  // The recognition settings every page is recognised with and the part linking of the list,
  // from a score-document settings block (store/vez_doc_settings.h; copied), as the program's
  // page list takes them. Without it a page gets no option and new parts link to the top.
  void SetSettings(const uint8_t* block);
  int PartLinking() const override;
  // A page whose file gives a resolution that cannot be right (ResolutionLooksWrong) is taken
  // as scanned at dpi instead; 0 (the default) takes every page as its file says.
  void SetResolutionOfImplausiblePages(int dpi) { m_nImplausibleDpi = dpi; }

  int32_t MeanHeadWidth() const { return m_nMeanHeadWidth; }
  // Why the last item could not be had ("" when it could): the file that failed to load,
  // then ": " and the reason.
  const std::string& Failure() const { return m_strFailure; }

 private:
  // Opens file `index` as the current file; false with *reason when it cannot be read or
  // holds no page.
  bool OpenFile(size_t index, std::string* reason);
  // A page job of the current file: its path, page (from 1), settings and paper.
  void FillJob(RecognitionJob* job, int page) const;
  void Fail(const std::string& reason);

  std::string m_strPartName;
  std::vector<std::string> m_Files;
  bool m_bGroupGiven = false;
  size_t m_nFile = 0;         // the file open in m_pFile (or the last one tried)
  bool m_bFileTried = false;  // m_nFile has been tried since the list started
  int m_nPage = -1;    // the page handed out last
  std::unique_ptr<CImageFilePages> m_pFile;
  int32_t m_nMeanHeadWidth = 0;
  std::array<uint8_t, kVezDocSettingsBytes> m_Settings{};
  bool m_bSettings = false;
  std::string m_strFailure;
  int m_nImplausibleDpi = 0;
};

}  // namespace vuvoze
