// Building a blank score and a new score-part from the New Document dialog's values.

#include "document/blank_score.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/page_heading.h"
#include "editor/score_drawer.h"
#include "scorecontext/template_merge.h"
#include "scorefile/vez_format.h"
#include "store/store.h"
#include "structure/instrument_file.h"
#include "structure/new_document.h"

namespace vuvoze {
namespace {

constexpr int kSoloSystemType = 0;
constexpr int kOrchestraSystemType = 13;
constexpr int16_t kQuarterNote = 4;  // the tempo's beat
constexpr int kAppend = 0x7FFF;      // insert after the last item
constexpr size_t kMaxPartNameChars = 127;

void CopyCut(char* field, size_t size, const std::string& text, size_t limit) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min({text.size(), limit, size - 1}));
}

// Places row 0's system and its staves from y down; returns the y below the last staff (its
// bottom and its spacing).
int PlaceRowSystem(CScoreContext& score, int y) {
  ScoreHeader* h = score.GetScore();
  const int staves = score.GetStaffCount(kEditRow);
  Rect system;
  score.PlaceSystem(&system, y, score.GetRowStaffList(kEditRow), score.GetPageFormat(kEditRow));
  const Rect16 r(system);
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  for (int j = 0; j < staves; ++j) {
    if (!score.GoToStaff(kEditRow, j)) break;
    Rect staff;
    y = score.PlaceStaff(&staff, y, j, kEditRow);
    score.SetStaffRect(kEditRow, &staff);
  }
  LeaveStaff(h, kEditRow);
  if (c && c->m_pSystem) c->m_pSystem->m_rcSystem = r;
  return y;
}

}  // namespace

int BuildBlankScore(CScoreContext& score, NewDocumentData& data) {
  ScoreHeader* h = score.GetScore();
  if (!h) return 0;
  const bool custom = data.m_nSystemType == kCustomSystemType;
  if (custom) data.m_nSystemType = data.m_layout.Count() == 1 ? kSoloSystemType : kOrchestraSystemType;
  if (!LoadInstrumentTemplateFile(&h->m_Instruments)) LoadDefaultInstruments(&h->m_Instruments);
  LoadDefaultStaveTemplates(&h->m_StaveTemplates, data.m_nSystemType, data.m_fmt.m_nSetup1);
  if (custom)
    for (int i = 0; i < h->m_StaveTemplates.Count(); ++i)
      h->m_StaveTemplates.m_aTemplate[i].m_nHeight = int16_t(data.m_nLineSpacing);
  // The score-wide format: the part and its pages take it as they are made.
  h->m_PageFormat = data.m_fmt;
  h->m_PageFormat.m_nDefined = 1;
  h->m_nTempo = int16_t(data.m_nTempo);
  h->m_nTempoNote = kQuarterNote;
  if (!score.InsertPart(0, "", "")) return 0;
  if (!InsertPage(score.m_pStore, h, 0)) return 0;
  return BuildPartFromDialog(score, data);
}

int BuildPartFromDialog(CScoreContext& score, const NewDocumentData& data) {
  ScoreHeader* h = score.GetScore();
  ScorePart* part = score.GetPartBlock(kEditRow);
  if (!h || !part) return 0;
  part->m_aSettingBytes[0] =
      uint8_t((data.m_bShowTitle ? kHeadingTitle : 0) | (data.m_bShowComposer ? kHeadingComposer : 0) |
              (data.m_bShowPartName ? kHeadingPartName : 0));
  CopyCut(h->m_szTitle, sizeof h->m_szTitle, data.m_strTitle, kMaxTitleChars);
  CopyCut(h->m_szComposer, sizeof h->m_szComposer, data.m_strComposer, kMaxTitleChars);
  CopyCut(part->m_szName, sizeof part->m_szName, data.m_strPartName, kMaxPartNameChars);
  score.SetPartStaffList(&data.m_layout, kEditRow);
  // The part's flag byte as every score file gives it, so that a new score behaves (and saves)
  // as it will once reopened.
  part->m_aSettingBytes[1] = kPartFlagValue;
  part->m_bKept1 = uint8_t(data.m_nSystemType);
  part->m_bKept2 = uint8_t(data.m_bAutoClefs ? 1 : 0);

  const PageFormat* format = score.GetPageFormat(kEditRow);
  // The first system starts below the heading the part shows.
  int y = FirstSystemTop(score, kEditRow, format ? format->m_nMarginTop : 0);
  const int staves = data.m_layout.Count();
  for (int s = 0; s < data.m_nSystems; ++s) {
    if (!score.InsertSystem(kAppend, nullptr)) return 0;
    for (int j = 0; j < staves; ++j)
      if (!score.InsertStaff(kAppend, nullptr)) return 0;
    LeaveStaff(h, kEditRow);
    // The staves are in place before their labels are measured; the labels' width then
    // moves the system's left edge, never its height.
    PlaceRowSystem(score, y);
    if (ScoreSystem* system = score.GetSystemBlock(kEditRow)) {
      system->m_OwnList.m_nLeftIndent = int16_t(MeasurePartNameWidth(score, kEditRow, nullptr));
    }
    y = PlaceRowSystem(score, y);
  }
  return 1;
}

bool ImportPartTemplates(CScoreContext& score, NewDocumentData& data) {
  // Slots for the largest instrument table and then some, all 0 before each merge.
  constexpr size_t kMapSlots = 272;
  auto instruments = std::make_unique<InstrumentTable>();
  auto lostInstruments = std::make_unique<InstrumentTable>();
  LoadDefaultInstruments(instruments.get());
  StaveTemplateTable templates{}, lostTemplates{};
  LoadDefaultStaveTemplates(&templates, data.m_nSystemType, data.m_fmt.m_nSetup1);
  if (data.m_nSystemType == kCustomSystemType) templates.m_aTemplate[0].m_nHeight = int16_t(data.m_nLineSpacing);
  StaffList& list = data.m_layout;
  auto mapped = [](const std::vector<int>& map, uint8_t from) {
    return uint8_t(from < map.size() && map[from] >= 0 ? map[from] : 0);
  };

  std::vector<int> map(kMapSlots, 0);
  MergeInstruments(score, *instruments, map.data(), lostInstruments.get());
  for (int i = 0; i < list.Count(); ++i)
    for (uint8_t& instrument : list.m_aEntry[i].m_aInstrument) instrument = mapped(map, instrument);

  std::fill(map.begin(), map.end(), 0);
  MergeStaveTemplates(score, templates, map.data(), &lostTemplates);
  for (int i = 0; i < list.Count(); ++i) list.m_aEntry[i].m_nTemplate = mapped(map, list.m_aEntry[i].m_nTemplate);
  return lostInstruments->Count() == 0 && lostTemplates.Count() == 0;
}

}  // namespace vuvoze
