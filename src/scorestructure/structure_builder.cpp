/*
 * Builds a new score for each document of a structure description from staves and voices of open
 * scores. RunForEachDocument sets m_Current and hands the builder to the callback, and BuildScore
 * then fills the target it is given. Prepare first translates instruments, stave templates and
 * text styles into the target's tables, because copied staves arrive with source indices that are
 * rewritten through those maps. Each score part is then copied whole or merged from several
 * sources, after which start signatures, titles, brackets, barlines, MIDI and the undo history are
 * put in order. Source scores are walked with a CSavedRow held on the row that moves.
 */
#include "scorestructure/structure_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert/saved_row.h"
#include "convert/staff_order.h"
#include "convert/voice_settings.h"
#include "document/emf_doc.h"
#include "editor/barline_layout.h"
#include "editor/score_layout.h"
#include "scorecontext/staff_groups.h"
#include "scorecontext/template_merge.h"
#include "scoremidi/score_midi_api.h"
#include "store/arpeggios.h"
#include "store/barlines.h"
#include "store/copy_staves.h"
#include "store/header_versions.h"
#include "store/record_tags.h"
#include "store/row_guards.h"
#include "store/signatures.h"
#include "store/staff_scanners.h"
#include "store/store.h"
#include "store/text_pool.h"
#include "store/undo_history.h"

namespace vuvoze {
namespace {

constexpr int kTitleChars = 47;
constexpr int kPartNameChars = 127;
constexpr int kWholeScoreScope = 16;
constexpr int kTimeSigLookAll = 4095;  // TimeSigAt: the last time signature of the staff
constexpr int kPartFormatInForce = 1;
constexpr uint8_t kMergedPartFlags = 2;

// Goes through the header first, so the outcome does not depend on where the row stood before. The
// old position on that row is lost.
bool EnterPart(ScoreHeader* h, int row, int part) { return LeaveToHeader(h, row) && GoToPart(h, row, part); }

// Stops at the first step that fails and leaves the row at the level reached, so callers have to
// test the result before using the staff.
bool EnterFirstStaffOf(ScoreHeader* h, int row, int part) {
  return EnterPart(h, row, part) && GoToPage(h, row, 0) && GoToSystem(h, row, 0) && GoToStaff(h, row, 0);
}

// The strings of the text records of the row's staff that stand wholly above it (their
// bottom above its top line), with their offsets. On the first staff of a score's first
// system these are the title band: title, subtitle, composer.
std::vector<std::pair<int, std::string>> TextsAboveStaff(CStoreContext& context, ScoreHeader* h, int row) {
  std::vector<std::pair<int, std::string>> out;
  const StaffBlock* sb = GetStoreCursor(h, row)->m_pStaff;
  if (!sb) return out;
  const uint8_t* area = sb->RecordArea();
  // Records lie end to end, each giving its own length. A length of zero ends the walk, which
  // would otherwise stand still on that record.
  for (int at = 0; at <= sb->m_nLastRecord && area[at + kRecordLengthOffset]; at += area[at + kRecordLengthOffset]) {
    const auto* r = reinterpret_cast<const SymbolRecord*>(area + at);
    // The bounds are relative to the staff's top line, so a negative bottom means the whole text
    // lies above it.
    if (r->m_dwTag != kTagText || r->m_rcBounds.bottom >= 0) continue;
    const char* text = CTextCursor(&context, row, at).GetText();
    if (text && *text) out.push_back({at, text});
  }
  return out;
}

// Lets callers skip the rewriting pass when each source index landed on the same index in the
// target. An empty map counts as identity too.
bool IsIdentity(const std::vector<int>& map) {
  for (size_t i = 0; i < map.size(); ++i)
    if (map[i] != int(i)) return false;
  return true;
}

// Calls f(list) for the part's own list and the list of every system that has its own.
template <typename F>
void ForEachPartList(ScoreHeader* h, int row, int part, F f) {
  if (!EnterPart(h, row, part)) return;
  f(GetStoreCursor(h, row)->m_pPart->m_Staves.m_List);
  while (GoToPage(h, row, kStepNext))
    while (GoToSystem(h, row, kStepNext)) {
      // The system's list field is present either way; a nonzero m_nSystemsPerPage is what marks
      // it as the system's own.
      StaffList& own = GetStoreCursor(h, row)->m_pSystem->m_OwnList;
      if (own.m_nSystemsPerPage) f(own);
    }
  // The row ends at the header, not in the part. A caller that goes on working in the part has to
  // enter it again or use another row.
  LeaveToHeader(h, row);
}

}  // namespace

// ---- titles ---------------------------------------------------------------------------------

std::string UniqueScoreTitle(const std::string& name, const std::vector<std::string>& taken) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('\\');
  size_t b = std::string::npos;
  if (dot != std::string::npos) b = dot;
  if (slash != std::string::npos && (b == std::string::npos || slash > b)) b = slash;
  std::string base = b == std::string::npos ? name : name.substr(0, b);
  std::string ext = b == std::string::npos ? std::string() : name.substr(b);
  // Trailing digits are split off to be counted up: "Song12.vez" gives "Song" and "12", and the
  // first title tried is "Song13.vez".
  size_t digits = base.size();
  while (digits > 0 && base[digits - 1] >= '0' && base[digits - 1] <= '9') --digits;
  const std::string number = base.substr(digits);
  base.resize(digits);
  // An empty name becomes "VEZ1.VEZ", while a name made only of digits keeps an empty base: "12"
  // leads to "13.VEZ".
  if (base.empty() && number.empty()) base = "VEZ";
  if (ext.empty()) ext = ".VEZ";
  // A score named after another kind of file ("Song.midi") is saved as a score all the same:
  // under the other file's ending, Save would propose to replace a file of that kind.
  std::string lowerExt = ext;
  std::transform(lowerExt.begin(), lowerExt.end(), lowerExt.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  // An ending that is already right but for its case is kept as written; "Song.midi" becomes
  // "Song1.vez".
  if (ext[0] == '.' && lowerExt != ".vez") ext = ".vez";
  // Counting starts one above the number in the name, or at 1 without one, so the name itself is
  // not offered again even when it is free.
  long n = number.empty() ? 1 : std::atol(number.c_str()) + 1;
  for (;; ++n) {
    std::string text = std::to_string(n);
    // Zeros keep the width of the old number: "007" is followed by "008", and "99" simply grows to
    // "100".
    if (text.size() < number.size()) text.insert(0, number.size() - text.size(), '0');
    const std::string candidate = base + text + ext;
    if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) return candidate;
  }
}

