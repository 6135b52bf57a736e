// The frames of a sequence document: how it opens, finds, titles and closes them, and how it
// tells its views about changes (update hints).

#include "midi/sequence_views.h"

#include <algorithm>
#include <vector>

#include "midi/mid_doc.h"
#include "midi/sequencer_hooks.h"
#include "platform/core/resources.h"
#include "platform/core/service_slot.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrErrorCaption = 24642;    // "ERROR"
constexpr uint32_t kStrCantCreateView = 24676;  // "Can't create view"
constexpr uint32_t kStrOverview = 24706;        // "OVERVIEW"
constexpr uint32_t kStrKaraoke = 24749;         // "KARAOKE VIEW"
constexpr int kDisplayTextFlags = 7;            // "Track %2u : name"
constexpr size_t kDisplayTextSize = 129;        // at most 128 characters
// The span is given in ticks, so it follows the metre of the first measure: with 384 ticks to that
// measure a view spans 20 * 384 = 7680 ticks.
constexpr int32_t kMeasuresShown = 20;
// The keys a piano roll of an empty track shows, and the least span of keys it shows.
constexpr int kEmptyLowKey = 51;
constexpr int kEmptyHighKey = 68;
constexpr int kLeastKeySpan = 12;

class InertSequencerUi final : public ISequencerUi {};
InertSequencerUi g_inertUi;
ServiceSlot<ISequencerUi> g_SequencerUi("ISequencerUi", &g_inertUi);

// Takes a snapshot of the observers that answer ISequenceView, in the document's order, and passes
// over any other observer. Callers loop over this copy, so a change to the document's own list
// during the loop does not disturb them. The pointers are not owned.
std::vector<ISequenceView*> SequenceViews(const CMidDoc& doc) {
  std::vector<ISequenceView*> views;
  for (IDocumentObserver* observer : doc.Views())
    if (auto* view = dynamic_cast<ISequenceView*>(observer)) views.push_back(view);
  return views;
}

// The 1-based number of the track's first used channel slot, 1 when none is used.
int FirstUsedSlot(const CMidiTrack* track) {
  // A missing track and a track whose first channel is 0 are treated alike, so callers may pass
  // null.
  int first = track ? track->GetFirstChannel() : 0;
  return first ? first : 1;
}

void ShowCantCreateView() { MessageBoxId(kStrCantCreateView, kMbOk | kMbIconStop, kStrErrorCaption); }

}  // namespace

ISequencerUi& SequencerUi() { return g_SequencerUi.Get(); }

ISequencerUi* SetSequencerUi(ISequencerUi* ui) { return g_SequencerUi.Exchange(ui); }

uint32_t TemplateOfViewKind(int kind) {
  switch (kind) {
    case kViewPianoRoll:
      return kTemplatePianoRoll;
    case kViewEventList:
      return kTemplateEventList;
    case kViewOverview:
      return kTemplateOverview;
    case kViewKaraoke:
      return kTemplateKaraoke;
    default:
      return 0;
  }
}

// Inverts TemplateOfViewKind by trying each kind in turn, so the two cannot disagree; 20753, for
// example, matches at kind 3. A kind added outside the range from piano roll to karaoke would not
// be found here.
int ViewKindOfTemplate(uint32_t templateId) {
  for (int kind = kViewPianoRoll; kind <= kViewKaraoke; ++kind)
    if (TemplateOfViewKind(kind) == templateId) return kind;
  return 0;
}

// Falls back on m_nTicksPerWhole[1] while the measure map is empty, so the extents worked out from
// it do not need a built map.
int32_t CMidDoc::FirstMeasureLength() const {
  return m_MeasureMap.GetCount() > 0 ? m_MeasureMap.GetMeasureLength(0) : int32_t(m_nTicksPerWhole[1]);
}

