// The score document's side of the Edit menu's clipboard commands: Copy, Cut, Delete, Paste and
// Paste Replace of selected symbols, whole systems and whole score-parts. The bytes travel
// through the desktop's clipboard (the view puts and takes them); what comes back is checked
// whole before anything of it is used, and a damaged content changes nothing.

#include <cstring>
#include <vector>

#include "convert/measure_reader.h"
#include "document/emf_doc.h"
#include "document/score_clipboard.h"
#include "editor/score_editor.h"
#include "midi/mid_doc.h"
#include "midi/midi_track.h"
#include "platform/core/ui.h"
#include "scorecontext/score_controllers.h"
#include "scorecontext/staff_groups.h"
#include "scorecontext/template_merge.h"
#include "scoremidi/score_midi_api.h"
#include "store/program_options.h"
#include "store/record_tags.h"
#include "store/selection_delete.h"
#include "store/store.h"
#include "store/undo_history.h"
#include "store/vez_doc_settings.h"
#include "structure/score_dialogs.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrLastPart = 44;
constexpr uint32_t kStrLastSystem = 45;
constexpr uint32_t kStrClipboardDamaged = 24696;
constexpr uint32_t kStrMasterSystemsDiffer = 24697;
constexpr uint32_t kStrPasteNeedsMeasures = 24705;  // %1 measures copied, %2 left on the staff
constexpr uint32_t kStrPasteTooNarrow = 24707;
constexpr uint32_t kStrPasteNotHeard = 24711;  // %1 notes that would not be heard
constexpr int kLevelPage = 64, kLevelSystem = 128;
constexpr int kPasteBefore = -1, kPasteAfter = 0x7FFF;
constexpr int kPasteBelowBit = 0x1000;  // the Paste Part dialog's choice of below

// Walks the score's systems from the first with the row (row 0 unless told) until `found`
// accepts one (the row then stands on it, at staff depth); false when none does.
template <typename F>
bool FindSystem(ScoreHeader* h, F found, int row = kEditRow) {
  LeaveToHeader(h, row);
  for (int p = 0; p < GetPartCount(h); ++p) {
    if (!GoToPart(h, row, p)) continue;
    for (int g = 0; g < GetPageCount(h, row); ++g) {
      if (!GoToPage(h, row, g)) continue;
      for (int s = 0; s < GetSystemCount(h, row); ++s)
        if (GoToSystem(h, row, s) && found()) return true;
      LeavePage(h, row);
    }
    LeavePart(h, row);
  }
  return false;
}

// The first system of the score flagged selected: row 0 on its staff 0.
bool FindSelectedSystem(ScoreHeader* h) {
  return FindSystem(h, [&] {
    if (!(h->m_aRow[kEditRow].m_pSystem->m_bFlags & kLevelSelected)) return false;
    GoToStaff(h, kEditRow, 0);
    return true;
  });
}

// The first staff block flagged selected: row 0 on it.
bool FindSelectedStaff(ScoreHeader* h) {
  return FindSystem(h, [&] {
    for (int t = 0; t < GetStaffCount(h, kEditRow); ++t)
      if (GoToStaff(h, kEditRow, t) && (h->m_aRow[kEditRow].m_pStaff->m_bFlags & kLevelSelected)) return true;
    LeaveStaff(h, kEditRow);
    return false;
  });
}