// ---- the run ----------------------------------------------------------------------------------

bool CStructureBuilder::RunForEachDocument(const CScoreStructure& structure,
                                           const std::function<bool(INewScoreBuilder&)>& newScore) {
  for (const StructureDocument& document : structure.m_Documents) {
    // A copy, since MapInstruments writes instrument numbers into it and the structure handed in
    // is const.
    m_Current = document;
    // The answer is not looked at: after a score that could not be made, the run goes on with the
    // next document.
    newScore(*this);
  }
  return true;
}

// Null means that the source has no map yet, which MapTextStyles uses to handle each source once.
// The result leads into the stored maps and is void once they are cleared for the next score.
const std::vector<int>* CStructureBuilder::TextStyleMap(CScoreEditor* source) const {
  for (const auto& [editor, map] : m_TextStyleMaps)
    if (editor == source) return &map;
  return nullptr;
}

const std::vector<int>* CStructureBuilder::StaveTemplateMap(CScoreEditor* source) const {
  for (const auto& [editor, map] : m_StaveTemplateMaps)
    if (editor == source) return &map;
  return nullptr;
}

// ---- preparing the new score --------------------------------------------------------------------

int CStructureBuilder::TranslateInstrument(CScoreEditor* source, int part, int staff, int voice, int index) {
  ScoreHeader* hs = source->m_pHeader;
  CSavedRow keep(hs, kWalkRow);
  if (!EnterPart(hs, kWalkRow, part)) return 0;
  const PartStaves& staves = GetStoreCursor(hs, kWalkRow)->m_pPart->m_Staves;
  // A negative index asks for the instrument of the given voice in the part's staff list;
  // otherwise index is already a number in the source's table, and staff and voice are not used.
  if (index < 0) {
    if (staff < 0 || staff >= staves.m_List.Count() || voice < 0 || voice > 3) return 0;
    index = staves.m_List.m_aEntry[staff].m_aInstrument[voice];
  }
  if (index >= hs->m_Instruments.Count()) return 0;
  InstrumentTable& table = m_pTarget->GetEditorHeader()->m_Instruments;
  // AddFrom brings the entry into the target's table and gives its index there, which need not be
  // the source's.
  int result = table.AddFrom(hs->m_Instruments, index);
  if (result < 0) {
    // A full table: an entry of the same key (its last word) stands in; else the first.
    const InstrumentEntry& wanted = hs->m_Instruments.m_aEntry[index];
    result = 0;
    for (int i = 0; i < table.Count(); ++i)
      if (std::memcmp(table.m_aEntry[i].m_aReserved + 1, wanted.m_aReserved + 1, 2) == 0) {
        result = i;
        break;
      }
  }
  // One differing index is enough: if source instrument 5 ends up at 2, copied staves still say 5
  // and ApplyPartEntries has to rewrite them.
  if (result != index) m_bInstrumentsChanged = true;
  return result;
}

