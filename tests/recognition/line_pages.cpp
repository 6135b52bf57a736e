/*
 * Turns a page image into a recognised score by way of files in temporary folders. A generated
 * page is saved as a TIFF, a printed variant is made from an image file and saved likewise, and
 * both then go through RecognizeImageFile, which runs the recognise tool and opens the score it
 * wrote for the caller's reader. Each step stops at its first failure and writes the reason
 * through the error pointer, which must not be null. StaffShifts stands apart and works on a score
 * already open.
 */
#include "line_pages.h"

#include <QTemporaryDir>
#include <sstream>

#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/rotate.h"
#include "notescore/note_score.h"
#include "notescore/page_staves.h"
#include "pagegen/print_recipe.h"
#include "recognize_tool.h"
#include "store/store_context.h"

namespace vuvoze::test {

bool RecognizeLinePage(const pagegen::NotePage& page, double degrees, uint16_t optionBits,
                       const std::function<void(ScoreHeader*)>& read, std::string* error, uint16_t optionBitsOff,
                       int fretboardStrings, bool cleanUp) {
  // The folder and the page in it are deleted when this goes out of scope, so it has to outlive
  // the recognition call in the return statement.
  QTemporaryDir dir;
  if (!dir.isValid()) {
    *error = "no temporary folder";
    return false;
  }
  const std::string tif = dir.filePath("page.tif").toStdString();
  int saved = 0;
  if (degrees != 0) {
    ImagePtr turned = NewImage();
    if (Rotate(turned.get(), page.page.image.get(), degrees, 1) != 0) {
      *error = "the page could not be turned";
      return false;
    }
    saved = SaveImageFile(tif, turned.get(), kFormatTiffG4);
  } else {
    saved = SaveImageFile(tif, page.page.image.get(), kFormatTiffG4);
  }
  if (saved != 0) {
    *error = "the page could not be saved";
    return false;
  }
  return RecognizeImageFile(
      tif, optionBits, [&](CStoreContext& context) { read(context.m_pHeader); }, error, optionBitsOff, fretboardStrings,
      cleanUp);
}

bool RecognizeImageFile(const std::string& tif, uint16_t optionBits, const std::function<void(CStoreContext&)>& read,
                        std::string* error, uint16_t optionBitsOff, int fretboardStrings, bool cleanUp) {
  QTemporaryDir dir;
  if (!dir.isValid()) {
    *error = "no temporary folder";
    return false;
  }
  recognize::Options options;
  options.output = dir.filePath("page.vez").toStdString();
  options.pages = {tif};
  options.optionBits = optionBits;
  options.optionBitsOff = optionBitsOff;
  // With 0 the tool's own default stays in force.
  if (fretboardStrings > 0) options.fretboardStrings = fretboardStrings;
  options.cleanUp = cleanUp;
  std::ostringstream err;
  if (recognize::Run(options, err) != 0) {
    *error = err.str();
    return false;
  }
  // The score file goes with the folder on return, so the reader has to take what it needs during
  // this call.
  return notescore::ReadOpenedScoreContext(options.output, read, error);
}

std::vector<std::pair<int, int>> StaffShifts(ScoreHeader* h, const pagegen::PageTruth& truth) {
  constexpr int kWalkRow = 3;
  std::vector<std::pair<int, int>> shifts(truth.staves.size(), {0, 0});
  notescore::ForEachPageStaff(h, kWalkRow, 0, 0, [&](int staff, const Rect16& origin) {
    // The sign is tested first, as a negative index cast to size_t would become huge.
    if (staff < 0 || size_t(staff) >= truth.staves.size()) return;
    const pagegen::StaffTruth& t = truth.staves[size_t(staff)];
    shifts[size_t(staff)] = {origin.left - t.left, origin.top - t.y[0]};
  });
  return shifts;
}

bool RecognizeImagePrint(const std::string& tif, const std::string& variant, uint16_t optionBits,
                         const std::function<void(CStoreContext&)>& read, std::string* error) {
  int format = 0;
  const ShellPtr shell = LoadImageFile(tif, &format);
  // The page is a bare pointer obtained from the shell, which is therefore kept until the variant
  // is made.
  const EngineImage* page = shell ? GetListItem(shell.get(), 0) : nullptr;
  if (!page) {
    *error = tif + " could not be read";
    return false;
  }
  const ImagePtr printed = pagegen::PrintVariant(*page, variant);
  QTemporaryDir dir;
  if (!printed || !dir.isValid()) {
    *error = "no print " + variant;
    return false;
  }
  const std::string file = dir.filePath("print.tif").toStdString();
  if (SaveImageFile(file, printed.get(), kFormatTiffG4) != 0) {
    *error = "the print could not be saved";
    return false;
  }
  return RecognizeImageFile(file, optionBits, read, error);
}

}  // namespace vuvoze::test
