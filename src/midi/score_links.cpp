// The links of a sequence that belongs to a score: colours, instruments and voices read from
// the score, settings, levels, velocities, the tempo and staff names written back into it,
// and the refresh of the sequence from the score. The score side is the score-to-MIDI
// conversion's (scoremidi/score_midi_api.h); the application answers which document is the
// score and how scores are coloured (sequencer_hooks.h). Without a linked score every link
// does nothing.

#include <algorithm>

#include "midi/mid_doc.h"
#include "midi/sequencer_hooks.h"
#include "midi/song_edits.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "scoremidi/score_midi_api.h"

namespace vuvoze {
namespace {

constexpr int kSchemeWithoutScore = 3;
constexpr int kSchemeOfModeZero = 5;
constexpr int kSchemePartColors = 2;
constexpr int kColorCounts[] = {4, 16, 256, 16, 4, 4};  // by scheme
constexpr int kColorsWithoutScore = 16;
constexpr int kPortsInMask = 8;
constexpr size_t kStaffNameSize = 41;  // at most 40 characters
constexpr uint16_t kAllKeys = 0xFFF;
constexpr int kKindAllFirst = 2;
constexpr int kKindAllLast = 14;

// The refresh question: the application's title, its text and three buttons.
constexpr uint32_t kStrAppTitle = 57344;
constexpr uint32_t kStrRefreshQuestion = 73;
constexpr uint32_t kStrSaveAsMidi = 24745;
constexpr uint32_t kStrRefreshAndContinue = 24746;
constexpr uint32_t kStrKeepMidi = 24747;

}  // namespace

int CMidDoc::GetColorScheme() const {
  if (!m_pLinkedScore) return kSchemeWithoutScore;
  // Only the low two bits of the mode count, and 0 becomes scheme 5. With a linked score the
  // result is therefore 1, 2, 3 or 5: a mode of 6 gives 2, a mode of 4 gives 5.
  int mode = SequencerHooks().ScoreColorMode() & 3;
  return mode ? mode : kSchemeOfModeZero;
}

int CMidDoc::GetColorCount() const {
  if (!m_pLinkedScore) return kColorsWithoutScore;
  int scheme = GetColorScheme();
  // The part colour scheme has as many colours as the score has instruments, so it returns before
  // the table is read and the table's entry for it is not used. The cast is there because the
  // score interface takes a document that is not const.
  if (scheme == kSchemePartColors) return ScoreMidi().ScoreInstrumentCount(const_cast<CMidDoc&>(*this));
  return kColorCounts[scheme];
}

int32_t CMidDoc::GetScorePartColor(int index) {
  if (!m_pLinkedScore) return 0;
  int count = ScoreMidi().ScoreInstrumentCount(*this);
  if (count <= 0) return -1;
  // The remainder is taken twice because % keeps the sign of a negative index. With 3 instruments,
  // index -1 gives (-1 + 3) % 3 = 2 and index 4 gives 1, so the score is asked for an index in
  // range.
  return ScoreMidi().ScoreInstrumentColor(*this, ((index % count) + count) % count);
}

uint8_t CMidDoc::GetScoreInstrumentByte(int index) {
  if (!m_pLinkedScore) return 0;
  if (index < 0 || index >= ScoreMidi().ScoreInstrumentCount(*this)) return 0;
  return ScoreMidi().ScoreInstrumentByte(*this, index);
}

int CMidDoc::SetScorePartInstrument(const ScorePartSettings& settings) {
  if (!m_pLinkedScore) return 0;
  if (settings.nInstrument < 0 || settings.nInstrument == 255) return 0;
  if (settings.nPart < 0 || settings.nPart == 255 || settings.nStaff < 0 || settings.nStaff == 255)
    return settings.nPart;
  bool moved = ScoreMidi().ApplyScorePartSettings(*this, settings);
  // 255 means "leave unchanged", except for nPan and nFurther, where 127 does. A call that names
  // just the instrument, part and staff is still applied to the score but does not refresh the
  // track strips.
  bool anything = settings.nProgram != 255 || settings.nMute != 255 || settings.nSolo != 255 ||
                  settings.nVolume != 255 || settings.nPan != 127 || settings.nFurther != 127 || settings.nLock != 255;
  if (moved && anything) SequencerHooks().RefreshTrackStrips(*this, kAllKeys, kKindAllFirst, kKindAllLast);
  return moved ? 1 : 0;
}

int CMidDoc::WriteLevelsToScore() {
  if (!m_pLinkedScore) return 0;
  IScoreMidi& score = ScoreMidi();
  uint8_t ports = m_Env.Devices.SelectedOutputPorts();
  bool changed = false;
  // k numbers the selected ports, not the device ports, since the score keeps its master levels by
  // selection order. With ports 0 and 2 selected (mask 5), port 2 is compared with and written to
  // level 1.
  int k = 0;
  for (int port = 0; port < kPortsInMask; ++port) {
    if (!(ports & (1u << port))) continue;
    uint8_t level = m_Env.Devices.Port(port).Level();
    if (level != score.ScoreMasterLevel(*this, k)) {
      score.WriteScoreMasterLevel(*this, k, level);
      changed = true;
    }
    ++k;
  }
  if (m_nGeneralValue != score.ScoreGeneralValue(*this)) {
    score.WriteScoreGeneralValue(*this, m_nGeneralValue);
    changed = true;
  }
  // Each value is written only when it differs, so a call that finds everything equal leaves the
  // score document unmodified and returns 0.
  if (changed)
    if (CDocumentBase* document = GetScoreDocument()) document->SetModifiedFlag(true);
  return changed ? 1 : 0;
}

int CMidDoc::WriteNoteToScore(const CMidiEvent& event) {
  if (!m_pLinkedScore) return 0;
  uint8_t part, page, system, staff;
  if (event.GetScoreAddress(&part, &page, &system, &staff) < 0) return 0;  // no score link
  ScoreMidi().WriteScoreNoteVelocity(*this, event);
  return 1;
}

int CMidDoc::WriteTempoToScore() {
  if (!m_pLinkedScore) return 0;
  IScoreMidi& score = ScoreMidi();
  // The curve has to be read before the write, or undo would bring back the new tempo instead of
  // the old one. A failed write returns before anything is recorded.
  std::vector<uint8_t> before = score.ScoreTempoCurve(*this);
  if (!score.WriteTempoToScore(*this)) return 0;
  CScoreTempoOp(*this, std::move(before)).RecordSelf();
  return 1;
}

int CScoreTempoOp::UndoSelf(CUndoRecord&) {
  if (!m_pDoc) return 0;
  IScoreMidi& score = ScoreMidi();
  // Undo and redo share this method: the curve in force is read first and takes the place of the
  // restored one, so the next call swaps them back. m_Curve is replaced only after the restore
  // succeeded, which keeps the snapshot when it fails.
  std::vector<uint8_t> now = score.ScoreTempoCurve(*m_pDoc);
  if (!score.RestoreScoreTempoCurve(*m_pDoc, m_Curve)) return 0;
  m_Curve = std::move(now);
  return 1;
}

int CMidDoc::GetScoreVoiceOfTrack(int track) {
  if (!m_pLinkedScore) return 0;
  int row = 0, voice = 0;
  // The score knows voices by staff row and voice, so the track number is translated first.
  GetVoiceOfTrack(track, &row, &voice);
  return ScoreMidi().ScoreVoiceOfTrack(*this, row, voice);
}

int CMidDoc::SetScoreTempo(int tempo) {
  if (!m_pLinkedScore) return 0;
  IScoreMidi& score = ScoreMidi();
  // The sign of the tempo the score holds is kept and only its size is replaced: with -120 in the
  // score, setting 90 writes -90.
  score.SetScoreTempo(*this, score.ScoreTempo(*this) < 0 ? -tempo : tempo);
  return 1;
}

int CMidDoc::SetScoreStaffName(int track) {
  if (!m_pLinkedScore) return 0;
  const CMidiTrack* named = m_Song.GetTrack(track);
  if (!named) return 0;
  ScoreMidi().TrackRenamedInScore(*this, track, named->GetDisplayName(4, kStaffNameSize));
  return 1;
}

CDocumentBase* CMidDoc::GetScoreDocument() {
  // This tests the score key, not m_pLinkedScore as the other links do. The result can be null,
  // which callers have to check, as WriteLevelsToScore does.
  if (!m_pScoreKey) return nullptr;
  return SequencerHooks().GetScoreDocument(*this);
}

bool CMidDoc::MayDropHandEdits(bool refreshIsDefault) {
  // Without a linked score or without changes there is nothing to lose, so the user is not asked.
  if (!m_pLinkedScore || !IsModified()) return true;
  IUserInterface::Labels labels{LoadString(kStrSaveAsMidi), LoadString(kStrRefreshAndContinue),
                                LoadString(kStrKeepMidi)};
  // The default button is named twice, as a number and as a style flag. Both must point to the
  // same button.
  const int defButton = refreshIsDefault ? 2 : 1;
  const unsigned style = kMbYesNoCancel | kMbIconQuestion | (refreshIsDefault ? kMbDefButton2 : 0);
  const int answer = Ui().LabelledMessageBox(LoadString(kStrRefreshQuestion), LoadString(kStrAppTitle), {}, style,
                                             labels, defButton, 7, nullptr);
  if (answer == kIdNo) return true;  // Refresh and Continue
  // Save as MIDI keeps the edits in a file the user names first; cancelling that keeps them
  // here.
  if (answer == kIdYes) return SequencerUi().SaveSequenceAs(*this);
  return false;  // Keep MIDI, or the box closed
}

int CMidDoc::RefreshFromScore(bool ask, bool makeRefreshDefault) {
  if (!m_pLinkedScore) return 0;
  // The punch range is not part of the score, so it is held here and put back after the rebuild,
  // whatever the rebuild does to the two fields.
  int32_t punchIn = m_nPunchIn, punchOut = m_nPunchOut;
  if (ask && !MayDropHandEdits(makeRefreshDefault)) return 0;
  if (!ScoreMidi().RebuildFromScore(*this)) return 0;
  BuildLyricTables();
  // The sequence now matches the score and holds no hand edits, so the next refresh has nothing to
  // ask about. A refused question or a failed rebuild returns earlier and leaves the flag as it
  // was.
  SetModifiedFlag(false);
  m_nPunchIn = punchIn;
  m_nPunchOut = punchOut;
  return 1;
}

}  // namespace vuvoze