bool CStructureBuilder::MapInstruments() {
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  LoadDefaultInstruments(&h->m_Instruments);
  // Cleared before the loop because TranslateInstrument only ever sets it.
  m_bInstrumentsChanged = false;
  for (StructureScorePart& scorePart : m_Current.m_ScoreParts)
    for (StructurePart& part : scorePart.m_Parts) {
      int sp = -1, staff = -1;
      CScoreEditor* source = part.GetSourceEditor(&sp, &staff);
      // GetSourceEditor may have fallen back to a voice's score, so the part's own staff is tested
      // as well. Without one, m_nInstrument stays -1 and ApplyPartEntries leaves the staff's
      // record alone.
      if (source && part.m_nSourceStaff >= 0) {
        ScoreHeader* hs = source->m_pHeader;
        CSavedRow keep(hs, kWalkRow);
        int record = -1;
        if (EnterPart(hs, kWalkRow, sp) && staff >= 0 && staff < kMaxStaffListEntries)
          record = GetStoreCursor(hs, kWalkRow)->m_pPart->m_Staves.m_aStaff[staff].m_nInstrument;
        if (record >= 0) part.m_nInstrument = TranslateInstrument(source, sp, staff, -1, record);
      }
      for (StructureVoice& voice : part.m_Voices)
        if (CScoreEditor* editor = voice.GetSourceEditor())
          voice.m_nInstrument =
              TranslateInstrument(editor, voice.m_nSourcePart, voice.m_nSourceStaff, voice.m_nSourceVoice, -1);
    }
  return true;
}

bool CStructureBuilder::MapStaveTemplates() {
  m_StaveTemplateMaps.clear();
  StaveTemplateTable& table = m_pTarget->GetEditorHeader()->m_StaveTemplates;
  auto map = [&](CScoreEditor* source) {
    // Several parts usually share a source; adding its templates once gives them all the same map.
    if (!source || StaveTemplateMap(source)) return;
    const StaveTemplateTable& from = source->m_pHeader->m_StaveTemplates;
    std::vector<int> indices;
    for (int i = 0; i < from.Count(); ++i) {
      const StaveTemplate& t = from.m_aTemplate[i];
      int at = table.Add(t.m_nLines, t.m_nHeight, t.m_nThird);
      // When Add yields no index the nearest template by height and lines stands in, and index 0
      // when there is none. One index is pushed for each source template, so position i of the map
      // answers for source template i.
      if (at < 0) at = table.FindNearest(t.m_nHeight, t.m_nLines);
      indices.push_back(at < 0 ? 0 : at);
    }
    m_StaveTemplateMaps.emplace_back(source, std::move(indices));
  };
  for (const StructureScorePart& scorePart : m_Current.m_ScoreParts)
    for (const StructurePart& part : scorePart.m_Parts) {
      int sp = -1, staff = -1;
      map(part.GetSourceEditor(&sp, &staff));
      // Voices are asked too, since a voice can come from another score than its part.
      for (const StructureVoice& voice : part.m_Voices) map(voice.GetSourceEditor());
    }
  // Without any source template the table would still be empty, so the defaults are loaded.
  if (table.Count() == 0) LoadDefaultStaveTemplates(&table, 0, 0);
  return table.Count() > 0;
}

bool CStructureBuilder::MapTextStyles() {
  m_TextStyleMaps.clear();
  CTextStyleLib& styles = m_pTarget->m_pEditor->m_TextStyles;
  for (const StructureScorePart& scorePart : m_Current.m_ScoreParts)
    for (const StructurePart& part : scorePart.m_Parts) {
      int sp = -1, staff = -1;
      CScoreEditor* source = part.GetSourceEditor(&sp, &staff);
      if (!source || TextStyleMap(source)) continue;
      const CTextStyleLib& from = source->m_TextStyles;
      std::vector<int> indices;
      for (int i = 0; i < from.Count(); ++i) {
        const TextStyle& style = *from.Get(i);
        if (i == kStyleLyric) {
          // Lyrics keep one style: the source's takes the new score's place.
          styles.Set(kStyleLyric, style);
          // The lyric branch must push an index as well, or the later styles of this source would
          // slip by one place in the map.
          indices.push_back(kStyleLyric);
          continue;
        }
        // An equal style already in the new score is reused, so sources with the same styles do
        // not fill the library with doubles.
        const int equal = styles.FindEqual(style);
        indices.push_back(equal >= 0 ? equal : styles.Add(style));
      }
      m_TextStyleMaps.emplace_back(source, std::move(indices));
    }
  return true;
}