// A copied staff image in a new staff block after row 0's current staff (row 0 then stands on
// it): the block grown to hold it, the image's records and text pool copied, the block's own
// identity and sequence links kept. Records lose their selected bit; texts take the score's
// styles.
bool PasteStaffImage(CScoreContext& work, const uint8_t* image, const ClipboardStyles& styles) {
  ScoreHeader* h = work.GetScore();
  const auto* src = reinterpret_cast<const StaffBlock*>(image);
  const int n = GetCursorDepth(h, kEditRow) == kDepthStaff ? 1 : 0;
  if (!InsertStaffBlock(h, n, src->m_rcStaff)) return false;
  while (h->m_aRow[kEditRow].m_pStaff->m_nCapacity < src->m_nCapacity)
    if (!GrowStaffBlock(h, kEditRow)) return false;
  StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
  const int capacity = sb->m_nCapacity;
  const uint16_t idCurrent = sb->m_nIdCurrent, idBase = sb->m_nIdBase;
  const uint8_t* ownArea = sb->RecordArea();
  const uint16_t beginLink = RecU16(ownArea, kLinkWordOffset);
  const uint16_t endLink = RecU16(ownArea + sb->m_nLastRecord, kLinkWordOffset);
  std::memset(sb->Bytes(), 0, size_t(capacity));
  std::memcpy(sb->Bytes(), image, size_t(kStaffBlockHeaderBytes + src->m_nUsed));
  std::memcpy(sb->Bytes() + capacity - src->m_nPoolSize, image + src->m_nCapacity - src->m_nPoolSize,
              size_t(src->m_nPoolSize));
  sb->m_nCapacity = int16_t(capacity);
  sb->m_nFree = int16_t(capacity - kStaffBlockHeaderBytes - src->m_nUsed - src->m_nPoolSize);
  sb->m_nIdCurrent = idCurrent;
  sb->m_nIdBase = idBase;
  sb->m_bFlags &= uint8_t(~kLevelSelected);
  uint8_t* area = sb->RecordArea();
  SetRecU16(area, kLinkWordOffset, beginLink);
  SetRecU16(area + sb->m_nLastRecord, kLinkWordOffset, endLink);
  const bool lyrics = ScoreDocSettings(h)[kVezPasteOptions] & kPasteLyrics;
  for (int off = 0; off <= h->m_aRow[kEditRow].m_pStaff->m_nLastRecord;) {
    auto* r = reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + off);
    if (r->m_nLength == 0) break;
    const int length = r->m_nLength;
    r->m_bFlags &= uint8_t(~kRecordSelected);
    if (r->m_dwTag == kTagText) {
      CTextCursor cursor(&work, kEditRow, off);
      cursor.SetStyleIndex(styles.Target(cursor.GetStyleIndex(false)));
    } else if (r->m_dwTag == kTagChordColumn && !lyrics) {
      // Without the lyrics setting pasted staves arrive without lyrics.
      CVrteCursor(&work, kEditRow, off).SetLyric(nullptr);
    }
    off += length;
  }
  FirstRecord(h, kEditRow);
  return true;
}

// What the score shows against what it plays: the notes of its staves that begin a sound (a
// note at which a tie ends carries one on) and the note-ons of its performance (none counted
// without a conversion to make one). Row 3 walks.
struct SoundCount {
  int drawn = 0;
  int played = 0;
  bool performed = false;
};

SoundCount CountSounds(CScoreStore* store, ScoreHeader* h) {
  SoundCount count;
  FindSystem(
      h,
      [&] {
        for (int t = 0; t < GetStaffCount(h, kWalkRow); ++t) {
          if (!GoToStaff(h, kWalkRow, t)) continue;
          const StaffBlock* sb = h->m_aRow[kWalkRow].m_pStaff;
          const uint8_t* area = sb->RecordArea();
          for (int at = 0; at <= sb->m_nLastRecord && area[at + kRecordLengthOffset];
               at += area[at + kRecordLengthOffset])
            if (RecU32(area, at) == kTagNote && !(RecU8(area + at, kNoteTies) & kTieEnds)) ++count.drawn;
          LeaveStaff(h, kWalkRow);
        }
        return false;
      },
      kWalkRow);
  CMidDoc* doc = ScoreMidi().GetScoreMidDoc(store, h, true);
  count.performed = doc != nullptr;
  if (doc)
    for (int i = 0; i < doc->m_Song.GetTrackCount(); ++i)
      if (const CMidiTrack* track = doc->m_Song.GetTrack(i))
        for (uint16_t pos = track->m_Events.GetHeadPosition(); pos;)
          if (const auto* e = static_cast<const CMidiEvent*>(track->m_Events.GetNext(pos)))
            count.played += e->IsNote() && e->IsNoteOn();
  return count;
}

