// The commands of a sequence document and the operations its views forward to it: Delete,
// Copy, Cut, Paste and Paste Special, Select, Velocity/Duration, Program Change, Undo and
// Redo, the snap grid, the time and velocity formats, Instrument Settings and the Overlap
// Notes option. The dialogs are the user interface's (ISequencerUi); each operation here
// presets them, reads their answer and does the edit, as one undo step.

#include <algorithm>

#include "midi/mid_doc.h"
#include "midi/sequence_command_ids.h"
#include "midi/sequence_clipboard.h"
#include "midi/sequencer_hooks.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

// Options > Snap to: the command and the divisor of a whole note it snaps to (0: Nothing).
struct SnapEntry {
  uint32_t id;
  int divisor;
};
// Each triplet entry has 1.5 times the divisor of the plain value above it, so three notes fill
// the time of two. With 1920 ticks to the whole note, an eighth is 1920 / 8 = 240 ticks and its
// triplet 1920 / 12 = 160.
constexpr SnapEntry kSnapTable[] = {
    {ID_SNAP_NOTHING, 0},         {ID_SNAP_WHOLE, 1},     {ID_SNAP_HALF, 2},
    {ID_SNAP_QUARTER, 4},         {ID_SNAP_EIGHTH, 8},    {ID_SNAP_EIGHTH_TRIPLET, 12},
    {ID_SNAP_SIXTEENTH, 16},      {ID_SNAP_SIXTEENTH_TRIPLET, 24}, {ID_SNAP_32ND, 32},
    {ID_SNAP_32ND_TRIPLET, 48},
};

const SnapEntry* FindSnap(uint32_t id) {
  for (const SnapEntry& entry : kSnapTable)
    if (entry.id == id) return &entry;
  return nullptr;
}

// The wait cursor for one command.
class WaitCursor {
 public:
  // The destructor takes the cursor back on every return path, so commands create this object only
  // after their dialog has closed.
  WaitCursor() { Ui().WaitCursor(true); }
  ~WaitCursor() { Ui().WaitCursor(false); }
  // A copy would switch the cursor off a second time, while the first object still counts on it.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The track a view shows, 127 for none or all.
int TrackOfView(ISequenceView* view) {
  // An overview has no single track, so it answers like a missing view, as does a track number out
  // of range.
  if (!view || view->GetViewKind() == kViewOverview) return kNoTrack;
  int track = view->GetViewTrack();
  return track < 0 || track >= kMaxTracks ? kNoTrack : track;
}

}  // namespace

// ---- Edit ----

bool CMidDoc::HasSelectedEvents() const { return !m_Song.m_Selection.IsEmpty(); }

bool CMidDoc::CanPaste() const { return ClipboardHasMidiEdit(); }

bool CMidDoc::CanSelectRange() const {
  // An empty song, or one whose end time is unknown, leaves nothing to select.
  int32_t end = m_Song.GetEndTime();
  return end >= 1 && end != kNoTime;
}

int CMidDoc::OnEditDelete() {
  WaitCursor wait;
  return m_Song.DeleteSelection(true);
}

int CMidDoc::OnEditCopy() {
  WaitCursor wait;
  return m_Song.CopyToClipboard(kNoTime);
}

int CMidDoc::OnEditCut() {
  WaitCursor wait;
  // The group makes the copy and the deletion one undo step. The deletion depends on the copy's
  // success, so a failed copy leaves the events in place.
  BeginUndoGroup();
  int copied = m_Song.CopyToClipboard(kNoTime);
  if (copied) m_Song.DeleteSelection(true);
  EndUndoGroup();
  return copied;
}

int CMidDoc::OnEditPaste(ISequenceView* view) {
  WaitCursor wait;
  return m_Song.PasteFromClipboard(TrackOfView(view), kNoTime, 0);
}

int CMidDoc::OnEditUndo() {
  WaitCursor wait;
  // Undo and Redo are the same call with the two lists exchanged, so a change to one must be made
  // in the other too. The score notes are relinked after the events have been put back.
  int done = m_Song.m_Undo.UndoGroup(&m_Song.m_Redo);
  m_Song.RelinkScoreNotes(0xFF);
  return done;
}

int CMidDoc::OnEditRedo() {
  WaitCursor wait;
  int done = m_Song.m_Redo.UndoGroup(&m_Song.m_Undo);
  m_Song.RelinkScoreNotes(0xFF);
  return done;
}

