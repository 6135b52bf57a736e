// Writing VEZ score files: the newest version, encoded whole in memory from the store's
// blocks (walked by handle, no cursor row moves), then saved whole.

#include <vector>

#include "midi/drum_tracks.h"
#include "platform/core/files.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "scorefile/staff_block_check.h"
#include "scorefile/vez_fields.h"
#include "scorefile/vez_file.h"
#include "store/store.h"

namespace vuvoze {
namespace {

using vez::VezDamaged;
using vez::VezOut;

// Goes through the same vez field functions as VezReader, with a VezOut where the reader has a
// VezIn. The calls in Write must therefore keep the order of those in VezReader::Load.
class VezWriter {
 public:
  // Tags, counts and raw bytes go out through m_file, fields through m_io. Both are set on the
  // same file, so the order of calls is the order of the bytes.
  explicit VezWriter(CBufferedFile& file) : m_file(file), m_io(file) {}
  // Throws VezDamaged for a score that breaks the store's invariants.
  void Write(CScoreContext& context, const DrumTrackList& drums);

 private:
  void WriteTextStyles(const CTextStyleLib& styles);
  void WriteDrumTracks(const DrumTrackList& drums);
  void WriteTempoCurve(ScoreHeader& h);
  void WriteScorePart(MemHandle handle);
  void WriteStaffBlock(MemHandle handle);