// Works by two rules. After a track deletion it closes the views of exactly the record's track,
// and none without a record. After a rebuild it closes the views whose track index is past the
// end: with 4 tracks left, views of tracks 0 to 3 stay and a view of track 4 goes. Overviews and
// karaoke views are left open under both.
void CMidDoc::CloseFramesOfGoneTracks(long hint, const CMidUpdateHint* record) {
  std::vector<ISequenceView*> doomed;
  for (ISequenceView* view : SequenceViews(*this)) {
    int kind = view->GetViewKind();
    if (kind != kViewPianoRoll && kind != kViewEventList) continue;
    int track = view->GetViewTrack();
    bool close = hint == kHintTrackDeleted ? record && track == record->m_nTrack
                                           : track >= int(m_Song.m_Tracks.size());  // a view of all tracks too
    // Guards against a view that is registered more than once, whose frame would otherwise be
    // destroyed twice.
    if (close && std::find(doomed.begin(), doomed.end(), view) == doomed.end()) doomed.push_back(view);
  }
  for (ISequenceView* view : doomed) view->DestroyFrame();
}

void CMidDoc::UpdateViews(IDocumentObserver* sender, long hint, CMidUpdateHint* record) {
  // Between kHintScoreCleared and kHintMeasuresRebuilt a track deletion closes nothing, so frames
  // outlast a rebuild that removes and remakes their tracks. The closing test after the rebuild
  // then drops those whose index no longer exists.
  if ((hint == kHintTrackDeleted && !m_bRebuilding) || hint == kHintMeasuresRebuilt)
    CloseFramesOfGoneTracks(hint, record);
  if (hint == kHintScoreCleared) m_bRebuilding = true;
  if (hint == kHintMeasuresRebuilt) m_bRebuilding = false;
  // An edit of a score's sequence that is no score update: the sequence is no longer what
  // the score made of it.
  if (m_pLinkedScore && m_nUpdateDepth == 0 && hint >= kHintTimeRange && record && hint != kHintSelection &&
      hint != kHintTrackRenamed && hint != kHintTracksSelected)
    m_bBuiltFromScore = false;
  // Holding back notifications stops only the broadcast; the frame closing and the flags above
  // have already been dealt with.
  if (m_bHoldNotify) return;
  UpdateAllViews(sender, hint, record);
}

bool CMidDoc::HasSequenceViews() const { return !SequenceViews(*this).empty(); }

bool CMidDoc::SetUpViews(const std::string& path, bool createOverview, bool createTrackViews, bool showConsole) {
  ISequencerUi& ui = SequencerUi();
  // Without windows only the creation of views is dropped. The track numbers, channel states,
  // ports and playback set-up below still run.
  if (!ui.MakesViews()) createOverview = createTrackViews = false;
  int n = m_Song.GetTrackCount();
  std::vector<ISequenceView*> existing = SequenceViews(*this);
  ISequenceView* first = existing.empty() ? nullptr : existing.front();
  SetPathName(path);

  ISequenceView* overview = nullptr;
  if (createOverview) {
    if (first && first->GetViewKind() == kViewOverview) {
      overview = first;
    } else {
      if (first) first->MinimizeFrame();
      overview = ui.CreateView(*this, kViewOverview, true);
      if (!overview) {
        ShowCantCreateView();
        return false;
      }
    }
  }
  int32_t measure = FirstMeasureLength();
  // In a format 0 file the single track holds the music, so counting starts at 0. In other formats
  // track 0 is the tempo track and gets no piano roll: 5 tracks give four views, for tracks 1 to
  // 4.
  int firstTrack = m_Song.m_Header.m_wFormat != 0 ? 1 : 0;
  if (createTrackViews) {
    for (int t = firstTrack; t < n; ++t) {
      // The new view has no track yet; the loop further down hands out tracks in view order.
      if (!ui.CreateView(*this, kViewPianoRoll, true)) {
        ShowCantCreateView();
        return false;
      }
    }
  }
  if (n != 0 && m_Song.m_Header.m_wFormat != 0) {
    if (CMidiTrack* tempo = m_Song.GetTrack(0)) {
      tempo->m_wFlags |= kTrackTempo;
      tempo->m_nNumber = 0;
    }
  }

  ISequenceView* firstTrackView = nullptr;
  int k = firstTrack;
  // The views are fetched again because the list taken at the top lacks the ones just created.
  for (ISequenceView* view : SequenceViews(*this)) {
    if (k >= n) break;
    if (view->GetViewKind() == kViewOverview) {
      SetFrameTitle(*view, LoadString(kStrOverview));
      view->SetViewTrack(0, 1);
      view->SetHorzExtent(kMeasuresShown * measure);
      continue;  // an overview shows no one track
    }
    if (view->GetViewKind() == kViewPianoRoll && !view->IsControllerView()) {
      // k counts tracks, while the view needs an index into the song, so the two are kept apart; k
      // also becomes the track's number.
      int index = m_Song.GetNthTrackIndex(k);
      CMidiTrack* track = m_Song.GetTrack(index);
      if (track) track->m_nNumber = k;
      view->SetViewTrack(index, FirstUsedSlot(track));
      view->SetHorzExtent(kMeasuresShown * measure);
      if (!firstTrackView)
        firstTrackView = view;
      else
        view->MinimizeFrame();
      SetFrameTitle(*view, track ? track->GetDisplayName(kDisplayTextFlags, kDisplayTextSize) : std::string());
    }
    ++k;
  }
  // The overview is shown and the frames arranged first, so that the arranging does not undo the
  // placing of the first track's frame below.
  if (overview) {
    overview->ShowFrame();
    ui.ArrangeFrames();
  }
  if (firstTrackView) {
    firstTrackView->ShowFrame();
    firstTrackView->MoveFrameToTopLeft();
  }

  // Comes after the set-up above, so that numbering and flagging tracks does not leave a newly
  // opened document marked as changed.
  SetModifiedFlag(false);
  ResetChannelStates(false);
  AssignFreePorts();
  if (showConsole) {
    m_bConsoleShown = true;
    ui.ShowPlaybackConsole(*this, 0, true, true, false);
  }
  m_bTransportShown = true;
  ui.ShowPlaybackConsole(*this, 1, true, true, false);
  SequencerHooks().PrepareSongStart(*this);
  return true;
}