struct TableMaps {
  int templates[kMaxStaveTemplates];
  int instruments[kMaxInstruments];
  int partStaves[kMaxStaffListEntries];
  ClipboardTableMaps Narrow() const {
    ClipboardTableMaps m;
    for (int i = 0; i < kMaxStaveTemplates; ++i) m.templates[i] = int16_t(templates[i]);
    for (int i = 0; i < kMaxInstruments; ++i) m.instruments[i] = int16_t(instruments[i]);
    for (int i = 0; i < kMaxStaffListEntries; ++i) m.partStaves[i] = int16_t(partStaves[i]);
    return m;
  }
};

// Merges the clipboard's tables into the score and fills the maps. With `check`, a score of
// several parts takes the systems only when row 0's part has the same staves (count, names and
// short names): false otherwise.
bool MatchClipboardTables(CScoreContext& work, const uint8_t* tables, bool check, TableMaps* maps) {
  ScoreHeader* h = work.GetScore();
  StaveTemplateTable templates;
  std::memcpy(&templates, tables + kClipTemplatesOffset, sizeof templates);
  auto instruments = std::make_unique<InstrumentTable>();
  std::memcpy(instruments.get(), tables + kClipInstrumentsOffset, sizeof(InstrumentTable));
  auto staves = std::make_unique<PartStaves>();
  std::memcpy(staves.get(), tables + kClipPartStavesOffset, sizeof(PartStaves));
  if (check && GetPartCount(h) > 1) {
    const ScorePart* part = h->m_aRow[kEditRow].m_pPart;
    if (!part || part->m_Staves.m_List.Count() != staves->m_List.Count()) return false;
    for (int i = 0; i < staves->m_List.Count(); ++i)
      if (std::strncmp(part->m_Staves.m_aStaff[i].m_szName, staves->m_aStaff[i].m_szName, 128) != 0 ||
          std::strncmp(part->m_Staves.m_aStaff[i].m_szShortName, staves->m_aStaff[i].m_szShortName, 16) != 0)
        return false;
  }
  std::fill(std::begin(maps->templates), std::end(maps->templates), 0);
  std::fill(std::begin(maps->instruments), std::end(maps->instruments), 0);
  std::fill(std::begin(maps->partStaves), std::end(maps->partStaves), 0);
  MergeStaveTemplates(work, templates, maps->templates, nullptr);
  MergeInstruments(work, *instruments, maps->instruments, nullptr);
  const ClipboardTableMaps narrow = maps->Narrow();
  RemapStaffListTables(&staves->m_List, narrow, false);
  if (h->m_aRow[kEditRow].m_pPart) MatchPartStaves(work, *staves, maps->partStaves);
  for (int& m : maps->templates) m = std::max(m, 0);
  for (int& m : maps->instruments) m = std::max(m, 0);
  for (int& m : maps->partStaves) m = std::max(m, 0);
  return true;
}

// One system image and its staff items at `pos` (just after the type byte of the system): a
// new system after (or, with `before`, before) row 0's. The position after its last staff.
bool PasteSystemAt(CScoreContext& work, std::span<const uint8_t> data, size_t* pos, bool before, const TableMaps& maps,
                   const ClipboardStyles& styles) {
  ScoreHeader* h = work.GetScore();
  const uint8_t* image = data.data() + *pos;
  ScoreSystem read{};
  ReadSystemImage(image, &read);
  const int n = GetCursorDepth(h, kEditRow) >= kDepthSystem ? (before ? -1 : 1) : 0;
  while (GetCursorDepth(h, kEditRow) > kDepthSystem) LeaveStaff(h, kEditRow);
  if (!InsertSystem(work.m_pStore, h, n, read.m_rcSystem)) return false;
  ScoreSystem* system = h->m_aRow[kEditRow].m_pSystem;
  system->m_bFlags = uint8_t(read.m_bFlags & ~kLevelSelected);
  system->m_bKept = read.m_bKept;
  system->m_OwnList = read.m_OwnList;
  RemapStaffListTables(&system->m_OwnList, maps.Narrow(), true);
  const int staves = RecI16(image, 450);
  *pos += kClipSystemImageBytes;
  for (int t = 0; t < staves; ++t) {
    ++*pos;  // the staff's type byte
    const auto* staff = reinterpret_cast<const StaffBlock*>(data.data() + *pos);
    if (!PasteStaffImage(work, data.data() + *pos, styles)) return false;
    *pos += size_t(staff->m_nCapacity);
  }
  LeaveStaff(h, kEditRow);
  return true;
}

}  // namespace

