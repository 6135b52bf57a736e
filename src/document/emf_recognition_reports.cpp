// What follows a recognition once the score is shown and its signatures are dealt with: the
// System Report with the next step it leads to.

#include <cstring>

#include "document/emf_doc.h"
#include "recognition/driver/recognition_dialogs.h"
#include "store/program_options.h"
#include "store/row_guards.h"
#include "store/store_limits.h"

namespace vuvoze {

namespace {
// Show bit of the program's first settings word.
constexpr uint32_t kShowSystemReport = 0x200000;
}  // namespace

// With the report's show bit cleared, nothing is counted and no dialog runs: the score is marked
// modified and the result is the same as for the open-score answer.
CEMFDoc::ReportStep CEMFDoc::OnSystemReport(int32_t overfullMeasures, int32_t shortMeasures) {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return ReportStep::kNone;
  IProgramOptions& options = ProgramOptions();
  const uint32_t show = options.GetShowBits();
  if (!(show & kShowSystemReport)) {
    SetModifiedFlag(true);
    return ReportStep::kShowScore;
  }
  SystemCounts counts;
  {
    // The guard on row 3 lasts only for the count and ends before the dialog runs.
    CRowPosition keep(m_pEditor.get(), kWalkRow, true);
    counts = CountScoreSystems(h);
  }
  counts.overfullMeasures = overfullMeasures;
  counts.shortMeasures = shortMeasures;
  bool dontShow = false;
  const int result = g_RecognitionDialogs.Get().RunSystemReport(counts, &dontShow);
  // Only this report's bit is cleared, whichever button closed the dialog; the next run then takes
  // the early return above.
  if (dontShow) options.SetShowBits(show & ~kShowSystemReport);
  switch (result) {
    case kReportOpenScore:
      SetModifiedFlag(true);
      return ReportStep::kShowScore;
    case kReportOpenImageEditor:
      SetModifiedFlag(true);
      return ReportStep::kOpenImages;
    case kReportCheckMeasures:
      SetModifiedFlag(true);
      return ReportStep::kCheckMeasures;
    case kReportOpenSuperSystem:
      SetModifiedFlag(true);
      m_bOpenSuperSystem = true;
      return ReportStep::kSuperSystem;
    // Any other answer leaves the modified flag as it was and leads to no next step.
    default:
      return ReportStep::kNone;
  }
}

std::vector<std::string> CEMFDoc::PageImageFilesInOrder() {
  std::vector<PageImageEntry> entries;
  CollectPageImages(entries);
  std::vector<std::string> files;
  std::string previous;
  for (const PageImageEntry& e : entries) {
    // Only neighbouring repeats are dropped: a, a, b, a gives a, b, a. An empty name does not
    // reset the comparison, so a, empty, a gives one a.
    if (e.file.empty() || e.file == previous) continue;
    previous = e.file;
    const std::string found = FindImageFile(e.file.c_str());
    // A file that is not found keeps its stored name, so it still holds its place in the order.
    files.push_back(found.empty() ? e.file : found);
  }
  return files;
}

}  // namespace vuvoze