bool CStructureBuilder::Prepare() {
  // All three maps are made before any part is copied; a failure in one ends the build before the
  // score has any parts.
  if (!MapInstruments() || !MapStaveTemplates() || !MapTextStyles()) return false;
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  CScoreEditor* source = m_Current.GetSourceEditor();
  if (!source) {
    // With no source at all only the page format needs setting, as there is no title, tempo or
    // curve to take over.
    h->m_PageFormat.SetDefaults();
    return true;
  }
  const ScoreHeader* hs = source->m_pHeader;
  std::memcpy(h->m_szTitle, hs->m_szTitle, sizeof h->m_szTitle);
  std::memcpy(h->m_szComposer, hs->m_szComposer, sizeof h->m_szComposer);
  // The arrays are copied whole, so the terminator is written by hand in the last place used,
  // index 47.
  h->m_szTitle[kTitleChars] = h->m_szComposer[kTitleChars] = 0;
  h->m_nTempo = hs->m_nTempo;
  h->m_nTempoNote = hs->m_nTempoNote;
  // The graphical tempo controller's curve, as a block of the new score's own; a copy that
  // fails leaves the new score without one.
  FreeTempoBlock(h);
  // The size is taken over only together with a block: a copy that ends with a null handle gets
  // size 0.
  if (DuplicateGlobalBlock(&h->m_hTempoCurve, &h->m_pTempoCurve, hs->m_hTempoCurve, hs->m_pTempoCurve,
                           hs->m_nTempoCurveSize))
    h->m_nTempoCurveSize = h->m_hTempoCurve ? hs->m_nTempoCurveSize : int16_t(0);
  else
    FreeTempoBlock(h);
  h->m_PageFormat = hs->m_PageFormat;
  return true;
}

// ---- score parts ----------------------------------------------------------------------------

bool CStructureBuilder::CopyWholeScorePart(const StructureScorePart& entry) {
  int sourcePart = -1;
  CScoreEditor* source = entry.GetSourceEditor(&sourcePart);
  // Any false from this method sends BuildScore on to merge the same entry instead.
  if (!source) return false;
  ScoreHeader* hs = source->m_pHeader;
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  CSavedRow keepSource(hs, kEditRow);
  if (!EnterPart(hs, kEditRow, sourcePart)) return false;

  bool chosen[kMaxStaffListEntries] = {};
  // Indexed by source voice, whereas voiceMaps is indexed by new voice. A part entry with source
  // voices 2 and 0, in that order, gives the map {2, 0, -1, -1} and the remove flags {0, 1, 0, 1}.
  int removeVoices[kMaxStaffListEntries][4];
  std::vector<int> order;  // source staves in the order of the part entries
  int voiceMaps[kMaxStaffListEntries][4];
  struct Duplicate {
    int position, staff;
    int voiceMap[4];
    int remove[4];
  };
  std::vector<Duplicate> duplicates;
  // The starting state keeps no voice of any staff; the part entries below switch on the ones they
  // name.
  for (int s = 0; s < kMaxStaffListEntries; ++s)
    for (int v = 0; v < 4; ++v) voiceMaps[s][v] = -1, removeVoices[s][v] = 1;
  for (size_t k = 0; k < entry.m_Parts.size(); ++k) {
    const StructurePart& part = entry.m_Parts[k];
    const int f = part.m_nSourceStaff;
    if (f < 0 || f >= kMaxStaffListEntries) continue;
    int map[4] = {-1, -1, -1, -1}, remove[4] = {1, 1, 1, 1};
    for (size_t j = 0; j < part.m_Voices.size() && j < 4; ++j) {
      const int v = part.m_Voices[j].m_nSourceVoice;
      if (v < 0 || v > 3) continue;
      map[j] = v;
      remove[v] = 0;
    }
    // Only the first entry naming a staff takes part in the main copy. Entries for staves 3, 1, 3
    // give the order {3, 1} and one duplicate of staff 3 for position 2.
    if (!chosen[f]) {
      chosen[f] = true;
      order.push_back(f);
      std::copy(map, map + 4, voiceMaps[f]);
      std::copy(remove, remove + 4, removeVoices[f]);
    } else {
      Duplicate d{int(k), f, {}, {}};
      std::copy(map, map + 4, d.voiceMap);
      std::copy(remove, remove + 4, d.remove);
      duplicates.push_back(d);
    }
  }
  int outMap[kMaxStaffListEntries];
  // Finished below, once the further copies of a staff named twice are in.
  if (CopyStavesToNewPart(*m_pTarget->m_pEditor, hs, chosen, kMaxStaffListEntries, removeVoices, outMap, false,
                          false) != 1)
    return false;
  // The copy is appended, so the new part is the last one.
  const int newPart = GetPartCount(h) - 1;

  // The part entries' order, then each staff's kept voices numbered from 0 in entry order.
  int reorder[kMaxStaffListEntries];
  // outMap[k] tells which source staff now stands at place k. With outMap {1, 3, -1} and the
  // wanted order {3, 1}, reorder becomes {1, 0}: first the staff at place 1, then the one at 0.
  int n = 0;
  for (int f : order)
    for (int k = 0; k < kMaxStaffListEntries && outMap[k] >= 0; ++k)
      if (outMap[k] == f) reorder[n++] = k;
  // A short list needs the end mark; a list that fills the array has no room for it.
  if (n < kMaxStaffListEntries) reorder[n] = kOrderEnd;
  if (!ReorderPartStaves(h, kEditRow, newPart, reorder)) return false;
  // Built in the new staff order, where staff s is source staff order[s]. The voices therefore
  // have to be remapped after the staves are reordered, not before.
  int maps[kMaxStaffListEntries][4];
  for (int s = 0; s < kMaxStaffListEntries; ++s)
    for (int v = 0; v < 4; ++v) maps[s][v] = s < n ? voiceMaps[order[s]][v] : -1;
  if (!RemapPartVoices(h, kEditRow, newPart, maps)) return false;

  // A staff named by more than one part entry: a further copy for each with its own voices.
  for (const Duplicate& d : duplicates) {
    // The wanted flags are the reverse of the remove flags used for the main copy.
    int keep[4];
    for (int v = 0; v < 4; ++v) keep[v] = !d.remove[v];
    // Duplicates were collected in ascending position, so the places before each one are already
    // filled. Entries 3, 3, 1 start as staves 3, 1, and inserting at position 1 gives 3, 3, 1.
    InsertStaffFromScore(*m_pTarget->m_pEditor, kEditRow, newPart, d.position, hs, d.staff, keep, d.voiceMap);
  }
  FinishCopiedPart(*m_pTarget->m_pEditor, newPart);

  if (const std::vector<int>* styles = TextStyleMap(source); styles && !IsIdentity(*styles))
    RemapPartTextStyles(h, kEditRow, newPart, styles->data(), int(styles->size()));
  if (const std::vector<int>* templates = StaveTemplateMap(source); templates && !IsIdentity(*templates))
    ForEachPartList(h, kEditRow, newPart, [&](StaffList& list) {
      for (int i = 0; i < list.Count(); ++i) {
        const int t = list.m_aEntry[i].m_nTemplate;
        // A template number beyond the map falls back to 0, so the list never refers past the
        // table through it.
        list.m_aEntry[i].m_nTemplate = uint8_t(t < int(templates->size()) ? (*templates)[t] : 0);
      }
    });
  // The passes above may leave the row at the header, and the caller is told whether the new part
  // can be entered.
  return EnterPart(h, kEditRow, newPart);
}

