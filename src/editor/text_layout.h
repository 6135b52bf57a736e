#pragma once
// Text records laid out to their text, the score's text styles deleted and applied, and the
// Text style command; the lyrics of a staff laid out (their syllable formats kept consistent
// along the staff).
//
// Texts are measured in the font of their style at the page's scale (text_fonts.h): fonts
// are sized in pixels, so measuring needs no view. Every operation that walks the score uses
// cursor row 3 and puts it back.

#include <memory>
#include <vector>

#include "platform/core/service_slot.h"

namespace vuvoze {

class CStoreContext;
class CTextStyleLib;

// Layout flags of a "text" record (+18).
constexpr uint16_t kTextFitToFont = 0x0001;    // the record's top is the text's baseline: fit it
constexpr uint16_t kTextGrowUpwards = 0x0002;  // keep the bottom, move the top

// Sets the rectangle of the text record at `offset` of the row's staff from its text (its
// first verse and a blank) in its style's font: one unit wider and higher than the text.
// With the fit flag the record's top is first taken as the baseline, and a style whose name
// has a blank as its eighth character gets the character width that fits the text into the
// record's present width (stored in the style, so every text of the style changes). The
// flags are cleared. The offset; -1 for -1 or a record that is no text.
int MeasureTextObject(CStoreContext& context, int row, int offset);
// Measures every text record of the score.
void MeasureAllTexts(CStoreContext& context);
// Measures every text record of the score when one of them still waits to be fitted to its
// font: a text placed from outside (recognition places the titles and lines it reads so) holds
// only its base line until it is measured, and an empty rectangle draws nothing. True when
// one waited.
bool MeasureTextsAwaitingFit(CStoreContext& context);
// Removes style `index` (not a built-in one): texts and lyrics of that style take style 0,
// those of later styles move down by one. False (nothing changed) for a built-in style or an
// index beyond the library.
bool DeleteTextStyle(CStoreContext& context, int index);
// Gives style `index` to every selected text record (in a selected part, page, system or
// staff, or selected itself). With testOnly only tells whether there is one. True when a text
// is (or would be) changed.
bool ApplyTextStyle(CStoreContext& context, int index, bool testOnly);

// The Text style dialog, provided by the score-structure dialogs: built on the library with
// an example text and a style chosen at first; on OK the style chosen and the styles the user
// deleted. Until it is installed the dialog answers Cancel.
class ITextStyleDialog {
 public:
  virtual ~ITextStyleDialog() = default;
  virtual bool Run(CTextStyleLib& styles, const char* example, int* style, std::vector<int>* deleted) = 0;
};
extern ServiceSlot<ITextStyleDialog> g_TextStyleDialog;
// The Text style command for the selected texts: the dialog on the score's styles, then on
// OK the deleted styles removed, the chosen one applied to the selection and every text
// measured again. True when the score must be redrawn.
bool EditTextStyleOfSelection(CStoreContext& context);

// The syllable formats of the row's staff made consistent: the first column's verses
// left-aligned; a continuation (extender 15 or hyphen run 12) fills every column from the
// verse's last syllable to it with empty syllables of its format and drops that syllable's
// hyphen.
void LayoutLyrics(CStoreContext& context, int row);

}  // namespace vuvoze
