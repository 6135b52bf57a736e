// Reading VEZ score files: the whole file in memory, every value checked as it is taken,
// the score built level by level in the context's store, the old-version conversions last.
//
// Index
//   LoadVEZ, LoadVEZFromMemory         entry points: messages for every refusal
//   VezReader::Load                    the file's sections in order
//   ReadTextStyles, ReadDrumTracks, ReadTempoCurve
//   ReadScorePart ... ReadStaffBlock   the levels; each block is attached as soon as it is
//                                      made, so the store can free a partial score
//   ReadRecords, ReadRecord            a staff's record stream, checked in the file's terms
//   ConvertAfterRead                   per-staff conversions, voice links, ids

#include <algorithm>
#include <new>
#include <vector>

#include "midi/drum_tracks.h"
#include "platform/core/progress.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "scorefile/staff_block_check.h"
#include "scorefile/vez_fields.h"
#include "scorefile/vez_file.h"
#include "scorefile/vez_old_versions.h"
#include "scoremidi/score_midi_api.h"
#include "store/record_tags.h"
#include "store/store.h"

namespace vuvoze {

bool CheckFileVersion(int version) {
  // Tested from the last range down, as the table is kept.
  for (auto r = std::rbegin(kVezVersionRanges); r != std::rend(kVezVersionRanges); ++r)
    if (version >= r->first && version <= r->last) return true;
  return false;
}

namespace {

using vez::VezDamaged;
using vez::VezIn;

constexpr int kProgressScale = 1000;  // the bar runs from 0 to 1000 over the file

// Kinds whose word +16 is an id drawn from the score's symbol ids (NewSymbolId). New ids
// after a load must stand above all of them.
bool CarriesId(int kind) {
  switch (kind) {
    case SK_ARPEGGIO:
    case SK_TUPLET:
    case SK_BEAM:
    case SK_SLUR:
    case SK_SLUR_END:
    case SK_TIE:
    case SK_TIE_END:
    case SK_REPT:
    case SK_DYNAMIC_LINE:
    case SK_TRILL:
    // The begin records of the "^" groups keep their group id there as well.
    case SK_PEDAL_LINE:
    case SK_CRESCENDO:
    case SK_ACCELERANDO:
    case SK_RITARDANDO:
    case SK_OTTAVA:
    case SK_SFZD:
      return true;
    default:
      return false;
  }
}

bool IsCurveKind(int kind) { return kind == SK_SLUR || kind == SK_SLUR_END || kind == SK_TIE || kind == SK_TIE_END; }

// Ends the progress display that the reader opened.
class ProgressScope {
 public:
  ProgressScope() : m_bOpen(BeginProgress(kStrLoadingVez, false) != 0) {}
  ~ProgressScope() {
    if (m_bOpen) EndProgress();
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  bool IsOpen() const { return m_bOpen; }

 private:
  bool m_bOpen;
};

class VezReader {
 public:
  VezReader(CScoreContext& context, std::string_view bytes, const std::string& name)
      : m_ctx(context), m_file(bytes, name) {}

  // The whole file; throws CFileException or VezDamaged.
  void Load(CTextStyleLib& styles, DrumTrackList& drums);
  // The highest id of the file's records (CarriesId).
  uint16_t HighestId() const { return m_wHighestId; }

 private:
  void ReadTextStyles(VezIn& io, CTextStyleLib& styles);
  void ReadDrumTracks(VezIn& io, DrumTrackList& drums);
  void ReadTempoCurve(VezIn& io);
  void ReadScorePart(VezIn& io, int index);
  void ReadPage(VezIn& io, ScorePart& part, int index);
  void ReadSystem(VezIn& io, ScorePage& page, int index);
  void ReadStaffBlock(VezIn& io, ScoreSystem& system, int index);
  // The records of a staff whose header words (in the file's terms) are `header`, into
  // m_stream in the current layouts; the block's capacity grows in *capacity as the records
  // need. Fills the voice counters and *last (the staff-end record's new offset).
  void ReadRecords(VezIn& io, const StaffBlock& header, int* capacity, int* last, int16_t voices[4]);
  // One record, standing at `fileOffset` of the file's record stream, into rec; its length
  // in the file in *fileLength. The length it keeps (0 when it is dropped).
  int ReadRecord(VezIn& io, const StaffBlock& header, int fileOffset, uint8_t* rec, int* fileLength);
  void ShowProgress();
  void ConvertAfterRead(int version);