bool CStructureBuilder::SetUpScorePart(const StructureScorePart& entry) {
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  // Works on the part the edit row stands in, which BuildScore has just inserted.
  ScorePart* part = GetStoreCursor(h, kEditRow)->m_pPart;
  if (!part) return false;
  part->m_bFlags = kMergedPartFlags;
  int sourcePart = -1;
  if (CScoreEditor* source = entry.GetSourceEditor(&sourcePart)) {
    ScoreHeader* hs = source->m_pHeader;
    CSavedRow keep(hs, kWalkRow);
    if (!EnterPart(hs, kWalkRow, sourcePart)) return false;
    const ScorePart* from = GetStoreCursor(hs, kWalkRow)->m_pPart;
    std::memcpy(part->m_szName, from->m_szName, sizeof part->m_szName);
    std::memcpy(part->m_szAbbreviation, from->m_szAbbreviation, sizeof part->m_szAbbreviation);
    part->m_PageFormat = from->m_PageFormat;
  }
  // The staves: each part entry's source staff data, or a copy of the last staff.
  PartStaves& staves = part->m_Staves;
  for (const StructurePart& p : entry.m_Parts) {
    int sp = -1, staff = -1;
    CScoreEditor* source = p.GetSourceEditor(&sp, &staff);
    // Staves are added at the end, so the list grows in the order of the part entries and staff k
    // belongs to entry k, as ApplyPartEntries assumes.
    const int at = staves.m_List.Count();
    if (source && staff >= 0) {
      ScoreHeader* hs = source->m_pHeader;
      CSavedRow keep(hs, kWalkRow);
      if (!EnterPart(hs, kWalkRow, sp)) return false;
      const PartStaves& from = GetStoreCursor(hs, kWalkRow)->m_pPart->m_Staves;
      if (staff >= from.m_List.Count() || staves.InsertStaff(at, from, staff) < 0) return false;
      const std::vector<int>* templates = StaveTemplateMap(source);
      // Read after the insertion, when the entry still has the source's template number; the next
      // line replaces it by the target's, or by 0 when the map does not cover it.
      const int t = staves.m_List.m_aEntry[at].m_nTemplate;
      staves.m_List.m_aEntry[at].m_nTemplate = uint8_t(templates && t < int(templates->size()) ? (*templates)[t] : 0);
    } else if (at > 0) {
      if (staves.AppendStaff(&h->m_Instruments, at, staves.m_List.m_aEntry[at - 1].m_bKind) < 0) return false;
    } else if (staves.InitStaff(&h->m_Instruments, 0, 0) < 0) {
      return false;
    } else {
      // The next pass takes its insertion place from Count(), so the list has to report this first
      // staff now.
      staves.m_List.m_nCount = 1;
    }
  }
  staves.m_List.m_nSystemsPerPage = 1;
  // Set at the end because the page format copied above brings along the source's value of this
  // field.
  part->m_PageFormat.m_nDefined = kPartFormatInForce;
  return true;
}

