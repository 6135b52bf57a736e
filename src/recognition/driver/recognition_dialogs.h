#pragma once
// The questions the recognition of a score asks the user: which pages (and in which parts),
// the recognition options, and a correction of a page resolution that looks wrong. The
// program's dialogs answer them; until those are installed every question is cancelled.

#include <cstdint>
#include <string>

#include "platform/core/service_slot.h"

namespace vuvoze {

class CPageImage;
class CRecogPageList;
struct ScoreHeader;

// The numbers of the System Report: systems and pages of the score, and the largest and the
// smallest number of staves in one system, with how many systems have it and the page
// (counted from 1 over the whole score) of the first of them.
struct SystemCounts {
  int32_t systems = 0, pages = 0;
  int32_t largestStaves = 0, largestCount = 0, largestPage = 0;
  int32_t smallestStaves = 0, smallestCount = 0, smallestPage = 0;
  // Measures whose voices hold more, or fewer, beats than their time signature (what Error
  // Check stops at); counted by the caller, 0 when not counted.
  int32_t overfullMeasures = 0, shortMeasures = 0;
  // One more system of `staves` staves on running page `page`.
  void AddSystem(int staves, int page);
};
// The counts of every system of the score, in one walk over every page of every part
// (walking row 3, left at the header).
SystemCounts CountScoreSystems(ScoreHeader* h);

// Bits of the Unify after recognition answer.
constexpr int16_t kUnifyAnswerYes = 0x01;
constexpr int16_t kUnifyAskAgain = 0x02;

// Results of the System Report.
constexpr int kReportOpenScore = 1;
constexpr int kReportCancelled = 2;
constexpr int kReportOpenImageEditor = 3;
constexpr int kReportOpenSuperSystem = 4;
constexpr int kReportCheckMeasures = 5;  // Error Check, from the first measure that does not match

class IRecognitionDialogs {
 public:
  virtual ~IRecognitionDialogs() = default;
  // The Begin Recognition dialog over an empty list; true for OK with the list filled (every
  // group directly followed by its pages). Inert: false.
  virtual bool RunBeginRecognition(CRecogPageList& list);
  // The Recognition Options dialog alone; true for Begin Recognition. Inert: false.
  virtual bool RunRecognitionOptions();
  // The Image Resolution Correction dialog for page `page` of `file`; true for OK with the
  // corrected resolutions (dots per inch). Inert: false (the values are kept).
  virtual bool CorrectResolution(const std::string& file, int page, uint32_t* xDpi, uint32_t* yDpi);
  // The Image Information dialog on page `page` of `file` as it goes to recognition (asked
  // for page by page while the user's view settings say so). Inert: nothing shown.
  virtual void ShowPageInformation(const CPageImage& image, const std::string& file, int page);
  // Whether the key and time signatures of a recognised score are made the same over its
  // systems: *answer in, bit 0 Yes preset; out after OK, bit 0 Yes and bit 1 ask again. True
  // for OK. Inert: false (the answer is kept).
  virtual bool RunUnifyAfterRecognition(int16_t* answer);
  // The System Report of the counts; its result (kReportOpenScore, kReportCancelled,
  // kReportOpenImageEditor, kReportOpenSuperSystem). *dontShow is set from "Do not show
  // System Reports anymore" only by Open VEZ file. Inert: kReportCancelled.
  virtual int RunSystemReport(const SystemCounts& counts, bool* dontShow);
};

extern ServiceSlot<IRecognitionDialogs> g_RecognitionDialogs;

// Whether a page of this resolution (pels per metre) looks wrong: in whole dots per inch,
// below 100 or above 1200 in either direction.
bool ResolutionLooksWrong(int32_t xPelsPerMeter, int32_t yPelsPerMeter);
// A page of page `page` of `file` whose resolution looks wrong offered for correction (the
// Image Resolution Correction dialog): true with the resolution the user gave in *xDpi and
// *yDpi; false when it looks right (nothing asked) or the user cancelled.
bool OfferResolutionCorrection(const std::string& file, int page, int32_t xPelsPerMeter, int32_t yPelsPerMeter,
                               uint32_t* xDpi, uint32_t* yDpi);

}  // namespace vuvoze