int CMidDoc::OnEditPasteSpecial(ISequenceView* view, int track) {
  MidiEditHeader head;
  if (!ReadClipboardHeader(head)) return 0;
  PasteSpecialValues values;
  // The proposed start is rounded on a grid counted from the start of its measure. When no measure
  // is found, the selection start itself is the origin.
  int measure = m_MeasureMap.FindMeasure(m_nSelStart);
  int32_t origin = measure < 0 ? m_nSelStart : m_MeasureMap.GetMeasureStart(measure);
  values.strStart = FormatTime(RoundToGrid(m_nSelStart, origin, 0)).substr(0, kMaxTimeText);
  values.bAllToTrack = track != kNoTrack;
  // The header's track numbers are read as signed bytes, so a stored 0xFF becomes -1 rather than
  // track 255.
  values.nTrack = track != kNoTrack ? track : int8_t(head.nLowestTrack);
  values.nCount = head.nCount;
  values.nFirstTrack = int8_t(head.nLowestTrack);
  values.nLastTrack = int8_t(head.nHighestTrack);
  if (!SequencerUi().RunPasteSpecialDialog(*this, values)) return 0;
  // The track passed on only labels the view update for a new track; where the data go is decided
  // by the dialog's values.
  return PasteSpecial(values, view ? (view->GetViewKind() == kViewOverview ? kNoTrack : track) : track);
}

// Reads the clipboard afresh, so what is pasted is its content now, even if it changed after the
// dialog was preset from the header.
int CMidDoc::PasteSpecial(const PasteSpecialValues& values, int hintTrack) {
  MidiEditBlock block;
  if (!ReadClipboardBlock(block)) return 0;
  return PasteSpecialBlock(block, values, hintTrack);
}

// Works in a fixed order: compute the range to be covered, prepare the tracks, then paste each
// repetition. Bad input returns before the undo group opens; from there on, every exit has to
// close it.
int CMidDoc::PasteSpecialBlock(const MidiEditBlock& block, const PasteSpecialValues& values, int hintTrack) {
  WaitCursor wait;
  const MidiEditHeader& head = block.header;
  const int32_t typed = ParseTime(values.strStart);
  if (typed == kNoTime || head.nCount <= 0) return 0;
  const int repetitions = std::max(1, values.nRepetitions);
  const int32_t span = head.nLast - head.nFirst;
  // The range starts where the block's first event lands, which differs from the typed time when
  // the reference lies before that event. With typed 1920, reference 0, first 480 and last 1440, s
  // is 2400 and the span 960.
  const int32_t s = std::max(0, typed + head.nFirst - head.nReference);
  int32_t e = s;
  // Every repetition ends on the snap grid, so the range includes the rounding gaps. From s = 2400
  // with a span of 960, two repetitions give 3360 and then 4320, if both already lie on the grid.
  for (int r = 0; r < repetitions; ++r) e = SnapTimeUp(std::min<int32_t>(e + span, kMaxEventTime));
  const int firstSource = int8_t(head.nLowestTrack), lastSource = int8_t(head.nHighestTrack);
  int target = values.nTrack;
  const int kMakeRoomMask = 0x7FFF;

  BeginUndoGroup();
  int mode = values.nMode;
  if (mode == kPasteNewTrack) {
    // The track count is the index just past the last track, so the new track is appended.
    target = int(m_Song.m_Tracks.size());
    if (m_Song.AddTrack(true, target, false, true) == kNoTrack) {
      EndUndoGroup();
      return 0;
    }
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(hintTrack);
    UpdateViews(nullptr, kHintTrackAdded, &hint);
    // From here on a new track is treated as a replace into that track.
    mode = kPasteReplace;
  }
  // Source tracks keep their spacing: tracks 2 to 4 pasted from target 5 reach 5 + 4 - 2 = 7,
  // limited to the last possible track.
  const int lastTarget =
      values.bAllToTrack || target == kNoTrack ? target : std::min(kMaxTracks - 1, target + lastSource - firstSource);
  if (mode == kPasteReplace && target != kNoTrack) {
    m_Song.ClearRange(target, lastTarget, kAllChannelClasses, s, e, true);
  } else if (mode == kPasteMakeRoom) {
    int first = values.bAllToTrack ? target : 0, last = values.bAllToTrack ? target : 0x7FFF;
    // Must run before the paste, or the pasted events would be moved along with the old ones. The
    // shift e - s is the length of all repetitions together.
    m_Song.TransposeAndShift(0, e - s, first, last, kMakeRoomMask, s, kNoTime, false);
  }
  int32_t u = typed;
  for (int r = 0; r < repetitions; ++r) {
    // Three cases: everything onto one track, all tracks moved by a common offset (source 2 to
    // target 5 gives 3), or each event on its source track.
    if (values.bAllToTrack)
      m_Song.PasteBlock(block, target, u, 0);
    else if (target != kNoTrack)
      m_Song.PasteBlock(block, kNoTrack, u, target - firstSource);
    else
      m_Song.PasteBlock(block, kNoTrack, u, 0);
    int32_t next = std::min<int32_t>(u + span, kMaxEventTime);
    int measure = m_MeasureMap.FindMeasure(next);
    // The next repetition starts at the first grid point at or after the end of this one, counted
    // from its measure's start, so repetitions stay aligned with the bars.
    u = RoundUpToGrid(next, measure < 0 ? next : m_MeasureMap.GetMeasureStart(measure), 0);
  }
  EndUndoGroup();
  return 1;
}

