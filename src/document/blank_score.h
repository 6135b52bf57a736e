#pragma once
// A new, empty score from the New Document dialog's values: its instruments and stave
// templates, page format, tempo, one score-part with its heading, names and staff list, and
// its systems and staves placed down the first page.

#include "scorecontext/score_context.h"
#include "structure/score_dialogs.h"

namespace vuvoze {

// Fills a freshly created score (row 0 at header depth, no score-part yet). The instruments
// come from the user's instrument file, else the built-in table. A custom system type
// becomes Solo / Part for one staff, else Orchestra, with every template as high as the
// line spacing (data.m_nSystemType is changed so). 1; 0 when the score-part or its page
// cannot be made.
int BuildBlankScore(CScoreContext& score, NewDocumentData& data);
// Gives row 0's new score-part, standing on its first (empty) page, the heading options,
// title, composer and part name, the staff list, and the data's systems with their staves,
// placed from the page's top margin down. 1; 0 when a system or staff cannot be made (what
// was built stays).
int BuildPartFromDialog(CScoreContext& score, const NewDocumentData& data);
// Brings the instruments and stave templates of the data's ensemble (the built-in ones) into
// the score and renumbers the data's staff list to the score's tables; an instrument or
// template that found no place becomes the score's first. True when every one found its place.
bool ImportPartTemplates(CScoreContext& score, NewDocumentData& data);

}  // namespace vuvoze