void CMidDoc::GetShownKeyRange(int track, int* lowest, int* highest) const {
  int low = 0x7FFF, high = 0;
  m_Song.GetKeyRange(&low, &high, 0, kNoTime, track);
  // The start values are crossed on purpose: if no note narrows them, high stays below low and the
  // empty-track range is used.
  if (high < low) {
    low = kEmptyLowKey;
    high = kEmptyHighKey;
  }
  // Widens a narrow range about its middle. Keys 60 to 64 span 4, so low drops by (12 - 4) / 2 = 4
  // to 56 and high becomes 68.
  if (high - low < kLeastKeySpan) {
    low -= (kLeastKeySpan - (high - low)) / 2;
    high = low + kLeastKeySpan;
  }
  *lowest = low;
  *highest = high;
}

bool CMidDoc::OpenView(int kind, int track) {
  ISequencerUi& ui = SequencerUi();
  m_Song.ResetSelection(nullptr);
  // A track that does not exist is created first, and the index AddTrack returns replaces the
  // requested one. kNoTrack stands for all tracks and creates nothing.
  if (track != kNoTrack && !m_Song.GetTrack(track)) {
    track = m_Song.AddTrack(true, track, false, true);
    if (track == kNoTrack) return false;
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(track);
    // Existing views hear of the new track before the new view is made.
    UpdateViews(nullptr, kHintTrackAdded, &hint);
  }
  ISequenceView* view = ui.CreateView(*this, kind, true);
  if (!view) {
    ShowCantCreateView();
    return false;
  }
  CMidiTrack* shown = m_Song.GetTrack(track);
  SetFrameTitle(*view, shown ? shown->GetDisplayName(kDisplayTextFlags, kDisplayTextSize) : std::string());
  int32_t extent = kMeasuresShown * FirstMeasureLength();
  switch (kind) {
    case kViewPianoRoll: {
      view->SetViewTrack(track, FirstUsedSlot(shown));
      view->SetHorzExtent(extent);
      int low = kEmptyLowKey, high = kEmptyHighKey;
      if (shown) GetShownKeyRange(track, &low, &high);
      view->SetPitchRange(low, high);
      ViewSettings settings;
      // Stored settings go in last, so that they take precedence over the default extent and key
      // range set above.
      if (GetViewSettings(track, &settings)) view->ApplyViewSettings(settings);
      break;
    }
    case kViewEventList:
      view->SetViewTrack(track, 1);
      break;
    case kViewOverview:
      // Replaces the track title set before the switch, since an overview is not tied to one
      // track.
      SetFrameTitle(*view, LoadString(kStrOverview));
      view->SetHorzExtent(extent);
      break;
    case kViewKaraoke:
      SetFrameTitle(*view, LoadString(kStrKaraoke));
      break;
    default:
      break;
  }
  ui.UpdateFrameTitles(*this);
  return true;
}