int PasteSystems(CScoreContext& work, std::span<const uint8_t> data, size_t body, Point point,
                 const ClipboardStyles& styles) {
  ScoreHeader* h = work.GetScore();
  const int count = RecU16(data.data() + body, 0);
  TableMaps maps;
  if (!MatchClipboardTables(work, data.data() + body + 3, true, &maps)) return 0;
  size_t pos = body + 3 + kClipTablesBytes;
  const Rect16* rect = GetSystemRect(h, kEditRow);
  bool before = rect && point.y < (rect->top + 1 + rect->bottom) / 2;
  for (int s = 0; s < count; ++s) {
    if (s > 0) ++pos;  // the next system's type byte
    if (!PasteSystemAt(work, data, &pos, before, maps, styles)) return -1;
    before = false;
  }
  return 1;
}

bool PastePart(CScoreContext& work, std::span<const uint8_t> data, size_t body, int place,
               const ClipboardStyles& styles) {
  ScoreHeader* h = work.GetScore();
  while (GetCursorDepth(h, kEditRow) > kDepthPart) LeavePage(h, kEditRow);
  if (!InsertPart(work.m_pStore, h, place < 0 ? -1 : 1, "", "")) return false;
  TableMaps maps;
  MatchClipboardTables(work, data.data() + body, false, &maps);
  const uint8_t* partImage = data.data() + body + kClipTablesBytes;
  ScorePart* part = h->m_aRow[kEditRow].m_pPart;
  auto read = std::make_unique<ScorePart>();
  *read = *part;
  ReadPartImage(partImage, read.get());
  const int16_t pageCountKept = part->m_nPageCount;
  std::memcpy(part, read.get(), offsetof(ScorePart, m_nPageCount));
  part->m_nPageCount = pageCountKept;
  part->m_bFlags &= uint8_t(~kLevelSelected);
  ClipboardTableMaps narrow = maps.Narrow();
  RemapStaffListTables(&part->m_Staves.m_List, narrow, false);
  const int pages = RecI16(partImage, 7312);
  size_t pos = body + kClipTablesBytes + kClipPartImageBytes;
  for (int g = 0; g < pages; ++g) {
    ++pos;  // the page's type byte
    while (GetCursorDepth(h, kEditRow) > kDepthPage) LeaveSystem(h, kEditRow);
    const int n = GetCursorDepth(h, kEditRow) >= kDepthPage ? 1 : 0;
    if (GetCursorDepth(h, kEditRow) >= kDepthPage) {
      LeavePage(h, kEditRow);
      GoToPage(h, kEditRow, GetPageCount(h, kEditRow) - 1);
    }
    if (!InsertPage(work.m_pStore, h, n)) return false;
    ScorePage read{};
    ReadPageImage(data.data() + pos, &read);
    ScorePage* page = h->m_aRow[kEditRow].m_pPage;
    page->m_bFlags = uint8_t(read.m_bFlags & ~kLevelSelected);
    page->m_bKept = read.m_bKept;
    page->m_PageFormat = read.m_PageFormat;
    std::memcpy(page->m_szImageFile, read.m_szImageFile, sizeof read.m_szImageFile);
    page->m_nImageNumber = read.m_nImageNumber;
    const int systems = RecI16(data.data() + pos, 284);
    pos += kClipPageImageBytes;
    for (int s = 0; s < systems; ++s) {
      ++pos;  // the system's type byte
      if (!PasteSystemAt(work, data, &pos, false, maps, styles)) return false;
    }
  }
  return true;
}

std::vector<uint8_t> CEMFDoc::CopySelection() {
  if (!m_pEditor || !m_pEditor->m_pHeader) return {};
  return CopySelectionBytes(*m_pEditor);
}