void CStructureBuilder::ApplyPartEntries(const StructureScorePart& entry, int part) {
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  if (!EnterPart(h, kEditRow, part)) return;
  ScorePart* sp = GetStoreCursor(h, kEditRow)->m_pPart;
  const int table = h->m_Instruments.Count();
  // When each instrument kept its source index the copied numbers are already right, and both
  // passes can be left out.
  if (m_bInstrumentsChanged) {
    for (size_t k = 0; k < entry.m_Parts.size() && int(k) < sp->m_Staves.m_List.Count(); ++k) {
      const StructurePart& p = entry.m_Parts[k];
      if (p.m_nInstrument >= 0 && p.m_nInstrument < table) sp->m_Staves.m_aStaff[k].m_nInstrument = int16_t(p.m_nInstrument);
    }
    // Walks with kWalkRow because the walk ends at the header: the edit row has to stay in the
    // part for SetStaffNames below.
    ForEachPartList(h, kWalkRow, part, [&](StaffList& list) {
      for (int i = 0; i < list.Count(); ++i) {
        // Entries are matched by the part staff they show, not by their place. In a system showing
        // part staves 0 and 2, entry 1 takes its voices from part entry 2.
        const size_t k = list.m_aEntry[i].m_nPartStaff;
        if (k >= entry.m_Parts.size()) continue;
        const std::vector<StructureVoice>& voices = entry.m_Parts[k].m_Voices;
        // The place j in the part entry is the voice number in the new score, so instrument j goes
        // to slot j whatever voice it was in the source.
        for (size_t j = 0; j < voices.size() && j < 4; ++j)
          if (voices[j].m_nInstrument >= 0 && voices[j].m_nInstrument < table)
            list.m_aEntry[i].m_aInstrument[j] = uint8_t(voices[j].m_nInstrument);
      }
    });
  }
  std::strncpy(sp->m_szName, entry.m_strName.c_str(), kPartNameChars);
  // strncpy writes no terminator when the name has 127 characters or more.
  sp->m_szName[kPartNameChars] = 0;
  // Each staff takes the name of its part entry as its own.
  for (size_t k = 0; k < entry.m_Parts.size() && int(k) < sp->m_Staves.m_List.Count(); ++k)
    SetStaffNames(h, kEditRow, int(k), entry.m_Parts[k].m_strName.c_str(), nullptr);
}

