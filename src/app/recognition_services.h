#pragma once
// The recognition dialogs as the program shows them, over the program's settings: the
// options in the score-document block, the Add Files folder and filter, and the recent files.

#include "recognition/driver/recognition_dialogs.h"

namespace vuvoze {

class CQtRecognitionDialogs final : public IRecognitionDialogs {
 public:
  bool RunBeginRecognition(CRecogPageList& list) override;
  bool RunRecognitionOptions() override;
  bool CorrectResolution(const std::string& file, int page, uint32_t* xDpi, uint32_t* yDpi) override;
  bool RunUnifyAfterRecognition(int16_t* answer) override;
  int RunSystemReport(const SystemCounts& counts, bool* dontShow) override;
  void ShowPageInformation(const CPageImage& image, const std::string& file, int page) override;
};

}  // namespace vuvoze