int CEMFDoc::DeleteSelection(bool undo) {
  CScoreEditor* ed = m_pEditor.get();
  ScoreHeader* h = ed ? ed->m_pHeader : nullptr;
  if (!h) return 0;
  DescendToStaff(h, kEditRow);
  int result = 0;
  if (h->m_aRow[kEditRow].m_pPart && (h->m_aRow[kEditRow].m_pPart->m_bFlags & kLevelSelected)) {
    if (GetPartCount(h) < 2) {
      MessageBoxId(kStrLastPart);
      return 0;
    }
    CScoreContext work(m_pStore, nullptr);
    if (!BeginStructureEdit(work)) return 0;
    if (!work.RemovePart()) {
      FreeWorkHeader(m_pStore);
      return 0;
    }
    EndStructureEdit(work, true, nullptr);
    SetModifiedFlag(true);
    WarnIfTempoGraphOutdated();
    return 5;
  }
  int16_t x = -1, y = -1;
  const int kind = FindSelectionKind(h, &x, &y);
  if (kind == kSelectNothing) return 0;
  StorePosition start{};
  if (kind == kSelectSystems || kind == kSelectPage) {
    if (!FindSelectedSystem(h)) return 0;
    if (ed->CountPartSystems(kEditRow) <= 1) {
      MessageBoxId(kStrLastSystem);
      return 0;
    }
    // The work copy's systems go one by one; the part keeps at least one.
    CScoreContext work(m_pStore, nullptr);
    if (undo ? !BeginStructureEdit(work) : false) return 0;
    CScoreContext& on = undo ? work : *ed;
    ScoreHeader* w = on.GetScore();
    if (!undo) FindSelectedSystem(w);
    for (int guard = 0; guard < kMaxPages * kMaxSystems; ++guard) {
      ScoreSystem* system = w->m_aRow[kEditRow].m_pSystem;
      if (!system) break;
      if (system->m_bFlags & kLevelSelected) {
        if (on.CountPartSystems(kEditRow) <= 1) {
          MessageBoxId(kStrLastSystem);
          break;
        }
        const int number = GetSystemNumber(w);
        on.RemoveSystem();
        if (!GoToSystemNumber(w, number)) break;
        continue;
      }
      if (!FindSelectedSystem(w)) break;
    }
    if (undo) {
      EnableMidiSync(m_pStore, true);
      EndStructureEdit(work, true, nullptr);
      ScoreMidi().RebuildScoreMidi(GetEditorHeader(), 0, kWholeScoreProgress);
      h = GetEditorHeader();
      DescendToStaff(h, kEditRow);
      RenumberMeasures(h, GetPartIndex(h, kEditRow));
    }
    result = 3;
  } else {
    if (!FindSelectedStaff(h)) return 0;
    SavePosition(h, kEditRow, &start);
    const int own = GetStaffIndex(h, kEditRow);
    int scope = GetSelectionUndoScope(h, kEditRow);
    if (scope != kScopeSystem && scope != kScopeSystemPair) scope = kScopeScore;
    if (undo) ed->BeginUndo(scope);
    bool rest = false, changed = false;
    for (int t = own; t < GetStaffCount(h, kEditRow); ++t) {
      if (!GoToStaff(h, kEditRow, t)) break;
      EnableMidiSync(m_pStore, false);
      const int removed = DeleteSelectedRecords(*ed, kDeleteSelected, nullptr, &rest);
      EnableMidiSync(m_pStore, true);
      if (removed <= 0) continue;
      changed = true;
      const StoreCursor& c = h->m_aRow[kEditRow];
      ScoreMidi().SplitBeamsAtBarlines(h, kEditRow);
      ScoreMidi().UpdateMidiForStaff(h, kEditRow, c.m_nStaff, c.m_nSystem, c.m_nPage, c.m_nPart, 0);
      if (ScoreMidi().RenumberBeamGroups(h, kEditRow)) ScoreMidi().RecomputeBeamedStems(h, kEditRow);
    }
    if (rest) RenumberMeasures(h, GetPartIndex(h, kEditRow));
    RestorePosition(h, kEditRow, &start);
    if (undo) {
      SetLevelSelection(h, kLevelSystem, false);
      ed->EndUndo(changed);
    }
    result = changed ? 1 : 0;
  }
  h = GetEditorHeader();
  if (GetCursorDepth(h, kEditRow) >= kDepthPage) SetLevelSelection(h, kLevelPage, false);
  if (result) {
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, result == 1 ? kHintRepaint : kHintRelayout);
    WarnIfTempoGraphOutdated();
  }
  return result;
}