  CBufferedFile& m_file;
  VezOut m_io;
};

// The block of a handle, locked for a scope; VezDamaged when the handle names none.
class Locked : public MemLockGuard {
 public:
  // The test stands here so that users of as() need none. When it throws, the base is already
  // constructed and its destructor still runs.
  explicit Locked(MemHandle h) : MemLockGuard(h) {
    if (!get()) throw VezDamaged{};
  }
};

void VezWriter::Write(CScoreContext& context, const DrumTrackList& drums) {
  ScoreHeader* h = context.GetScore();
  if (!h) throw VezDamaged{};
  m_file.WriteTag(kVezMagic);
  m_file.WriteBE16(kVezVersion);
  WriteTextStyles(context.m_TextStyles);
  vez::StaveTemplateFields(m_io, h->m_StaveTemplates);
  vez::InstrumentFields(m_io, h->m_Instruments);
  WriteDrumTracks(drums);
  vez::PageFormatFields(m_io, h->m_PageFormat);
  // The curve is written from inside ScoreFields, at the point where the reader's callback takes
  // it.
  vez::ScoreFields(m_io, *h, [&] { WriteTempoCurve(*h); });
  // The part count went out with the score fields, so the parts follow without one of their own.
  for (int p = 0; p < h->m_nPartCount; ++p) WriteScorePart(h->m_ahPart[p]);
}

// The count has 16 bits: 65536 styles would be stated as 0. The built-in styles are written too,
// since the reader empties its list before adding the file's.
void VezWriter::WriteTextStyles(const CTextStyleLib& styles) {
  if (styles.Count() > 0xFFFF) throw VezDamaged{};
  m_file.WriteBE16(uint16_t(styles.Count()));
  uint8_t bytes[kTextStyleBytes];
  for (int i = 0; i < styles.Count(); ++i) {
    vez::EncodeTextStyle(*styles.Get(i), bytes);
    m_file.Write(bytes, sizeof bytes);
  }
}

void VezWriter::WriteDrumTracks(const DrumTrackList& drums) {
  if (drums.Count() > 0xFFFF) throw VezDamaged{};
  m_file.WriteBE16(uint16_t(drums.Count()));
  for (const DrumTrackDef& d : drums.Definitions()) {
    // A name of 65537 bytes would be stated as 1 byte long, and its rest read as the next
    // definitions.
    if (d.m_strStyle.size() > 0xFFFF) throw VezDamaged{};
    m_file.WriteBE32(uint32_t(d.m_nFirstMeasure));
    m_file.WriteBE32(uint32_t(d.m_nLastMeasure));
    m_file.WriteBE16(uint16_t(d.m_strStyle.size()));
    m_file.Write(d.m_strStyle.data(), d.m_strStyle.size());
  }
}

void VezWriter::WriteTempoCurve(ScoreHeader& h) {
  // Without a handle the size counts as 0, whatever the header says.
  const int size = h.m_hTempoCurve ? h.m_nTempoCurveSize : 0;
  if (size < 0 || (size > 0 && MemSize(h.m_hTempoCurve) < size_t(size))) throw VezDamaged{};
  m_file.WriteBE16(uint16_t(size));
  // An absent curve must leave here, as Locked throws for a handle that names no block.
  if (size == 0) return;
  Locked curve(h.m_hTempoCurve);
  m_file.Write(curve.get(), size_t(size));
}

// Each parent stays locked while its children are written, because the references point into its
// block. An exception releases the locks on its way out.
void VezWriter::WriteScorePart(MemHandle handle) {
  Locked part(handle);
  ScorePart& p = *part.as<ScorePart>();
  vez::PartFields(m_io, p);
  for (int g = 0; g < p.m_nPageCount; ++g) {
    Locked page(p.m_ahPage[g]);
    ScorePage& pg = *page.as<ScorePage>();
    vez::PageFields(m_io, pg);
    for (int s = 0; s < pg.m_nSystemCount; ++s) {
      Locked system(pg.m_ahSystem[s]);
      ScoreSystem& sys = *system.as<ScoreSystem>();
      vez::SystemFields(m_io, sys);
      for (int t = 0; t < sys.m_nStaffCount; ++t) WriteStaffBlock(sys.m_ahStaff[t]);
    }
  }
}

void VezWriter::WriteStaffBlock(MemHandle handle) {
  Locked block(handle);
  auto* sb = block.as<StaffBlock>();
  // The loop below takes lengths from the block untested, and a zero length would never let it
  // end, so the image is checked before any of it is written.
  if (!CheckStaffBlockImage(sb->Bytes(), MemSize(handle))) throw VezDamaged{};
  vez::StaffHeaderFields(m_io, *sb);
  const uint8_t* area = sb->RecordArea();
  for (int off = 0; off < sb->m_nUsed;) {
    const int length = area[off + kRecordLengthOffset];
    // The fields work on a zero-filled copy, so bytes past the record's length read as zero and
    // not as the next record.
    uint8_t rec[kMaxRecordBytes + 1] = {};
    std::memcpy(rec, area + off, size_t(length));
    const uint32_t tag = RecU32(rec, 0);
    m_file.WriteTag(tag);
    vez::RecordHeaderFields(m_io, rec);
    const int kind = KindOfTag(tag);
    if (kind < 0 || !vez::RecordBody(m_io, rec, kind)) {
      // No layout: the rest of the record as it lies in memory.
      const int headerBytes = vez::RecordHeaderBytes(tag);
      m_file.Write(rec + headerBytes, size_t(length - headerBytes));
      if (kind < 0) MessageBoxId(kStrUnknownChunkSaved, kMbOk | kMbIconWarning, 0, vez::TagText(tag));
    }
    off += length;
  }
  // The pool ends the block: with a capacity of 1000 and a pool of 40 it starts at byte 960. The
  // free bytes before it are only stated in the header, not written.
  m_file.Write(sb->Bytes() + sb->m_nCapacity - sb->m_nPoolSize, size_t(sb->m_nPoolSize));
}

}  // namespace

bool EncodeVEZ(CScoreContext& context, const DrumTrackList& drums, std::string& out) {
  CBufferedFile file;
  try {
    VezWriter(file).Write(context, drums);
  } catch (const VezDamaged&) {
    out.clear();
    return false;
  }
  out = std::move(file.Written());
  return true;
}

// The score is encoded in full before the path is touched, so a refused score leaves the file
// there as it was.
bool SaveVEZ(CScoreContext& context, const DrumTrackList& drums, const std::string& path) {
  std::string bytes;
  if (!EncodeVEZ(context, drums, bytes)) {
    MessageBoxId(kStrUnableToWrite, kMbOk | kMbIconStop, 0, path, LoadString(kStrFileCorrupted));
    return false;
  }
  std::error_code ec;
  const bool saved = files::SaveFileAtomically(
      path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }, ec);
  if (!saved) MessageBoxId(kStrUnableToWrite, kMbOk | kMbIconStop, 0, path, ec.message());
  return saved;
}

}  // namespace vuvoze
