// Edit > Score Header: the heading texts of the score and of row 0's part, which of them the
// part's first page shows, and the fonts of title and composer.

#include <cstring>
#include <string>

#include "document/emf_doc.h"
#include "editor/page_heading.h"
#include "store/program_options.h"
#include "store/store.h"
#include "structure/score_dialogs.h"

namespace vuvoze {
namespace {

constexpr int kMaxTitle = 47, kMaxPartName = 127;
// What must stay free between the top margin and the heading.
constexpr int kHeadingClearance = 128;
// Application settings bit: show the hint on moving the header after each change.
constexpr uint32_t kAppHeaderHintBit = 0x4;
constexpr uint32_t kStrHeaderHint = 131;

std::string Field(const char* s, size_t max) { return std::string(s, strnlen(s, max)); }

void ReadStyle(const CTextStyleLib& styles, int i, std::array<uint8_t, kTextStyleFontBytes>* font, uint32_t* colour) {
  if (const TextStyle* s = styles.Get(i)) {
    *font = s->m_aFont;
    *colour = s->m_dwColor;
  }
}

void WriteStyle(CTextStyleLib& styles, int i, const std::array<uint8_t, kTextStyleFontBytes>& font, uint32_t colour) {
  const TextStyle* s = styles.Get(i);
  if (!s) return;
  TextStyle changed = *s;
  changed.m_aFont = font;
  changed.m_dwColor = colour;
  styles.Set(i, changed);
}

// Writes the heading into the score the context works on (live or a work copy).
void ApplyHeading(CScoreContext& score, const ScoreHeaderData& d, uint8_t flags) {
  score.SetPageHeadingFlags(kEditRow, flags);
  score.SetTitle(d.m_strTitle.substr(0, kMaxTitle).c_str());
  score.SetComposer(d.m_strComposer.substr(0, kMaxTitle).c_str());
  score.SetPartName(kEditRow, d.m_strPartName.substr(0, kMaxPartName).c_str());
  score.ClearScannedLayout(kEditRow);
}

}  // namespace

bool CEMFDoc::OnScoreHeader() {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return false;
  CScoreEditor& ed = *m_pEditor;
  const ScorePart* part = ed.GetPartBlock(kEditRow);
  if (!part) return false;

  ScoreHeaderData d;
  const uint8_t shown = part->m_aSettingBytes[0];
  d.m_bShowTitle = shown & kHeadingTitle;
  d.m_bShowComposer = shown & kHeadingComposer;
  d.m_bShowPartName = shown & kHeadingPartName;
  d.m_strTitle = Field(h->m_szTitle, kMaxTitle);
  d.m_strComposer = Field(h->m_szComposer, kMaxTitle);
  d.m_strPartName = Field(part->m_szName, kMaxPartName);
  ReadStyle(ed.m_TextStyles, kStyleTitle, &d.m_lfTitle, &d.m_crTitle);
  ReadStyle(ed.m_TextStyles, kStyleComposer, &d.m_lfComposer, &d.m_crComposer);
  if (!ScoreDialogs().RunScoreHeader(d)) return false;

  const uint8_t flags = uint8_t((d.m_bShowTitle ? kHeadingTitle : 0) | (d.m_bShowComposer ? kHeadingComposer : 0) |
                                (d.m_bShowPartName ? kHeadingPartName : 0));
  WriteStyle(ed.m_TextStyles, kStyleTitle, d.m_lfTitle, d.m_crTitle);
  WriteStyle(ed.m_TextStyles, kStyleComposer, d.m_lfComposer, d.m_crComposer);

  // The room the heading needs is judged by the texts the score holds now: when it fits above
  // the first staff the change is made in place, else the part is laid out again.
  HeadingShown heading;
  heading.title = h->m_szTitle[0] && (flags & kHeadingTitle);
  heading.composer = h->m_szComposer[0] && (flags & kHeadingComposer);
  heading.tempo = h->m_nTempo > 0;
  const int need = HeadingRoom(heading);
  bool fits = false;
  {
    CRowPosition keep(&ed, kEditRow, true);
    const PageFormat* f = ed.GetPageFormat(kEditRow);
    Rect staff;
    fits = f && need > 0 && GoToSystem(h, kEditRow, 0) && ed.GoToStaff(kEditRow, 0) &&
           ed.GetStaffRect(kEditRow, &staff) && need <= staff.top - f->m_nMarginTop - kHeadingClearance;
  }
  // Either way the change is a new score version: the score's undo snapshots hold its staves,
  // not its texts, so only a version brings title, composer and part name back on undo. In
  // place the pages stay as they are laid out.
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    ApplyHeading(work, d, flags);
    if (fits)
      EndStructureEditAsLaidOut(work, true);
    else
      EndStructureEdit(work, true, nullptr);
  }
  ProgramOptions().ShowSilenceableHint(kAppHeaderHintBit, kStrHeaderHint);
  return true;
}

}  // namespace vuvoze
