#pragma once
// A score built in code for the score-file tests, the fuzz seeds and the benchmarks: every
// score-wide field set, text styles with fonts, drum tracks, a tempo curve, and on every
// staff one record of every kind of the kind table (its fields filled with a pattern), a
// text with its string and chord columns with lyrics. Free of any test framework.
//
// Two things are set the way the reader leaves them, since the file does not carry them
// otherwise: the part flag byte holds the value 4 in its low bits, and the drum tracks end
// where the next one begins.

#include <cstdio>
#include <cstring>
#include <memory>

#include "document/score_doc_services.h"
#include "midi/drum_tracks.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_format.h"
#include "store/staff_builder.h"
#include "store/store_fixture.h"

namespace vuvoze::test {

// The fields of record bytes from `first` to the record's end get a pattern of the kind and
// the place, none of them 0.
inline void FillRecordPattern(uint8_t* rec, int first, int seed) {
  const int length = rec[kRecordLengthOffset];
  for (int i = first; i < length; ++i) rec[i] = uint8_t(1 + (seed * 31 + i * 7) % 250);
}

// The ids kept in word +16 of the records that carry ids: 40 is the highest.
constexpr uint16_t kTestHighestId = 40;

class VezTestScore {
 public:
  explicit VezTestScore(const ScoreShape& shape = {2, 2, 2, 2}) : score(shape) {
    context = std::make_unique<CScoreContext>(score.store, score.header);
    ok = score.ok() && Fill();
  }

  TestScore score;
  std::unique_ptr<CScoreContext> context;
  DrumTrackList drums;
  bool ok = false;

 private:
  bool Fill() {
    ScoreHeader* h = score.header;
    LoadDefaultInstruments(&h->m_Instruments);
    h->m_Instruments.m_aEntry[3].m_bDrum = 1;
    std::strcpy(h->m_szTitle, "A score of every kind");
    std::strcpy(h->m_szComposer, "Its builder");
    h->m_nTempo = 96;
    h->m_nMeasureOffset = 2;
    h->m_nTempoNote = 3;
    for (int i = 0; i < 32; ++i) h->m_Playback.m_aPortVolume[i] = uint8_t(60 + i);
    h->m_Playback.m_aLockCount[3][4] = 7;
    h->m_Playback.m_nSoloPort = 255;
    h->m_Playback.m_nGeneralTranspose = 99;
    if (!AddTempoCurve(h)) return false;
    TextStyle style;
    style.m_strName = "Chorus";
    style.m_dwColor = 0x00112233;
    style.m_dwExtra = 0xCAFE;
    for (int i = 0; i < kTextStyleFontBytes; ++i) style.m_aFont[size_t(i)] = uint8_t(i + 1);
    context->m_TextStyles.Add(style);
    drums.Add("Rock", 0, 19);
    drums.Add("Swing", 20, kDrumTrackToEnd);

    int seed = 0;
    for (int p = 0; p < score.shape().parts; ++p) {
      LeaveToHeader(h, 0);
      GoToPart(h, 0, p);
      ScorePart* part = h->m_aRow[0].m_pPart;
      part->m_aSettingBytes[1] = kPartFlagValue;
      part->m_nSetting = int16_t(100 + p);
      std::snprintf(part->m_Staves.m_aStaff[0].m_szName, 128, "Violin %d", p + 1);
      part->m_Staves.m_aVoice[1][2].m_aBytes[3] = 9;
    }
    bool filled = true;
    ForEachStaff(h, 1, [&](int p, int g, int s, int t) {
      EnterStaff(h, 0, p, g, s, t);
      if (t == 0 && s == 0) std::snprintf(GetPageImageName(h, 0), 256, "page%d%d.tif", p, g);
      filled = filled && FillStaff(h, ++seed);
    });
    if (!filled) return false;
    for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(h, r);
    return true;
  }

  bool AddTempoCurve(ScoreHeader* h) {
    constexpr int kPoints = 3, kPointBytes = 10;
    h->m_hTempoCurve = MemAlloc(kMemMovableZero, kPoints * kPointBytes);
    h->m_pTempoCurve = MemLock(h->m_hTempoCurve);
    if (!h->m_pTempoCurve) return false;
    for (int i = 0; i < kPoints * kPointBytes; ++i) static_cast<uint8_t*>(h->m_pTempoCurve)[i] = uint8_t(i * 3);
    h->m_nTempoCurveSize = kPoints * kPointBytes;
    return true;
  }

  // One record of every kind but the staff frame, then a text and two lyrics. False when a
  // record cannot be made.
  bool FillStaff(ScoreHeader* h, int seed) {
    StaffBuilder b(h, 0);
    for (int kind = 0; kind < SK_KIND_COUNT; ++kind) {
      if (kind == SK_STAFF_BEGIN || kind == SK_STAFF_END) continue;
      const int at = b.Append(kind, 10 + kind * 20, 12);
      if (at < 0) {
        std::fprintf(stderr, "kind %d refused\n", kind);
        return false;
      }
      uint8_t* rec = b.At(at);
      const uint32_t tag = RecU32(rec, 0);
      const bool rect = char(tag >> 24) != '~' && char(tag >> 24) != '^';
      FillRecordPattern(rec, rect ? kRecordHeaderBytes : 8, seed * 64 + kind);
      rec[5] = uint8_t(kind & 3);  // selected and hidden bits
      SetRecI16(rec, 6, int16_t(kind - 20));
      if (rect && rec[kRecordLengthOffset] > 17) SetRecI16(rec, 16, int16_t(kind < 16 ? kind + 1 : (kind % 39) + 1));
    }
    // Chord columns with lyrics and a text with its string.
    CTextPool pool(context.get(), 0);
    const int text = b.Append(SK_TEXT, 900, 40);
    const int id = pool.Add("Allegro");
    SetRecU16(b.At(text), kTextIdOffset, uint16_t(id));
    pool.SetStyleIndex(id, 5);
    for (const char* syllable : {"\x04\x0Dla", "\x04\x0Ela\x04\x0Dho"}) {
      const int column = b.Append(SK_CHORD_COLUMN, 1000, 20);
      if (column < 0) return false;
      const int lyric = pool.Add(syllable);
      SetRecU16(b.At(column), kColumnLyricOffset, uint16_t(lyric));
    }
    // The highest id of the staff.
    const int arpeggio = b.Append(SK_ARPEGGIO, 1100, 8);
    if (text < 0 || arpeggio < 0) return false;
    SetRecU16(b.At(arpeggio), kGroupIdOffset, kTestHighestId);
    return true;
  }
};

}  // namespace vuvoze::test
