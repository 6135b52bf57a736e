#pragma once
// Batch recognition's view of a recognition page list: it hands out the list's items one by
// one as recognition jobs. A group gives its name; a page gives its black-and-white picture
// (grey pages are thresholded at the scanner's threshold), the recognition options of the
// settings block and the paper of the whole list. A page whose resolution looks wrong is
// offered to the user for correction first.
//
// Handed out to be decoded later (GetPageToDecode), a page not yet loaded is not decoded on the
// calling thread: the question about its resolution is answered from its file's header, and
// the job decodes the page, with the corrected resolution, on the thread that recognises it.
// A page shown in Image Information is decoded at once: the dialog shows its picture.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "images/engine_image.h"
#include "recognition/driver/batch_recognition.h"
#include "recognition/driver/recog_page_list.h"

namespace vuvoze {

// The paper code of a page whose longer side is `inches` long: 1 up to 11 inches, 2 up to
// 11.7, 3 up to 14, else 4.
uint16_t PaperSizeCode(double inches);

class CRecogPageSource final : public IRecognitionPageList {
 public:
  // settings: the score-document settings block (recog_options.h); greyThreshold: 0..255.
  CRecogPageSource(CRecogPageList& list, const uint8_t* settings, int greyThreshold);
  int GetRecognitionPage(RecognitionJob* job, int n) override;
  int GetPageToDecode(RecognitionJob* job, int n) override;
  // The next item is a page whose resolution the user is to correct.
  bool NextItemAsks() override;
  void SetMeanHeadWidth(int32_t width) override { m_nMeanHeadWidth = width; }
  int PartLinking() const override;

  int32_t MeanHeadWidth() const { return m_nMeanHeadWidth; }
  // What the user answered for each page whose resolution looked wrong, in the order asked:
  // the page (its file and number in the file) and, when corrected, the resolution given.
  struct ResolutionAnswer {
    std::string file;
    int page = 0;
    bool corrected = false;
    uint32_t xDpi = 0, yDpi = 0;
  };
  const std::vector<ResolutionAnswer>& ResolutionAnswers() const { return m_answers; }
  // Each page, once its resolution is checked, is shown in the Image Information dialog.
  void SetShowPageInformation(bool show) { m_bShowInformation = show; }

 private:
  // The next item into the job: decoded at once, or, where it may wait, to be decoded later.
  int HandOut(RecognitionJob* job, int n, bool decodeNow);
  // What a page's job holds besides its picture: its file and page, options and paper.
  void FillJob(RecognitionJob* job, const CRecogPageItem& item) const;
  // The current page in the polarity of the library, its resolution checked; null when it has
  // no image.
  ImagePtr PreparePage(CRecogPageItem& item);
  // The page's job with a decode of its own, its resolution checked from its file's header.
  int HandOutUndecoded(RecognitionJob* job, CRecogPageItem& item);
  // The job of a page that cannot be had: its decode fails with the reason.
  int HandOutUnreadable(RecognitionJob* job, const CRecogPageItem& item) const;
  // OfferResolutionCorrection for the item's page, the answer kept when the user was asked.
  bool CorrectResolution(const CRecogPageItem& item, int32_t xPelsPerMeter, int32_t yPelsPerMeter, uint32_t* xDpi,
                         uint32_t* yDpi);

  CRecogPageList& m_list;
  const uint8_t* m_pSettings;
  int m_nGreyThreshold;
  bool m_bStarted = false;
  int32_t m_nMeanHeadWidth = 0;
  bool m_bShowInformation = false;
  CRecogPageFiles m_files;
  std::vector<ResolutionAnswer> m_answers;
};

}  // namespace vuvoze