  CScoreContext& m_ctx;
  CBufferedFile m_file;
  ScoreHeader* m_pHeader = nullptr;
  std::vector<uint8_t> m_stream;  // one staff's records, reused
  uint16_t m_wHighestId = 0;
  ProgressScope* m_pProgress = nullptr;
};

void VezReader::Load(CTextStyleLib& styles, DrumTrackList& drums) {
  const uint32_t magic = m_file.ReadTag();
  if (magic != kVezMagic && magic != kVezOldMagic) throw VezDamaged{kStrIncorrectFormat, kMbIconStop};
  const int version = m_file.ReadBE16();
  if (!CheckFileVersion(version)) throw VezDamaged{kStrIncorrectVersion, kMbIconStop};
  VezIn io(m_file, version);

  ProgressScope progress;
  m_pProgress = &progress;
  CScoreStore* store = m_ctx.m_pStore;
  m_pHeader = store ? InitScoreStore(store) : nullptr;
  if (!m_pHeader) throw VezDamaged{0};
  m_ctx.m_pHeader = m_pHeader;
  ScoreHeader& h = *m_pHeader;

  ReadTextStyles(io, styles);
  vez::StaveTemplateFields(io, h.m_StaveTemplates);
  vez::InstrumentFields(io, h.m_Instruments);
  if (version >= 292) ReadDrumTracks(io, drums);
  vez::PageFormatFields(io, h.m_PageFormat);
  if (version < 276) {  // 264-275: a staff list of an older layout, read and dropped
    StaffList dropped{};
    vez::StaffListFields(io, dropped);
  }
  vez::ScoreFields(io, h, [&] { ReadTempoCurve(io); });
  const int parts = h.m_nPartCount;
  h.m_nPartCount = 0;  // counts up as the parts are attached
  for (int j = 0; j < parts; ++j) ReadScorePart(io, j);

  ConvertAfterRead(version);
  if (version < 287) ScoreMidi().InitAllVoiceSettings(m_pHeader);
  if (version < 276) ScoreMidi().AssignVoiceChannels(m_pHeader);
}

void VezReader::ReadTextStyles(VezIn& io, CTextStyleLib& styles) {
  if (io.v < 267) return;  // 264-266: no styles; the five built-in ones stay
  const int count = m_file.ReadBE16();
  if (io.v <= 297 && count < kOldStylesInFile) throw VezDamaged{};
  if (size_t(count) * kTextStyleBytes > m_file.Remaining()) throw CFileException{m_file.GetFilePath()};
  uint8_t bytes[kTextStyleBytes];
  auto next = [&] {
    m_file.ReadBytes(bytes, sizeof bytes);
    return vez::DecodeTextStyle(bytes);
  };
  if (io.v >= 298) {
    styles.Truncate(0);
    for (int i = 0; i < count; ++i) styles.Add(next());
    return;
  }
  // 267-297: the file's first two styles are the default and lyric styles, under their
  // current names; the built-in title, composer and instrument-name styles follow them, then
  // the file's other styles.
  const uint32_t names[kOldStylesInFile] = {kStrDefaultStyleName, kStrLyricStyleName};
  for (int i = 0; i < kOldStylesInFile; ++i) {
    TextStyle style = next();
    style.m_strName = LoadString(names[i]);
    styles.Set(i, style);
  }
  for (int i = kOldStylesInFile; i < count; ++i) styles.Add(next());
}

void VezReader::ReadDrumTracks(VezIn& io, DrumTrackList& drums) {
  drums.RemoveAll();
  auto name = [&] {
    const size_t length = m_file.ReadBE16();
    if (length > m_file.Remaining()) throw CFileException{m_file.GetFilePath()};
    std::string s(length, '\0');
    m_file.ReadBytes(s.data(), length);
    return s;
  };
  if (io.v <= 295) {  // 292-295: at most one style, over the whole score
    std::string style = name();
    if (!style.empty()) drums.Add(style, 0, kDrumTrackToEnd);
    return;
  }
  const int count = m_file.ReadBE16();
  for (int i = 0; i < count; ++i) {
    const auto first = int32_t(m_file.ReadBE32());
    const auto last = int32_t(m_file.ReadBE32());
    drums.Add(name(), first, last);
  }
}

void VezReader::ReadTempoCurve(VezIn&) {
  ScoreHeader& h = *m_pHeader;
  const auto size = int16_t(m_file.ReadBE16());
  if (size < 0) throw VezDamaged{};
  if (size_t(size) > m_file.Remaining()) throw CFileException{m_file.GetFilePath()};
  h.m_nTempoCurveSize = 0;
  if (size == 0) return;
  h.m_hTempoCurve = MemAlloc(kMemMovableZero, size_t(size));
  if (!h.m_hTempoCurve) {
    ReportStoreOutOfMemory();
    throw VezDamaged{0};
  }
  // The header keeps the block locked, with its address, as long as it holds it.
  h.m_pTempoCurve = MemLock(h.m_hTempoCurve);
  if (!h.m_pTempoCurve) throw VezDamaged{0};
  m_file.ReadBytes(h.m_pTempoCurve, size_t(size));
  h.m_nTempoCurveSize = size;
}

// Makes the block of a level and attaches it to its parent as child `index` before anything
// is read into it, so that the store can free a partial score; then reads its fields and its
// children. The child count read with the fields counts up again as the children are attached.
template <class Block, class Fields, class Child>
void ReadLevel(int depth, MemHandle* slots, int16_t* count, int index, Fields fields, int16_t Block::*children,
               Child child) {
  const MemHandle handle = CreateScoreBlock(depth);
  if (!handle) throw VezDamaged{0};  // out of memory: message shown
  slots[index] = handle;
  *count = int16_t(index + 1);
  MemLockGuard lock(handle);
  if (!lock) throw VezDamaged{0};
  Block& block = *lock.as<Block>();
  fields(block);
  const int n = block.*children;
  block.*children = 0;
  for (int i = 0; i < n; ++i) child(block, i);
}

void VezReader::ReadScorePart(VezIn& io, int index) {
  ReadLevel(
      kDepthPart, m_pHeader->m_ahPart, &m_pHeader->m_nPartCount, index, [&](ScorePart& p) { vez::PartFields(io, p); },
      &ScorePart::m_nPageCount, [&](ScorePart& p, int i) { ReadPage(io, p, i); });
}

void VezReader::ReadPage(VezIn& io, ScorePart& part, int index) {
  ReadLevel(
      kDepthPage, part.m_ahPage, &part.m_nPageCount, index, [&](ScorePage& g) { vez::PageFields(io, g); },
      &ScorePage::m_nSystemCount, [&](ScorePage& g, int i) { ReadSystem(io, g, i); });
}

void VezReader::ReadSystem(VezIn& io, ScorePage& page, int index) {
  ReadLevel(
      kDepthSystem, page.m_ahSystem, &page.m_nSystemCount, index, [&](ScoreSystem& s) { vez::SystemFields(io, s); },
      &ScoreSystem::m_nStaffCount, [&](ScoreSystem& s, int i) { ReadStaffBlock(io, s, i); });
}

void VezReader::ReadStaffBlock(VezIn& io, ScoreSystem& system, int index) {
  StaffBlock header{};
  vez::StaffHeaderFields(io, header);
  // The block's words as the file states them must add up before anything is read by them.
  const int capacity = header.m_nCapacity;
  const int used = header.m_nUsed;
  const int pool = header.m_nPoolSize;
  if (capacity < kNewStaffBlockBytes || capacity > kMaxStaffBlockBytes || used <= 0 || header.m_nFree < 0 ||
      pool < kEmptyPoolBytes || header.m_nLastRecord < 0 || header.m_nLastRecord >= used ||
      kStaffBlockHeaderBytes + used + header.m_nFree + pool != capacity)
    throw VezDamaged{};

  int finalCapacity = capacity;
  int last = -1;
  int16_t voices[4] = {};
  ReadRecords(io, header, &finalCapacity, &last, voices);

  const MemHandle handle = MemAlloc(kMemMovableZero, size_t(finalCapacity));
  if (!handle) {
    ReportStoreOutOfMemory();
    throw VezDamaged{0};
  }
  system.m_ahStaff[index] = handle;
  system.m_nStaffCount = int16_t(index + 1);
  MemLockGuard lock(handle);
  if (!lock) throw VezDamaged{0};
  auto* sb = lock.as<StaffBlock>();
  std::memcpy(sb, &header, sizeof header);
  sb->m_nCapacity = int16_t(finalCapacity);
  sb->m_nUsed = int16_t(m_stream.size());
  sb->m_nLastRecord = int16_t(last);
  sb->m_nFree = int16_t(finalCapacity - kStaffBlockHeaderBytes - int(m_stream.size()) - pool);
  sb->m_nVoiceStems0 = voices[0];
  sb->m_nVoiceStems1 = voices[1];
  sb->m_nVoiceStems2 = voices[2];
  sb->m_nVoiceStems3 = voices[3];
  std::memcpy(sb->RecordArea(), m_stream.data(), m_stream.size());
  if (io.v >= 266) m_file.ReadBytes(sb->Bytes() + finalCapacity - pool, size_t(pool));  // else four zeros
  if (!CheckStaffBlockImage(sb->Bytes(), size_t(finalCapacity))) throw VezDamaged{};
  ShowProgress();
}

void VezReader::ReadRecords(VezIn& io, const StaffBlock& header, int* capacity, int* last, int16_t voices[4]) {
  const int used = header.m_nUsed;
  const int pool = header.m_nPoolSize;
  m_stream.clear();
  int fileOffset = 0;  // where the next record stands in the file's terms
  while (fileOffset < used) {
    // The free bytes as the block would count them with this record read in place: the
    // records not yet read still hold their file lengths. Fewer than 128: the block grows.
    auto freeBytes = [&] {
      return *capacity - kStaffBlockHeaderBytes - pool - int(m_stream.size()) - (used - fileOffset);
    };
    while (freeBytes() < kRecordGrowFree && *capacity + kStaffBlockGrowBytes <= kMaxStaffBlockBytes)
      *capacity += kStaffBlockGrowBytes;
    // A block that cannot hold its records would lose the rest of them and read them as
    // what follows: the file is refused instead.
    if (freeBytes() < kRecordGrowFree) throw VezDamaged{kStrOldVersionProblems, kMbIconWarning};

    uint8_t rec[kMaxRecordBytes + 1] = {};
    int fileLength = 0;
    const int kept = ReadRecord(io, header, fileOffset, rec, &fileLength);
    const uint32_t tag = RecU32(rec, 0);
    const bool end = tag == kTagStaffEnd;
    fileOffset += fileLength;
    if (!kept) continue;  // dropped: the next record takes its place
    const int kind = KindOfTag(tag);
    if (kind >= 0 && CarriesId(kind)) m_wHighestId = std::max(m_wHighestId, RecU16(rec, kGroupIdOffset));
    if (kind == SK_STEM) ++voices[rec[19] & 3];  // the voice byte; bit 6 is no part of the voice
    if (io.v < 266 && IsCurveKind(kind)) ConvertOldCurve(rec, kind == SK_TIE || kind == SK_TIE_END);
    if (end) *last = int(m_stream.size());
    m_stream.insert(m_stream.end(), rec, rec + kept);
  }
  if (*last < 0) throw VezDamaged{};
  while (*capacity - kStaffBlockHeaderBytes - pool - int(m_stream.size()) < 0) {
    if (*capacity + kStaffBlockGrowBytes > kMaxStaffBlockBytes)
      throw VezDamaged{kStrOldVersionProblems, kMbIconWarning};
    *capacity += kStaffBlockGrowBytes;
  }
}

int VezReader::ReadRecord(VezIn& io, const StaffBlock& header, int fileOffset, uint8_t* rec, int* fileLength) {
  uint32_t tag = m_file.ReadTag();
  if (tag == kTagOldPedalLineEnd) tag = kTagPedalLineEnd;  // the older tag, same layouts
  SetRecU32(rec, 0, tag);
  vez::RecordHeaderFields(io, rec);
  *fileLength = rec[kRecordLengthOffset];
  const int headerBytes = vez::RecordHeaderBytes(tag);
  // The record chain of the file: staff-begin first, every record inside the used bytes,
  // staff-end exactly at the end and at the block's end word.
  const int used = header.m_nUsed;
  const bool end = tag == kTagStaffEnd;
  if (*fileLength < headerBytes || fileOffset + *fileLength > used) throw VezDamaged{};
  if ((fileOffset == 0) != (tag == kTagStaffBegin)) throw VezDamaged{};
  if (end != (fileOffset == header.m_nLastRecord) || end != (fileOffset + *fileLength == used)) throw VezDamaged{};
  const int kind = KindOfTag(tag);
  const int layout = kind >= 0 ? vez::RecordBody(io, rec, kind) : 0;
  if (layout > 0) {
    // A record of an older layout takes the current one's length.
    rec[kRecordLengthOffset] = uint8_t(layout);
    return layout;
  }
  // No layout: the rest of the record as its length byte states it.
  io.Raw(rec + headerBytes, size_t(*fileLength - headerBytes));
  if (kind >= 0) return *fileLength;  // "sfzd" and "sfz^" are kept as they are
  if (MessageBoxId(kStrUnknownChunkRead, kMbYesNo | kMbIconWarning, 0, vez::TagText(tag)) != kIdYes)
    throw VezDamaged{0};
  return 0;
}

void VezReader::ShowProgress() {
  if (!m_pProgress->IsOpen()) return;
  const auto pos = int(uint64_t(m_file.GetPosition()) * kProgressScale / std::max<size_t>(m_file.GetLength(), 1));
  if (!SetProgressPos(pos)) throw VezDamaged{0};  // the display went away: the load stops
}

void VezReader::ConvertAfterRead(int version) {
  ScoreHeader* h = m_pHeader;
  LeaveToHeader(h, kWalkRow);
  while (GoToPart(h, kWalkRow, kStepNext)) {
    while (GoToPage(h, kWalkRow, kStepNext)) {
      while (GoToSystem(h, kWalkRow, kStepNext)) {
        while (GoToStaff(h, kWalkRow, kStepNext)) {
          if (version < 295) {  // 264-294: hyphens on the following syllable
            ConvertOldLyrics(m_ctx, kWalkRow);
            m_ctx.Editor().LayoutLyrics(m_ctx, kWalkRow);
          }
          if (version < 298) ShiftTextStyles(m_ctx, kWalkRow);  // 264-297: three styles fewer
        }
        UpdateStaffVoiceLinks(h, kWalkRow);
      }
    }
  }
  LeaveToHeader(h, kWalkRow);
}

}  // namespace

bool LoadVEZFromMemory(CScoreContext& context, DrumTrackList& drums, std::string_view bytes, const std::string& name) {
  CTextStyleLib styles;
  DrumTrackList fileDrums;
  ScoreHeader* const previousHeader = context.m_pHeader;
  try {
    VezReader reader(context, bytes, name);
    reader.Load(styles, fileDrums);
    // Nothing of the file reaches the context before the whole file was read.
    context.m_TextStyles = std::move(styles);
    drums = std::move(fileDrums);
    if (context.m_pTempoBuffer) context.m_pTempoBuffer->AttachScore(&context, false);
    RaiseSymbolIds(context.m_pStore, reader.HighestId());
    SetUnitsFromPageFormat(context.m_pHeader);
    return true;
  } catch (const CFileException& e) {
    // The file ended before what it announces: said as what is wrong with it.
    MessageBoxId(kStrCannotOpen, kMbOk | kMbIconStop, 0, e.m_strPath,
                 bytes.empty() ? "The file is empty."
                               : "The file ends before the score it announces (it is cut short or damaged).");
  } catch (const VezDamaged& d) {
    // The refusal's own words, under the name of the file they are said of.
    if (d.m_nMessage)
      MessageBoxId(kStrCannotOpen, kMbOk | (d.m_nStyle ? d.m_nStyle : kMbIconStop), 0, name, LoadString(d.m_nMessage));
  } catch (const std::bad_alloc&) {
    ReportStoreOutOfMemory();
  }
  context.m_pHeader = previousHeader;
  return false;
}

bool LoadVEZ(CScoreContext& context, DrumTrackList& drums, const std::string& path) {
  std::string bytes;
  std::error_code ec;
  if (!CBufferedFile::LoadWhole(path, bytes, ec)) {
    MessageBoxId(kStrCannotOpen, kMbOk | kMbIconStop, 0, path, ec.message());
    return false;
  }
  return LoadVEZFromMemory(context, drums, bytes, path);
}

}  // namespace vuvoze