int CMidDoc::OnEditSelect(ISequenceView* view, int track) {
  SelectValues values;
  values.nFrom = m_nSelStart;
  // A missing end, or one before the start, is shown as an empty range at the start.
  values.nTo = m_nSelEnd == kNoTime || m_nSelEnd < m_nSelStart ? m_nSelStart : m_nSelEnd;
  values.nFull = m_Song.GetEndTime();
  values.dwMask = kAllChannelClasses;
  values.nFirstTrack = track == kNoTrack ? 0 : track;
  values.nLastTrack = track == kNoTrack ? kMaxTracks - 1 : track;
  if (!SequencerUi().RunSelectDialog(*this, values)) return 0;
  WaitCursor wait;
  return SelectRange(values, view);
}

int CMidDoc::SelectRange(const SelectValues& values, IDocumentObserver* view) {
  // The old selection goes first, so the result holds only what the new values choose. An explicit
  // track list takes precedence over the first-to-last range.
  m_Song.DeselectAll(nullptr);
  for (size_t i = 0; i < m_Song.m_Tracks.size(); ++i)
    if (CMidiTrack* t = m_Song.m_Tracks[i].get())
      t->SetSelected(values.Tracks.empty()
                         ? int(i) >= values.nFirstTrack && int(i) <= values.nLastTrack
                         : std::find(values.Tracks.begin(), values.Tracks.end(), int(i)) != values.Tracks.end());
  return m_Song.SetSelectionRange(values.nFrom, values.nTo, view, values.dwMask);
}

int CMidDoc::EditVelocityDuration(ISequenceView* view) {
  VelocityDurationValues values;
  if (!SequencerUi().RunVelocityDurationDialog(*this, values)) return 0;
  // 100 for both values ends the command before any edit is made.
  if (values.nVelocity == 100 && values.nDuration == 100) return 0;
  WaitCursor wait;
  return m_Song.ScaleVelocityDuration(true, view, values.nVelocity, values.nDuration, values.nFixed, false);
}

int CMidDoc::InsertProgramChange(ISequenceView* view) {
  const int track = TrackOfView(view);
  CMidiTrack* t = m_Song.GetTrack(track);
  if (!t) return 0;
  const int32_t time = m_nSelStart == kNoTime ? 0 : m_nSelStart;
  int programs[kSlotCount];
  // The programs of all slots are read before the dialog, because the user may switch slots there
  // and the answer is compared with the slot finally chosen.
  for (int slot = 0; slot < kSlotCount; ++slot) programs[slot] = t->GetProgramAt(slot, time);
  ProgramChangeValues values;
  values.nTrack = track;
  // Slots count from 1 in the dialog values and from 0 in the track, hence the subtractions below.
  values.nSlot = std::clamp(view ? view->GetChannelSlot() : 1, 1, kSlotCount);
  values.nTime = time;
  values.nProgram = programs[values.nSlot - 1];
  if (!SequencerUi().RunProgramChangeDialog(*this, values)) return 0;
  const int slot = values.nSlot - 1;
  if (slot < 0 || slot >= kSlotCount || values.nProgram < 0 || values.nProgram > 127) return 0;
  // Only the same program at the unchanged time is skipped; at another time the event is inserted
  // even if the number is the same.
  if (values.nProgram == programs[slot] && values.nTime == time) return 0;
  BeginUndoGroup();
  uint16_t pos = t->InsertProgramChange(slot, std::max(0, values.nTime), uint8_t(values.nProgram));
  EndUndoGroup();
  return pos ? 1 : 0;
}