void CStructureBuilder::UnifyStartTimeSignatures() {
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  CSavedRow keep(h, kEditRow);
  const int parts = GetPartCount(h);
  int wanted = kDefaultTimeSignature;
  // The first part with a signature other than the default decides. If the parts have the default,
  // 3/4 and 6/8, all three get 3/4.
  for (int p = 0; p < parts && wanted == kDefaultTimeSignature; ++p) {
    if (!EnterFirstStaffOf(h, kEditRow, p)) continue;
    CStaffScanner scanner(m_pTarget->m_pEditor.get(), kEditRow);
    wanted = scanner.TimeSigAt(kTimeSigLookAll);
  }
  if (wanted == kDefaultTimeSignature) return;
  // The low byte is the numerator and the next one the denominator: 0x0403 stands for 3/4.
  const int numerator = wanted & 0xFF, denominator = wanted >> 8 & 0xFF;
  for (int p = 0; p < parts; ++p) {
    if (!EnterFirstStaffOf(h, kEditRow, p)) continue;
    CStaffScanner scanner(m_pTarget->m_pEditor.get(), kEditRow);
    const int at = scanner.FindNext(0, kTagTimeSig);
    const Rect16 staff = GetStoreCursor(h, kEditRow)->m_pStaff->m_rcStaff;
    if (at < 0) {
      // A staff without a signature gets one at its left edge, halfway between its top and bottom.
      InsertTimeSignature(*m_pTarget->m_pEditor, {staff.left, (staff.top + staff.bottom) / 2}, numerator, denominator,
                          0);
      continue;
    }
    const SymbolRecord* r =
        reinterpret_cast<const SymbolRecord*>(GetStoreCursor(h, kEditRow)->m_pStaff->RecordArea() + at);
    // Puts the record's two bytes into the same form as wanted, numerator low and denominator
    // high, so that the two can be compared directly.
    const int value = RecU8(r, 19) << 8 | RecU8(r, 18);
    // The record's bounds are relative to the staff, so the staff's left and top are added to make
    // the page point at the middle of the signature.
    if (value != wanted)
      ChangeTimeSignature(*m_pTarget->m_pEditor,
                          {staff.left + (r->m_rcBounds.left + r->m_rcBounds.right) / 2,
                           staff.top + (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2},
                          numerator, denominator, 0);
  }
}

void CStructureBuilder::Tidy(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  IScoreMidi& midi = ScoreMidi();
  // MIDI sync is off for the whole pass and turned on again in the last line, so a return added in
  // between would leave it off.
  EnableMidiSync(StoreOf(h), false);
  EnterFirstStaffOf(h, kEditRow, 0);
  UpdateBarlines(h, kWholeScoreScope, true);
  UpdateAllArpeggioLinks(&context, kEditRow);
  const int parts = GetPartCount(h);
  for (int p = 0; p < parts; ++p) {
    if (!EnterFirstStaffOf(h, kEditRow, p)) continue;
    UnifyKeySignatures(context, true);
    // The second pass has to begin at the part's first staff as well, wherever the first one left
    // the row.
    EnterFirstStaffOf(h, kEditRow, p);
    UnifyTimeSignatures(context, false);
    // A brace of which the structure left one staff would be drawn round that staff alone.
    if (PartStaves* staves = context.GetPartStaves(kEditRow)) {
      // Cut groups are dropped before the marks are updated, and only then do the part's brackets
      // go to its systems, so the systems get the corrected list.
      DropCutBracketGroups(staves->m_List);
      UpdateBracketMarks(staves->m_List);
    }
    ApplyBracketsToSystems(context, kEditRow);
  }
  EnterFirstStaffOf(h, kEditRow, 0);
  // Comes after the loop, once the signatures and brackets of all parts are settled.
  LayoutBarlines(context, kWholeScoreScope);
  midi.AssignVoiceChannels(h);
  EnableMidiSync(StoreOf(h), true);
}

// The titles of the sources (the texts above the first staff of their first system) belong
// to the score, not to the staff that carried them: copied with that staff, they stood between
// the staves when a part was put above it, and a duplicate of the staff drew them a second
// time. They stand once, above the new score's first system.
void CStructureBuilder::KeepTitlesAboveFirstSystem() {
  std::vector<std::string> titles;
  std::vector<CScoreEditor*> seen;
  for (const StructureScorePart& scorePart : m_Current.m_ScoreParts)
    for (const StructurePart& part : scorePart.m_Parts) {
      int sourcePart = -1, staff = -1;
      CScoreEditor* source = part.GetSourceEditor(&sourcePart, &staff);
      // Each source is read once, however many parts come from it.
      if (!source || std::find(seen.begin(), seen.end(), source) != seen.end()) continue;
      seen.push_back(source);
      ScoreHeader* hs = source->m_pHeader;
      CSavedRow keep(hs, kWalkRow);
      // Looks at the first part of the source even when the structure uses another one, since that
      // is where its titles stand.
      if (EnterFirstStaffOf(hs, kWalkRow, 0))
        for (auto& [at, text] : TextsAboveStaff(*source, hs, kWalkRow)) titles.push_back(text);
    }
  if (titles.empty()) return;
  // A text counts as a title when it equals one of the collected strings exactly; other texts
  // above a staff are left alone.
  auto isTitle = [&titles](const std::string& text) {
    return std::find(titles.begin(), titles.end(), text) != titles.end();
  };
  CScoreEditor& context = *m_pTarget->m_pEditor;
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  if (!EnterFirstStaffOf(h, kEditRow, 0)) return;
  const Rect16 first = GetStoreCursor(h, kEditRow)->m_pStaff->m_rcStaff;
  bool placed = false;
  // If the first staff already carries a title, placed starts out true and the loop below only
  // deletes the copies on the other staves.
  for (auto& [at, text] : TextsAboveStaff(context, h, kEditRow)) placed = placed || isTitle(text);
  const int staves = GetStaffCount(h, kEditRow);
  for (int t = 1; t < staves; ++t) {
    // Entered from the top in each pass, because placing titles moves the row back to the first
    // staff.
    if (!EnterFirstStaffOf(h, kEditRow, 0) || !GoToStaff(h, kEditRow, t)) continue;
    auto texts = TextsAboveStaff(context, h, kEditRow);
    struct Moved {
      Rect16 rect;
      std::string text;
      int style;
    };
    std::vector<Moved> moved;
    // From the last, so that the offsets before it stay.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
      if (!isTitle(it->second)) continue;
      CTextCursor cursor(&context, kEditRow, it->first);
      // Bounds and style are read before DeleteText, after which the record is gone.
      if (!placed) moved.push_back({cursor.GetRecord()->m_rcBounds, it->second, cursor.GetStyleIndex(false)});
      cursor.DeleteText();
    }
    if (moved.empty()) continue;
    // The first staff found with titles supplies them; from then on matching texts on later staves
    // are deleted without being moved.
    placed = true;
    EnterFirstStaffOf(h, kEditRow, 0);
    for (const Moved& m : moved) {
      CTextCursor cursor(&context, kEditRow, -1);
      // The text keeps its offset from the staff: with a top of -60 and a first staff at 200 it
      // lands at 140.
      const Rect page{first.left + m.rect.left, first.top + m.rect.top, first.left + m.rect.right,
                      first.top + m.rect.bottom};
      const int at = cursor.Insert(page, m.text.c_str());
      if (at >= 0) CTextCursor(&context, kEditRow, at).SetStyleIndex(m.style);
    }
  }
  EnterFirstStaffOf(h, kEditRow, 0);
}