ISequenceView* CMidDoc::GetActiveMidiView() { return SequencerUi().GetActiveMidiView(*this); }

bool CMidDoc::NewViewDialog(bool forRecording, int kind, int track) {
  ISequenceView* active = GetActiveMidiView();
  if (forRecording && active && active->GetViewKind() == kViewPianoRoll && !active->IsControllerView()) {
    const CMidiTrack* shown = m_Song.GetTrack(active->GetViewTrack());
    if (shown && !shown->m_dwChannelMask) return true;  // an empty track: record into it
  }
  NewViewChoice choice;
  if (forRecording) {
    choice.nKind = kViewPianoRoll;
    // One past the last track asks for a new one: with 4 tracks the choice is index 4, which
    // OpenView then adds.
    choice.nTrack = track == kNoTrack ? int(m_Song.m_Tracks.size()) : track;
    choice.bNewTrack = track == kNoTrack;
  } else {
    // An overview or a karaoke view asked for by name opens at once; chosen by default (no
    // active view), the dialog offers it.
    if (kind == kViewOverview || kind == kViewKaraoke) return OpenView(kind, 0);
    if (kind == 0) kind = active ? kViewPianoRoll : kViewOverview;
    choice.nKind = kind;
    if (kind == kViewPianoRoll && track == kNoTrack && active) {
      int shown = active->GetViewTrack();
      // The dialog writes all tracks as -1 and the views as kNoTrack; the value is converted here
      // and back again after the dialog.
      choice.nTrack = shown == kNoTrack ? -1 : shown;
    } else {
      choice.nTrack = track == kNoTrack ? -1 : track;
    }
  }
  if (!SequencerUi().RunNewViewDialog(*this, choice)) return false;
  int chosenTrack = choice.nTrack < 0 ? kNoTrack : choice.nTrack;
  if (forRecording) {
    // Recording reuses a frame already open on the chosen kind and track, whereas an ordinary
    // request opens another one.
    if (ISequenceView* found = FindView(choice.nKind, chosenTrack)) {
      found->ActivateFrame();
      return true;
    }
  }
  return OpenView(choice.nKind, chosenTrack);
}

ISequenceView* CMidDoc::FindView(int kind, int track) const {
  for (ISequenceView* view : SequenceViews(*this))
    if (view->GetViewKind() == kind && view->GetViewTrack() == track) return view;
  return nullptr;
}

void CMidDoc::CloseAllFrames() {
  for (ISequenceView* view : SequenceViews(*this)) view->DestroyFrame();
}

void CMidDoc::SetFrameTitle(ISequenceView& view, const std::string& suffix) {
  std::string title = GetTitle();
  view.SetFrameText(suffix.empty() ? title : title + ": " + suffix);
}

bool CMidDoc::RetitleViews() {
  RetitleFrames();
  UpdateAllViews(nullptr, kHintRetitled, nullptr);
  return true;
}

void CMidDoc::RetitleFrames() {
  for (ISequenceView* view : SequenceViews(*this)) {
    std::string text = view->GetFrameText();
    size_t colon = text.find(':');
    // Keeps everything from the first colon on and swaps what precedes it: "Old: Track 1" becomes
    // "New: Track 1". This relies on the separator SetFrameTitle writes, so the two must change
    // together.
    view->SetFrameText(colon == std::string::npos ? GetTitle() : GetTitle() + text.substr(colon));
  }
}

}  // namespace vuvoze