int CMidDoc::EditInstrumentSettings(int track, int slot) {
  InstrumentSettingsValues values;
  CMidiTrack* t = m_Song.GetTrack(track);
  if (t && slot >= 0 && slot < kSlotCount) {
    // The low 12 bits of a slot key index the channel states, and their upper 8 bits are the port.
    // Key 0x123 gives port 0x12, which is 18, and a remainder of 3.
    uint16_t key = t->m_aSlotKey[slot] & 0xFFF;
    values.nPort = key >> 4;
    values.nBank = m_ChannelStates[key].wBank;
  } else {
    values.nPort = values.nBank = -1;
    values.bNoSlot = true;
  }
  values.Ports = Env().Devices.Ports();
  values.dwSelectedPorts = Env().Devices.m_dwOutputDevs;
  if (!SequencerUi().RunInstrumentSettingsDialog(*this, values)) return 0;
  Env().Devices.SetPorts(values.Ports);
  // The bank stays -1 when there is no slot, and a negative bank must not reach the 16-bit field.
  if (t && slot >= 0 && slot < kSlotCount && values.nBank >= 0)
    m_ChannelStates[t->m_aSlotKey[slot] & 0xFFF].wBank = uint16_t(values.nBank);
  if (!m_bHoldNotify) UpdateViews(nullptr, kHintPortSettings, nullptr);
  SequencerHooks().RefreshTrackStrips(*this, kAllPortChannels, kStripKindInstrument, kStripKindInstrument);
  return 1;
}

// ---- Options ----

int CMidDoc::OnSnapTo(uint32_t id) {
  const SnapEntry* entry = FindSnap(id);
  if (!entry) return 0;
  if (entry->divisor == 0) {
    // The grid size is kept while snapping is off; only the flag changes.
    m_bSnap = false;
    return 1;
  }
  m_bSnap = true;
  // The division drops any remainder, and IsSnapChecked has to repeat it exactly, or the menu
  // would lose its check mark.
  m_nSnapTicks = int32_t(m_nTicksPerWhole[0] / uint32_t(entry->divisor));
  m_Song.MoveSelection(true, nullptr, 0, 0, true);
  return 1;
}

bool CMidDoc::IsSnapChecked(uint32_t id) const {
  const SnapEntry* entry = FindSnap(id);
  if (!entry) return false;
  if (entry->divisor == 0) return !m_bSnap;
  return m_bSnap && m_nSnapTicks == int32_t(m_nTicksPerWhole[0] / uint32_t(entry->divisor));
}

int CMidDoc::OnTimeFormat(uint32_t id) {
  // Any id other than the tick command selects measure, beat and tick.
  int format = id == ID_TIME_FORMAT_TICKS ? kTimeFormatTicks : kTimeFormatMeasureBeatTick;
  if (Env().nTimeFormat == format) return 0;
  Env().nTimeFormat = format;
  UpdateViews(nullptr, kHintDisplayFormat, nullptr);
  return 1;
}

int CMidDoc::OnVelocityFormat(uint32_t id) {
  int format = id == ID_VELOCITY_FORMAT_PERCENT ? kVelocityFormatPercent : kVelocityFormatValue;
  if (Env().nVelocityFormat == format) return 0;
  Env().nVelocityFormat = format;
  UpdateViews(nullptr, kHintDisplayFormat, nullptr);
  return 1;
}

bool CMidDoc::SetAllowOverlap(bool allow, bool allowCleanUp) {
  // The clean-up runs only when the option really goes from on to off; otherwise the flag is just
  // stored.
  if (!allow && allowCleanUp && m_bAllowOverlap) {
    m_bAllowOverlap = false;
    const bool wasHolding = m_bHoldNotify;
    // Views are held while the overlaps are resolved and then get one update. The earlier hold
    // state is restored, not cleared, because a caller may already be holding.
    m_bHoldNotify = true;
    m_Song.ResolveAllNoteOverlaps();
    m_bHoldNotify = wasHolding;
    UpdateViews(nullptr, kHintMeasuresRebuilt, nullptr);
  } else {
    m_bAllowOverlap = allow;
  }
  m_Env.bAllowOverlapDefault = m_bAllowOverlap;
  return m_bAllowOverlap;
}

}  // namespace vuvoze
