#pragma once
// A readable dump of what recognition wrote into a page of the score: the stave templates,
// the page's placement margins, its systems with their own staff lists and their staff blocks
// with every barline record. Compared with reviewed dumps beside the tests.

#include <string>

namespace vuvoze {
struct ScoreHeader;
}

namespace vuvoze::test {

// The page `page` of score-part `part`, walked with row 3 (left at header depth).
std::string DumpScorePage(ScoreHeader* header, int part, int page);

}  // namespace vuvoze::test