int CEMFDoc::CutSelection(const std::function<bool(std::span<const uint8_t>)>& put) {
  const std::vector<uint8_t> bytes = CopySelection();
  if (bytes.empty() || !put(bytes)) return 0;
  return DeleteSelection(true);
}

int CEMFDoc::PasteScoreBytes(std::span<const uint8_t> data, const Point* at, bool replace) {
  CScoreEditor* ed = m_pEditor.get();
  ScoreHeader* h = ed ? ed->m_pHeader : nullptr;
  if (!h || data.empty()) return 0;
  std::string why;
  if (!CheckClipboardBytes(data, &why)) {
    MessageBoxId(kStrClipboardDamaged, kMbOk | kMbIconStop, 0, why);
    return 0;
  }
  ClipboardStyles styles;
  size_t body = 0;
  const int kind = ReadClipboardTextStyles(nullptr, data, styles, &body);
  Point point{};
  bool deleteFirst = false;
  if (!at) {
    int16_t x = -1, y = -1;
    if (FindSelectionKind(h, &x, &y) != kind) return 0;
    deleteFirst = true;
    point = {x, y};
  } else {
    point = *at;
  }
  DescendToStaff(h, kEditRow);
  if (kind == kClipSymbols) {
    if (!deleteFirst && !FindStaffAtY(h, point)) return 0;
    // The copy goes into the measures from the point on, pressed together where they are
    // narrower than its own; music that no measure of the staff can take is refused whole,
    // before anything changes, rather than left out.
    PasteFit fit;
    int needed = 0, available = 0;
    if (deleteFirst) FindStaffAtY(h, point);
    const PasteFitResult fits = FitPaste(*ed, data, body, point.x, &fit, &needed, &available);
    if (fits == PasteFitResult::kTooManyMeasures) {
      MessageBoxId(kStrPasteNeedsMeasures, kMbOk | kMbIconWarning, 0, std::to_string(needed),
                   std::to_string(available));
      return 0;
    }
    if (fits == PasteFitResult::kTooNarrow) {
      MessageBoxId(kStrPasteTooNarrow, kMbOk | kMbIconWarning);
      return 0;
    }
    // Every note the paste adds must be heard: where the conversion cannot play what the
    // paste put into a measure (more than its voices can hold there), the paste is taken back.
    const SoundCount before = CountSounds(m_pStore, h);
    ed->BeginUndo(kScopeScore);
    bool changed = false, rest = false;
    if (deleteFirst) changed = DeleteSelection(false) > 0;
    h = ed->m_pHeader;
    FindStaffAtY(h, point);
    if (replace) {
      // The span the pasted music takes, no more.
      int items = 0, width = 0;
      MeasurePasteArea(data, body, &items, &width);
      if (DeleteInArea(*ed, items, point.x, fit.end - point.x, &rest)) changed = true;
    }
    ReadClipboardTextStyles(ed, data, styles, &body);
    if (PasteSymbols(*ed, data, body, point, true, nullptr, styles, &rest, PasteOptions{}, &fit)) changed = true;
    if (rest) RenumberMeasures(h, GetPartIndex(h, kEditRow));
    ed->EndUndo(changed);
    SetLevelSelection(h, kLevelSystem, false);
    if (!changed) return 0;
    const SoundCount after = CountSounds(m_pStore, ed->m_pHeader);
    const int unheard = (after.drawn - before.drawn) - (after.played - before.played);
    if (before.performed && after.performed && unheard > 0) {
      // The step just closed goes back, and cannot be redone.
      ScoreHeader* restored = ed->m_pHeader;
      if (UndoStep(m_pStore, &restored)) {
        ed->m_pHeader = restored;
        DropRedoEntries(m_pStore);
        DescendToStaff(restored, kEditRow);
        ScoreMidi().RebuildScoreMidi(restored, kEditRow, kWholeScoreProgress);
      }
      UpdateAllViews(nullptr, kHintRelayout);
      MessageBoxId(kStrPasteNotHeard, kMbOk | kMbIconWarning, 0, std::to_string(unheard));
      return 0;
    }
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, kHintRelayout);
    WarnIfTempoGraphOutdated();
    return kind;
  }
  // A score-part goes above or below the current one as the Paste Part dialog says (Paste
  // Replace: after it, in its place).
  int place = kPasteAfter;
  if (kind == kClipPart && !replace) {
    int choice = 0;
    if (!ScoreDialogs().RunPastePart(choice)) return 0;
    place = choice & kPasteBelowBit ? kPasteAfter : kPasteBefore;
  }
  // Whole systems or a score-part: one structure edit on a work copy.
  CScoreContext work(m_pStore, nullptr);
  if (!BeginStructureEdit(work)) return 0;
  work.m_TextStyles = ed->m_TextStyles;
  ReadClipboardTextStyles(&work, data, styles, &body);
  ScoreHeader* w = work.GetScore();
  bool ok = true;
  if (kind == kClipPart) {
    DescendToStaff(w, kEditRow);
    const int current = GetPartIndex(w, kEditRow);
    ok = PastePart(work, data, body, place, styles);
    if (ok && replace) {
      LeaveToHeader(w, kEditRow);
      if (GoToPart(w, kEditRow, current)) work.RemovePart();
    }
  } else {
    DescendToStaff(w, kEditRow);
    if (deleteFirst)
      FindSelectedSystem(w);
    else if (!FindStaffAtY(w, point))
      ok = false;
    const int first = GetSystemNumber(w);
    const int count = RecU16(data.data() + body, 0);
    if (ok && replace && !deleteFirst) {
      // The systems to be replaced: as many as the clipboard holds, from the current one on.
      for (int s = 0; s < count; ++s)
        if (GoToSystemNumber(w, first + s)) SetLevelSelection(w, kLevelSystem, true);
      GoToSystemNumber(w, first);
      deleteFirst = true;
      // Paste after the last of them.
      GoToSystemNumber(w, first + count - 1);
      DescendToStaff(w, kEditRow);
      point = {0, 0x7FFF};
    }
    const int pasted = ok ? PasteSystems(work, data, body, point, styles) : -1;
    if (pasted == 0) MessageBoxId(kStrMasterSystemsDiffer, kMbOk | kMbIconStop);
    ok = pasted == 1;
    if (ok && deleteFirst) {
      // The selected systems that the pasted ones replace.
      for (int guard = 0; guard < kMaxSystems * kMaxPages && FindSelectedSystem(w); ++guard) {
        if (work.CountPartSystems(kEditRow) <= 1) break;
        work.RemoveSystem();
      }
    }
    if (!ok) ClearAllSelectionMarks(w);
  }
  ed->m_TextStyles = work.m_TextStyles;
  EndStructureEdit(work, true, nullptr);
  h = GetEditorHeader();
  DescendToStaff(h, kEditRow);
  RenumberMeasures(h, GetPartIndex(h, kEditRow));
  ScoreMidi().RebuildScoreMidi(h, 0, kWholeScoreProgress);
  SetModifiedFlag(true);
  WarnIfTempoGraphOutdated();
  return ok ? kind : 0;
}

// A tempo curve drawn behind the staves was made for the score as it was: the user is told
// (while the program still tells it) that it may need drawing again.
void CEMFDoc::WarnIfTempoGraphOutdated() {
  const ScoreHeader* h = GetEditorHeader();
  if (!h) return;
  CScoreContext::WarnTempoGraphOutdated(ControllerViewSettings::FromBlock(ScoreViewSettings(h)), ProgramOptions());
}

}  // namespace vuvoze