// ---- the whole score ------------------------------------------------------------------------

bool CStructureBuilder::BuildScore(CEMFDoc& target) {
  m_pTarget = &target;
  if (!target.m_pEditor || m_Current.m_ScoreParts.empty()) return false;
  if (!Prepare()) return false;
  CScoreStore* store = target.m_pStore;
  ScoreHeader* h = target.GetEditorHeader();
  IScoreMidi& midi = ScoreMidi();
  std::vector<int> merged;
  for (const StructureScorePart& entry : m_Current.m_ScoreParts) {
    int sourcePart = -1;
    // The strict test with own set: a staff or voice from another score, score part or staff rules
    // out the plain copy. A copy that fails is merged too.
    const bool whole = entry.GetSourceEditor(&sourcePart) && entry.IsWholeCopy(true);
    bool made = false;
    if (whole) made = CopyWholeScorePart(entry);
    if (!made) {
      // Parts and voices of several sources: merged measure by measure.
      EnableMidiSync(StoreOf(h), false);
      LeaveToHeader(h, kEditRow);
      // Standing on the last part makes the new one follow it, so the parts come out in the order
      // of the description.
      const int parts = GetPartCount(h);
      if (parts > 0) GoToPart(h, kEditRow, parts - 1);
      if (!InsertPart(store, h, parts > 0 ? 1 : 0, nullptr, nullptr)) continue;
      if (SetUpScorePart(entry)) MergeScorePart(entry);
      // Fetched anew after the merge instead of relying on the old pointer, as is done again after
      // the later edits.
      h = target.GetEditorHeader();
      // Parts are only ever appended, so these numbers stay right until the chord layout near the
      // end.
      merged.push_back(GetPartCount(h) - 1);
    }
    // Whether copied or merged, the part just made is the last one.
    ApplyPartEntries(entry, GetPartCount(h) - 1);
  }
  // Reached with no part only if none could be inserted, since a score part that fails is skipped
  // above.
  if (GetPartCount(h) == 0) return false;
  {
    CScoreContext context(store, nullptr);
    // The working context is a separate one and is given the target's styles, which by now include
    // those taken from the sources.
    context.m_TextStyles = target.m_pEditor->m_TextStyles;
    if (target.BeginStructureEdit(context)) {
      NormalizeStaves(context);
      target.EndStructureEdit(context, false, nullptr);
    }
  }
  if (target.m_bStructureEditFailed) return false;
  // With a single part there is nothing to bring into agreement. The assignment inside the
  // condition also renews h after the edit.
  if (GetPartCount(h = target.GetEditorHeader()) > 1) UnifyStartTimeSignatures();
  KeepTitlesAboveFirstSystem();
  h = target.GetEditorHeader();
  // Runs after the signatures and titles have been changed, so barlines and channels are worked
  // out on the final contents.
  Tidy(*target.m_pEditor);
  // Only the merged parts have their chords laid out measure by measure; parts copied whole are
  // passed over.
  for (int part : merged) {
    if (!EnterPart(h, kEditRow, part)) continue;
    while (GoToPage(h, kEditRow, kStepNext))
      while (GoToSystem(h, kEditRow, kStepNext))
        while (GoToStaff(h, kEditRow, kStepNext)) LayoutMeasureChords(*target.m_pEditor, true, 0, 0);
  }
  EnterFirstStaffOf(h, kEditRow, 0);
  // The MIDI data is rebuilt after the last change to the score and then marked as unmodified.
  midi.RebuildScoreMidi(h, kEditRow, 256);
  midi.SetScoreMidDocModified(store, h, false);
  DropOldestUndoEntry(store);
  DropOldestUndoEntry(store);
  // Begun after the last edit, so the history starts from the finished score.
  BeginUndoHistory(store);

  std::vector<std::string> taken;
  // The target is left out, or its present title would count as taken.
  for (CEMFDoc* doc : OpenScoreDocuments())
    if (doc != &target) taken.push_back(doc->GetTitle());
  target.SetTitle(UniqueScoreTitle(m_Current.m_strName, taken));
  return true;
}

}  // namespace vuvoze
