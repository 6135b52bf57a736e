#pragma once
// A score written from a short piece of music (tests/convert/piece.h), opened in a view with the
// tools of ToolEditing, and what it plays measure by measure.

#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "convert/piece.h"
#include "store/record_tags.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {

constexpr int kPieceTicksPerMeasure = 4 * 96;  // 4/4 at 96 ticks a quarter

class PieceEditing : public ToolEditing {
 public:
  // Writes the piece's score to m_path and opens it.
  void OpenPiece(const char* text, const char* name) {
    m_dir = MakeTempDir("piece");
    m_path = m_dir / name;
    Piece piece;
    std::string error;
    ASSERT_TRUE(ParsePiece(text, &piece, &error)) << error;
    {
      PieceScore score(piece);
      ASSERT_TRUE(score.ok()) << score.error();
      CScoreContext context(score.store(), score.header());
      std::string bytes;
      ASSERT_TRUE(EncodeVEZ(context, DrumTrackList(), bytes));
      std::ofstream(m_path, std::ios::binary) << bytes;
    }
    OpenScore();
  }
  // Saves the score where it came from and opens it again in a new program window.
  void SaveAndReopen() {
    ASSERT_TRUE(Doc().OnSaveDocument(m_path.string()));
    // One program at a time: the old window's harness restores the options it replaced.
    m_harness.reset();
    m_harness = std::make_unique<ViewHarness>();
    OpenScore();
  }
  using ToolEditing::Enter;
  bool Enter(int staff, int system) {
    ScoreHeader* h = H();
    return LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) &&
           GoToSystem(h, kEditRow, system) && GoToStaff(h, kEditRow, staff);
  }
  // The page rectangle of a staff.
  Rect StaffRect(int staff, int system = 0) {
    EXPECT_TRUE(Enter(staff, system));
    Rect r;
    EXPECT_TRUE(Ed().GetStaffRect(kEditRow, &r));
    return r;
  }
  // The page rectangle of the n-th chord column of a staff.
  Rect ColumnRect(int staff, int system, int n) {
    EXPECT_TRUE(Enter(staff, system));
    const int at = Nth(kTagChordColumn, n);
    EXPECT_GT(at, 0);
    return at > 0 ? PageRect(at) : Rect{};
  }
  // The middle of a staff's height at page x.
  Point OnStaff(int staff, int system, int x) {
    const Rect r = StaffRect(staff, system);
    return {x, (r.top + r.bottom) / 2};
  }
  // A track's notes by measure (from 1): each note as (onset in the measure, key), in time
  // order, 96 ticks a quarter.
  using Measures = std::map<int, std::vector<std::pair<int, int>>>;
  Measures NotesByMeasure(int track) {
    Measures out;
    for (const SmfNote& n : Played())
      if (n.track == track)
        out[int(n.onset / kPieceTicksPerMeasure) + 1].push_back({int(n.onset % kPieceTicksPerMeasure), n.key});
    return out;
  }
};

}  // namespace vuvoze::test
