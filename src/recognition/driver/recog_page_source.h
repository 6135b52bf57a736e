#pragma once
// Batch recognition's view of a recognition page list: it hands out the list's items one by
// one as recognition jobs. A group gives its name; a page gives its black-and-white picture
// (grey pages are thresholded at the scanner's threshold), the recognition options of the
// settings block and the paper of the whole list. A page whose resolution looks wrong is
// offered to the user for correction first.

#include <cstdint>
#include <memory>
#include <vector>

#include "images/engine_image.h"
#include "recognition/driver/batch_recognition.h"

namespace vuvoze {

class CRecogPageList;
class CRecogPageItem;

// The paper code of a page whose longer side is `inches` long: 1 up to 11 inches, 2 up to
// 11.7, 3 up to 14, else 4.
uint16_t PaperSizeCode(double inches);

class CRecogPageSource final : public IRecognitionPageList {
 public:
  // settings: the score-document settings block (recog_options.h); greyThreshold: 0..255.
  CRecogPageSource(CRecogPageList& list, const uint8_t* settings, int greyThreshold);
  int GetRecognitionPage(RecognitionJob* job, int n) override;
  // The next item is a page whose resolution the user is to correct.
  bool NextItemAsks() override;
  void SetMeanHeadWidth(int32_t width) override { m_nMeanHeadWidth = width; }
  int PartLinking() const override;

  int32_t MeanHeadWidth() const { return m_nMeanHeadWidth; }
  // Each page, once its resolution is checked, is shown in the Image Information dialog.
  void SetShowPageInformation(bool show) { m_bShowInformation = show; }

 private:
  int FillPage(RecognitionJob* job, std::shared_ptr<const EngineImage> page);
  // The current page in the polarity of the library, its resolution checked; null when it has
  // no image.
  ImagePtr PreparePage(CRecogPageItem& item);

  CRecogPageList& m_list;
  const uint8_t* m_pSettings;
  int m_nGreyThreshold;
  bool m_bStarted = false;
  int32_t m_nMeanHeadWidth = 0;
  bool m_bShowInformation = false;
};

}  // namespace vuvoze
