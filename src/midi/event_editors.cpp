// The event list's choice editors of single event columns (the key of a polyphonic pressure
// event, the program of a program change, the numerator, denominator, key and mode of time
// and key signatures): which list a column shows, the entry that stands for the event's value
// and the value an entry gives; the typed text and lyric verses of meta events; and the
// program-change marker's moves, copies and dialog in the piano roll.

#include <algorithm>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_text.h"
#include "midi/sequence_views.h"
#include "midi/sequencer_hooks.h"

namespace vuvoze {
namespace {

// The key list of the pressure editor starts at key 107 and goes down.
constexpr int kTopListedKey = 107;
constexpr int kMaxKeySharps = 7;
constexpr int kMaxDenominatorPower = 7;
constexpr int kMaxNumerator = 255;
constexpr int kLastVerseColumn = 9;
constexpr int kFirstVerseColumn = 5;

// A change of a time or key signature byte: one undo step whose end rebuilds the measures.
long SetSignatureByte(CMidiMetaEvent& meta, uint32_t byte, int value) {
  const uint8_t b = uint8_t(value);
  return meta.SetDataBytes(byte, &b, 1);
}

// A change of a channel message's data byte, recorded.
long SetChannelData(CMidiChannelEvent& event, uint8_t& field, int value) {
  if (field == uint8_t(value)) return 0;
  event.RecordChange();
  field = uint8_t(value);
  if (CMidDoc* doc = event.GetDoc()) doc->SetModifiedFlag(true);
  return kHintEventChanged;
}

}  // namespace

// ---- polyphonic pressure: the key ----

int CMidiPolyPressure::GetEditorKind(int column) const {
  return column == kColumnKey ? kEditorNoteName : CMidiChannelEvent::GetEditorKind(column);
}

int CMidiPolyPressure::GetEditorIndex(int column) const {
  return column == kColumnKey ? kTopListedKey - m_nData1 : CMidiChannelEvent::GetEditorIndex(column);
}

long CMidiPolyPressure::ApplyEditorIndex(int column, int index, IDocumentObserver* view) {
  if (column != kColumnKey) return CMidiChannelEvent::ApplyEditorIndex(column, index, view);
  if (index < 0 || index > kTopListedKey) return 0;
  long hint = SetChannelData(*this, m_nData1, kTopListedKey - index);
  if (hint) NotifyViews(hint, view, 0);
  return hint;
}

// ---- program change: the program ----

int CMidiProgramChange::GetEditorKind(int column) const {
  return column == kColumnValue1 ? kEditorProgram : CMidiChannelEvent::GetEditorKind(column);
}

int CMidiProgramChange::GetEditorIndex(int column) const {
  return column == kColumnValue1 ? m_nData1 : CMidiChannelEvent::GetEditorIndex(column);
}

long CMidiProgramChange::ApplyEditorIndex(int column, int index, IDocumentObserver* view) {
  if (column != kColumnValue1) return CMidiChannelEvent::ApplyEditorIndex(column, index, view);
  if (index < 0 || index > 127) return 0;
  long hint = SetChannelData(*this, m_nData1, index);
  if (hint) NotifyViews(hint, view, 0);
  return hint;
}

// ---- time and key signatures ----

int CMidiMetaEvent::GetEditorKind(int column) const {
  if (m_nType == kMetaTimeSignature && column == kColumnValue1) return kEditorCount;
  if (m_nType == kMetaTimeSignature && column == kColumnValue2) return kEditorPow2;
  if (m_nType == kMetaKeySignature && column == kColumnValue1) return kEditorKeySignature;
  if (m_nType == kMetaKeySignature && column == kColumnValue2) return kEditorKeyMode;
  return CMidiDataEvent::GetEditorKind(column);
}

int CMidiMetaEvent::GetEditorIndex(int column) const {
  const uint8_t* data = GetData();
  const bool signature = (m_nType == kMetaTimeSignature || m_nType == kMetaKeySignature) && data && DataSize() >= 2;
  if (!signature || (column != kColumnValue1 && column != kColumnValue2))
    return CMidiDataEvent::GetEditorIndex(column);
  if (m_nType == kMetaTimeSignature) return column == kColumnValue1 ? data[0] - 1 : data[1];
  return column == kColumnValue1 ? int8_t(data[0]) + kMaxKeySharps : data[1];
}

long CMidiMetaEvent::ApplyEditorIndex(int column, int index, IDocumentObserver* view) {
  if (GetEditorKind(column) == kEditorBase) return CMidiDataEvent::ApplyEditorIndex(column, index, view);
  if (m_nType == kMetaTimeSignature) {
    if (column == kColumnValue1)
      return index >= 0 && index < kMaxNumerator ? SetSignatureByte(*this, 0, index + 1) : 0;
    return index >= 0 && index <= kMaxDenominatorPower ? SetSignatureByte(*this, 1, index) : 0;
  }
  if (column == kColumnValue1)
    return index >= 0 && index <= 2 * kMaxKeySharps ? SetSignatureByte(*this, 0, uint8_t(int8_t(index - kMaxKeySharps)))
                                                    : 0;
  return index == 0 || index == 1 ? SetSignatureByte(*this, 1, index) : 0;
}

// ---- texts and lyric verses ----

long CMidiMetaEvent::SetText(int column, const std::string& text) {
  // Numbers and times are typed as every event types them.
  if (GetValue(column) != kColumnTextValue) return CMidiDataEvent::SetText(column, text);
  const uint8_t* bytes = GetData();
  const std::string old = bytes ? std::string(reinterpret_cast<const char*>(bytes), DataSize()) : std::string();
  std::string updated;
  if (m_nType == kMetaLyric) {
    if (column < kFirstVerseColumn || column > kLastVerseColumn) return 0;
    const int verse = column - (kFirstVerseColumn - 1);
    uint32_t start = 0, length = 0;
    const int found = GetVerse(verse, &start, &length);
    if (found == verse) {
      // The verse as shown, typed back unchanged, keeps its bytes (and their encoding).
      if (MidiTextToUtf8(std::string_view(old).substr(start, length)) == text) return 0;
      updated = old;
      updated.replace(start, length, text);
      // An emptied last verse takes its separator along.
      if (text.empty() && start + length == old.size() && start > 0 && uint8_t(old[start - 1]) == kVerseSeparator)
        updated.erase(start - 1, 1);
    } else {
      if (text.empty()) return 0;
      updated = old + std::string(size_t(verse - found), char(kVerseSeparator)) + text;
    }
  } else if (m_nType >= kMetaText && m_nType <= kMetaLastText && column == kFirstVerseColumn) {
    if (text == old || text == MidiTextToUtf8(old)) return 0;
    updated = text;
  } else {
    return 0;
  }
  RecordChange();
  m_Data.Assign(reinterpret_cast<const uint8_t*>(updated.data()), uint32_t(updated.size()));
  if (CMidDoc* doc = GetDoc()) doc->SetModifiedFlag(true);
  return kHintEventChanged;
}

// ---- the program-change marker ----

CMidiEvent* CMidiProgramChange::MoveMarker(int32_t time, bool copy, IDocumentObserver* view) {
  CMidiTrack* track = GetTrack();
  CMidDoc* doc = GetDoc();
  if (!track || !doc || track->EventAt(m_wPos) != this) return nullptr;
  const MidiRect before = GetRect();
  const int32_t target = std::max(0, doc->RoundToGrid(time, 0, 0));
  doc->BeginUndoGroup();
  CMidiEvent* moved = this;
  if (copy) {
    CMidiProgramChange local(*this);
    local.ResetLinks();
    local.m_nTime = target;
    moved = track->EventAt(local.InsertCopy(*track, false, 0));
    if (!moved) {
      doc->EndUndoGroup();
      return nullptr;
    }
    moved->RecordInsertion();
  } else if (target != AbsTime()) {
    RecordChange();
    SetTime(target);
  }
  track->ReorderEvent(moved->m_wPos, copy, true);
  doc->SetModifiedFlag(true);
  doc->EndUndoGroup();
  doc->m_Song.SetSelectionRange(doc->m_nSelStart, doc->m_nSelStart, view, kAllChannelClasses);
  CMidUpdateHint hint;
  hint.m_nTrack = moved->m_nTrack;
  hint.m_Rects = {before, moved->GetRect()};
  hint.m_Events = {moved};
  doc->UpdateViews(nullptr, copy ? kHintEventsInserted : (before == moved->GetRect() ? kHintTimeRange : kHintEventsMoved),
                   &hint);
  return moved;
}

int CMidiProgramChange::EditMarker() {
  CMidiTrack* track = GetTrack();
  CMidDoc* doc = GetDoc();
  if (!track || !doc) return 0;
  ProgramChangeValues values;
  values.nTrack = track->m_nIndex;
  values.nSlot = m_nChannel + 1;
  values.nTime = AbsTime();
  values.nProgram = m_nData1;
  if (!SequencerUi().RunProgramChangeDialog(*doc, values)) return 0;
  const int slot = values.nSlot - 1;
  if (slot < 0 || slot >= kSlotCount || values.nProgram < 0 || values.nProgram > 127 || values.nTime < 0) return 0;
  const bool timeChanged = values.nTime != AbsTime();
  if (slot == m_nChannel && values.nProgram == m_nData1 && !timeChanged) return 0;
  const MidiRect before = GetRect();
  doc->BeginUndoGroup();
  RecordChange();
  SetChannel(uint8_t(slot));
  m_nData1 = uint8_t(values.nProgram);
  if (timeChanged) {
    SetTime(values.nTime);
    track->ReorderEvent(m_wPos, false, true);
  }
  doc->EndUndoGroup();
  doc->SetModifiedFlag(true);
  CMidUpdateHint hint;
  hint.m_nTrack = m_nTrack;
  hint.m_Events = {this};
  if (timeChanged) hint.m_Rects = {before};
  doc->UpdateViews(nullptr, timeChanged ? kHintEventsMoved : kHintEventChanged, &hint);
  return 1;
}

}  // namespace vuvoze
