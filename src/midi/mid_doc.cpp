// The sequence document: construction, new, open, save and close, titles, the track numbering
// of a score's sequence and the per-track view settings.

#include "midi/mid_doc.h"

#include <algorithm>

#include "midi/data_events.h"
#include "midi/event_cursor.h"
#include "midi/midi_note.h"
#include "midi/sequencer_hooks.h"
#include "midi/services.h"
#include "platform/core/messages.h"

namespace vuvoze {
namespace {

constexpr int32_t kNewSongLength = 10000;
// Channels count from 0 here, so MIDI channel 10 is stored as 9.
constexpr int kMidiChannel10 = 9;

}  // namespace

CMidDoc::CMidDoc() : CMidDoc(CMidiEnvironment::Program()) {}

// Members are initialised in declaration order and m_Env is declared last, so the overlap default
// is read from the parameter; reading it through m_Env would use an unbound reference. Only the
// reference is kept, so the environment must outlive the document.
CMidDoc::CMidDoc(CMidiEnvironment& environment) : m_bAllowOverlap(environment.bAllowOverlapDefault), m_Env(environment) {}

CMidDoc::~CMidDoc() {
  // The engines stop and let go of the song before it is emptied.
  m_pPlayback.reset();
  m_Song.Clear();
  m_MeasureMap.RemoveAll();
}

// ---- new, open, save ----

bool CMidDoc::NewSequence(bool createOverview, bool createTrackViews, bool showConsole) {
  m_bUndo = false;
  if (!m_Song.InitNewSong()) return false;
  m_bUndo = true;
  m_nTimeEnd = m_nTimeOrigin + m_nSongLength;
  RebuildMeasureMap();  // a map that cannot be built leaves the one there is
  if (!SetUpViews("", createOverview, createTrackViews, showConsole)) return false;
  // Forced, so the new song's states at time 0 go out even where they equal what was sent before.
  SendChannelStates(0, true, false);
  return true;
}

bool CMidDoc::OnNewDocument() {
  DeleteContents();
  return NewSequence(true, false, false);
}

bool CMidDoc::ReadSequence(const std::string& path) {
  DeleteContents();
  // Nothing half-read reaches the document: a failed read leaves it empty.
  if (!m_Song.ReadMidiFile(path)) {
    DeleteContents();
    return false;
  }
  // A file without tracks opens as an empty sequence: one track to hold its tempo and metre.
  if (m_Song.GetTrackCount() == 0) m_Song.AppendTrack(std::make_unique<CMidiTrack>());
  m_nTimeEnd = m_nTimeOrigin + m_nSongLength;
  // Unlike a new sequence, a file whose measures cannot be laid out counts as unreadable, and the
  // document is emptied again.
  if (!RebuildMeasureMap()) {
    DeleteContents();
    return false;
  }
  return true;
}

bool CMidDoc::OpenSequence(const std::string& path, bool createOverview, bool createTrackViews, bool showConsole) {
  if (!ReadSequence(path)) return false;
  if (!SetUpViews(path, createOverview, createTrackViews, showConsole)) return false;
  // The folder keeps its closing slash: "songs/a.mid" gives "songs/". Without a slash, npos + 1
  // wraps to 0, the folder is empty and the last folder stays as it was.
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  if (!folder.empty()) SequencerHooks().SetLastMidiFolder(folder);
  SendChannelStates(0, true, false);
  return true;
}

bool CMidDoc::OnOpenDocument(const std::string& path) {
  if (!SequencerUi().MakesViews() || HasSequenceViews()) return OpenSequence(path, true, false, true);
  // Opened by a template, which makes the first frame after the file is read: the views are
  // set up when that frame's view comes.
  if (!ReadSequence(path)) return false;
  // FinishPendingSetUp takes the path from here, since the open has returned by the time the first
  // view comes.
  SetPathName(path);
  SetModifiedFlag(false);
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  if (!folder.empty()) SequencerHooks().SetLastMidiFolder(folder);
  // The pending values repeat the arguments of the direct open above: no track views, console
  // shown. Keep the two in step.
  m_bSetUpPending = true;
  m_bPendingTrackViews = false;
  m_bPendingConsole = true;
  return true;
}

bool CMidDoc::FinishPendingSetUp() {
  if (!m_bSetUpPending) return true;
  // Cleared before the views are made, so a further call during or after the set-up returns at
  // once, and a failed set-up is not tried again.
  m_bSetUpPending = false;
  if (!SetUpViews(GetPathName(), true, m_bPendingTrackViews, m_bPendingConsole)) return false;
  SendChannelStates(0, true, false);
  return true;
}

bool CMidDoc::OnSaveDocument(const std::string& path) { return SaveMidiFile(path, SaveMode()); }

int CMidDoc::SaveMode() const {
  int mode = m_Song.m_Header.m_wFormat != 0 ? kWriteFormat1 : kWriteFormat0;
  // The same 2 is added to either format, so each write mode for a song with chunk info must stay
  // two above its plain counterpart.
  return mode + (m_Song.m_ChunkInfo.cksize != 0 ? 2 : 0);
}

bool CMidDoc::SaveMidiFile(const std::string& path, int mode) {
  if (!m_Song.WriteMidiFile(path, mode)) return false;
  SetModifiedFlag(false);
  return true;
}

void CMidDoc::DeleteContents() {
  SequencerUi().ShowPlaybackConsole(*this, 0, false, false, false);
  // While other score or sequencer documents are open, the engines and this document's play time
  // are left alone.
  if (SequencerHooks().CountOpenDocuments(kScoreAndSequencerTemplates) <= 1) {
    SequencerHooks().StopEngines(*this);
    m_nPlayTime = kNoTime;
    SequencerUi().ShowPlaybackConsole(*this, 1, false, false, false);
  }
  if (!m_Song.m_Tracks.empty()) ResetChannelStates(false);
  m_Song.Clear();
  m_MeasureMap.RemoveAll();
  m_nSongLength = 0;
}

void CMidDoc::SetPathName(const std::string& path) {
  if (!path.empty()) CDocumentBase::SetPathName(path);
}

std::string CMidDoc::GetTitle(bool keepExtension) const {
  const std::string& title = CDocumentBase::GetTitle();
  if (keepExtension) return title;
  size_t dot = title.find_last_of('.');
  return dot == std::string::npos ? title : title.substr(0, dot);
}

void CMidDoc::SetScoreTitle() {
  CDocumentBase* score = GetScoreDocument();
  if (!score) return;
  // The file name's extension becomes "mid"; a dot in a folder name is no extension (cutting
  // there would save the sequence beside the folder, under the folder's name).
  auto withMid = [](const std::string& name) {
    size_t slash = name.find_last_of('/');
    size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
    return dot == std::string::npos ? name : name.substr(0, dot + 1) + "mid";
  };
  SetTitle(withMid(score->GetTitle()));
  std::string path = withMid(score->GetPathName());
  if (!path.empty()) {
    // The title is put back after the path is set, so it stays the one derived from the score's
    // title even if setting the path changes it.
    std::string title = CDocumentBase::GetTitle();
    CDocumentBase::SetPathName(path);
    SetTitle(title);
  }
}

// ---- what belongs to the sequence as a whole ----

bool CMidDoc::HasDrumEvents() const {
  int last = m_Song.GetLastTrack();
  if (last == kNoTrack) return false;
  auto& map = const_cast<CMeasureMap&>(m_MeasureMap);
  // The map stays locked while the cursor walks the song. The loop has no return, so the unlock
  // below is reached whether or not a note is found.
  map.Lock();
  CMidiEventCursor cursor(const_cast<CMidiSong*>(&m_Song), 0, last, kAllChannelClasses, 0, 0, kNoTime);
  bool found = false;
  do {
    const CMidiEvent* event = cursor.GetCurrent();
    // In a do-while, continue goes on to the condition, so the cursor still moves to the next
    // event.
    if (!event || !event->IsNote()) continue;
    const CMidiTrack* track = event->GetTrack();
    // The event's channel is a slot of its track; the slot's key holds port * 16 + channel. Key 25
    // is port 1, channel 9, and matches.
    if (track && (track->m_aSlotKey[event->GetChannel() & 0x0F] & 0x0F) == kMidiChannel10) found = true;
  } while (!found && cursor.MoveNext());
  map.Unlock();
  return found;
}

// Tracks are numbered from 1, row after row. With counts 2 and 1 for rows 0 and 1, voice 0 of row
// 1 is track 1 + 2 = 3. Asking for a voice beyond a row's count raises that count, which moves the
// track numbers of all later rows up. A negative voice stands for the row itself and gives the
// negated row.
int CMidDoc::GetTrackOfVoice(int row, int voice) {
  if (voice < 0) return row < 0 ? 0 : -row;
  if (row < 0 || row >= kScoreRows) return kNoTrack;
  if (m_RowTrackCount[row] < voice + 1) m_RowTrackCount[row] = uint8_t(std::min(voice + 1, 255));
  int track = voice + 1;
  for (int r = 0; r < row; ++r) track += m_RowTrackCount[r];
  return track;
}

// Takes off the count of each row that ends before the track. With counts 2 and 1, track 3 leaves
// 1 after row 0, so it is row 1, voice 0. Track 0 and below are negated rows and report voice 0.
void CMidDoc::GetVoiceOfTrack(int track, int* row, int* voice) const {
  if (track <= 0) {
    if (row) *row = -track;
    if (voice) *voice = 0;
    return;
  }
  int left = track;
  int r = 0;
  while (r < kScoreRows && m_RowTrackCount[r] != 0 && m_RowTrackCount[r] < left) left -= m_RowTrackCount[r++];
  if (row) *row = r;
  if (voice) *voice = left - 1;
}

// Given settings take precedence over clearAll, which matters only when settings is null.
void CMidDoc::SetViewSettings(int track, const ViewSettings* settings, bool clearAll) {
  if (settings) {
    m_ViewSettings[int8_t(track)] = *settings;
  } else if (clearAll) {
    m_ViewSettings.clear();
  } else {
    m_ViewSettings.erase(int8_t(track));
  }
}

bool CMidDoc::GetViewSettings(int track, ViewSettings* out) const {
  auto it = m_ViewSettings.find(int8_t(track));
  if (it == m_ViewSettings.end()) return false;
  if (out) *out = it->second;
  return true;
}

// ---- the measure map and the time grid ----

int CMidDoc::RebuildMeasureMap() {
  // The song length serves as the end until the map is built; if building fails, it stays the end.
  m_nTimeEnd = m_nTimeOrigin + m_nSongLength;
  if (!m_Song.BuildMeasureMap(m_MeasureMap)) return 0;
  m_nTimeEnd = m_nTimeOrigin + m_MeasureMap.GetEndTime();
  return 1;
}

int CMidDoc::ExtendMeasureMap() {
  m_nTimeEnd = m_nTimeOrigin + m_nSongLength;
  if (!m_MeasureMap.ExtendToTime(m_nSongLength)) return 0;
  m_nTimeEnd = m_nTimeOrigin + m_MeasureMap.GetEndTime();
  return 1;
}

int32_t CMidDoc::SnapTime(int32_t time) const {
  if (!m_bSnap || m_nSnapTicks == 0) return time;
  int index = m_MeasureMap.FindMeasure(time);
  // The grid restarts at each measure: with a measure at 100 and a grid of 24, time 130 snaps to
  // 124. Outside the map the time is its own origin and so stays put.
  return RoundToGrid(time, index < 0 ? time : m_MeasureMap.GetMeasureStart(index), m_nSnapTicks);
}

int32_t CMidDoc::SnapTimeUp(int32_t time) const {
  if (!m_bSnap || m_nSnapTicks == 0) return time;
  int index = m_MeasureMap.FindMeasure(time);
  // With the same measure at 100 and grid of 24, time 130 goes up to 148.
  return RoundUpToGrid(time, index < 0 ? time : m_MeasureMap.GetMeasureStart(index), m_nSnapTicks);
}

int CMidDoc::GetOutputTransposition(uint16_t key) const {
  // Keys past the table, such as 0xFFF for no key, transpose by nothing.
  return key < kChannelStateCount ? m_ChannelStates[key].nTranspose : 0;
}

MeasureTimeBase CMidDoc::GetMeasureTimeBase() const {
  MeasureTimeBase base;
  base.absolute = m_bAbsoluteTime;
  // Index 1 is the current value, index 0 the file's. A zero leaves the default of
  // MeasureTimeBase.
  if (m_nTicksPerWhole[1]) base.perWhole = m_nTicksPerWhole[1];
  if (m_nTicksPerSecond[1]) base.perSecond = m_nTicksPerSecond[1];
  return base;
}

// ---- follow messages ----

bool CMidDoc::CountFollowMessage(uint32_t) {
  ++m_nFollowPending;
  // Testing the flag as well posts the stop message once per stop, though the count may go on past
  // 40. The window pointer turns null when the view is destroyed.
  if (m_bFollowPost && m_nFollowPending >= kFollowStopPending) {
    m_bFollowPost = false;
    if (m_pLinkedScore && m_hFollowWnd) PostMessage(m_hFollowWnd, WM_FOLLOW_STOP, 0, intptr_t(m_lLastFollowPos));
  }
  return m_bFollowPost;
}

bool CMidDoc::AckFollowMessage(uint32_t) {
  // The count never drops below zero, so a surplus acknowledgement cannot offset later posts.
  if (m_nFollowPending > 0) --m_nFollowPending;
  // Posting that stopped at 40 stays off at 39 to 21 and resumes at 20; the gap keeps it from
  // switching with every message.
  if (!m_bFollowPost && m_nFollowPending <= kFollowResumePending) m_bFollowPost = true;
  return m_bFollowPost;
}

}  // namespace vuvoze
