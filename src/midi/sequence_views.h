#pragma once
// How a sequence document reaches the windows that show it, without depending on them.
//
// The document knows its views as observers (platform/core/document.h); those of the
// sequencer also answer ISequenceView, so that the document can tell their kind and track,
// title, show, minimise and close their frames. The user interface that makes frames and
// runs the sequencer's dialogs is ISequencerUi, installed at start-up by the sequencer
// module; until then (and in tests that install their own) it makes nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "midi/midi_devices.h"
#include "platform/core/document.h"

namespace vuvoze {

class CMidDoc;

// View kinds, as the document's operations number them, and their templates.
constexpr int kViewPianoRoll = 1;
constexpr int kViewEventList = 2;
constexpr int kViewOverview = 3;
constexpr int kViewKaraoke = 4;
constexpr uint32_t kTemplatePianoRoll = 20483;
constexpr uint32_t kTemplateEventList = 20752;
constexpr uint32_t kTemplateOverview = 20753;
constexpr uint32_t kTemplateKaraoke = 266;
// The template of a view kind; 0 for none.
uint32_t TemplateOfViewKind(int kind);
// The view kind of a template; 0 for none.
int ViewKindOfTemplate(uint32_t templateId);

// The per-track view settings of a piano roll (its mapping values), kept by the document.
struct ViewSettings {
  int32_t WindXOrg = 0x7FFFFFFF;
  int32_t WindXExt = 0x7FFFFFFF;
  int32_t WindYOrg = 0x7FFF;
  int32_t WindYExt = 0x7FFF;
  int32_t ViewXOrg = 0x7FFF;
  int32_t ViewXExt = 0x7FFF;
  int32_t ViewYOrg = 0x7FFF;
  int32_t ViewYExt = 0x7FFF;
  int32_t KeybWidth = 0x7FFF;
  int32_t AxesWidth = 0x7FFF;
  bool operator==(const ViewSettings&) const = default;
};

class ISequenceView : public IDocumentObserver {
 public:
  // 1 piano roll, 2 event list, 3 overview, 4 karaoke.
  virtual int GetViewKind() const = 0;
  // A graphical-controller view (a piano-roll kind whose frames close with their track).
  virtual bool IsControllerView() const { return false; }
  // The track the view shows; 127 when it shows all tracks (or all events).
  virtual int GetViewTrack() const = 0;
  // Shows a track through one of its channel slots (1-based).
  virtual void SetViewTrack(int track, int channelSlot) = 0;
  // The channel slot (1-based) the view shows its track through.
  virtual int GetChannelSlot() const { return 1; }
  // The time the view spans (ticks), on the view and the views chained to it.
  virtual void SetHorzExtent(int32_t ticks) = 0;
  // The keys a piano roll shows, lowest and highest; other views ignore it.
  virtual void SetPitchRange(int /*low*/, int /*high*/) {}
  virtual void ApplyViewSettings(const ViewSettings& /*settings*/) {}

  // The frame that holds the view.
  virtual std::string GetFrameText() const = 0;
  virtual void SetFrameText(const std::string& text) = 0;
  virtual void MinimizeFrame() = 0;
  virtual void ShowFrame() = 0;
  // Moves the frame to the top-left corner of the frame area, keeping its size.
  virtual void MoveFrameToTopLeft() = 0;
  virtual void ActivateFrame() = 0;
  virtual bool IsFrameActive() const = 0;
  // Destroys the frame (and the view with it), later, when the current command has ended.
  virtual void DestroyFrame() = 0;
};

// The choice of the New View dialog: a view kind and a track (-1 for all tracks).
struct NewViewChoice {
  int nKind = kViewPianoRoll;
  int nTrack = -1;
  // Only a view on a new track is offered (recording into a track not yet made).
  bool bNewTrack = false;
};

// The fields of the File Settings dialog.
struct FileSettingsValues {
  unsigned nTempo = 120;           // beats a minute in the metre's beat unit
  std::string strTimeBase = "96";  // ticks a quarter note, as typed
  int nNumeratorIndex = 3;         // numerator - 1
  int nDenominatorIndex = 2;       // power of two
  int nKeyIndex = 7;               // sharps + 7
  bool bMinor = false;
  int nInstrumentSet = 0;
};

// The fields of the Program Change dialog: a program for a channel slot (1-based) of a
// track from a time on.
struct ProgramChangeValues {
  int nTrack = 1;
  int nSlot = 1;
  int32_t nTime = 0;
  int nProgram = 0;
};

// The fields of the Paste Special dialog: where and how often the clipboard's block is
// pasted, and how (kPaste...), into which tracks; with what the block holds, to show.
constexpr int kPasteNewTrack = 0;   // "Create New Track and Paste"
constexpr int kPasteAdd = 1;        // "Add to existing events"
constexpr int kPasteReplace = 2;    // "Replace existing events"
constexpr int kPasteMakeRoom = 3;   // "Move to make room"
struct PasteSpecialValues {
  std::string strStart;  // the start time in the display's time format
  int nRepetitions = 1;
  int nMode = kPasteNewTrack;
  bool bAllToTrack = false;  // "All to track:", else "Start from track:"
  int nTrack = 127;
  int nCount = 0;  // the block's events and tracks
  int nFirstTrack = 127;
  int nLastTrack = 0;
};

// The fields of the Select dialog: the time range, the tracks and the channel classes whose
// events are selected, and the whole song's range for reference.
struct SelectValues {
  int32_t nFrom = 0;
  int32_t nTo = 0;
  int32_t nFull = 0;
  int nFirstTrack = 0;
  int nLastTrack = 126;
  uint32_t dwMask = 0x1FFFF;
  // The tracks chosen one by one in the dialog; when empty, nFirstTrack to nLastTrack.
  std::vector<int> Tracks;
};

// The fields of the Velocity and Duration dialog: percentages and the point that stays (0
// the start, 1 the centre, 2 the end).
struct VelocityDurationValues {
  int nVelocity = 100;
  int nDuration = 100;
  int nFixed = 0;
};

// The fields of the Instrument Settings dialog: the port and bank of a track's slot (-1 and
// bNoSlot when the dialog is opened for no slot) and a copy of every output port.
struct InstrumentSettingsValues {
  int nPort = -1;
  int nBank = -1;
  bool bNoSlot = false;
  std::vector<OutputPort> Ports;
  // The ports the user selected (bit n: port n): those the dialog offers.
  uint32_t dwSelectedPorts = ~0u;
};

// The fields of the Track Properties dialog and the button that closed it.
constexpr int kTrackPropertiesOk = 1;
constexpr int kTrackPropertiesNewTrack = 20484;
constexpr int kTrackPropertiesDeleteTrack = 20485;
constexpr int kTrackPropertiesPianoRoll = 20486;
constexpr int kTrackPropertiesEventList = 20487;
constexpr int kTrackPropertiesDuplicateTrack = 20488;
struct TrackPropertiesValues {
  std::string strName;  // at most 128 characters
  int nTranspose = 0;   // semitones
  bool bMuted = false;
  bool bTempo = false;  // shown only
  int nNumber = 0;
  int nButton = kTrackPropertiesOk;
};

// The fields of the Measure Settings dialog: one measure's metre, key and tempo, the punch
// points at its ends, its marks, the repeat and the ending it begins or ends, and the jump
// taken at its end.
struct MeasureSettingsValues {
  int nKeyIndex = -1;          // sharps + 7 (flats negative)
  int nDenominatorIndex = -1;  // power of two
  int nNumeratorIndex = -1;    // numerator - 1
  int nTempo = 0;              // beats a minute
  int nMode = -1;              // 0 major, 1 minor
  bool bPunchIn = false;
  bool bPunchOut = false;
  bool bEndingFirst = false;
  bool bEndingLast = false;
  bool bFine = false;
  bool bJump = false;
  bool bAlFine = false;
  bool bAlSegno = false;
  bool bOnPass = false;
  bool bRepeatFirst = false;
  bool bRepeatLast = false;
  bool bSegno = false;
  int nJumpPass = 0;       // the pass the jump is taken on (1-5), 0 every pass
  int nTargetMeasure = 1;  // the measure number a "to Meas." jump goes to
  int nPasses = 0;         // passes of a repeat that begins here
  int nJumpKind = -1;      // 0 d. c., 1 d. s., 2 d. coda, 3 to Meas.; -1 none
  bool bCoda = false;
  bool bAlCoda = false;
  uint32_t dwEndingPasses = 0;  // bit i: the ending plays on pass i + 1
};

// The fields of the play-range dialog, in the sequence's own measure numbers (from 1): the
// measures there are, the range chosen (or the whole piece) and whether playback loops.
struct PlayRangeValues {
  int nFirst = 1;
  int nLast = 1;
  int nFrom = 1;
  int nTo = 1;
  bool bWhole = true;
  bool bLoop = false;
};

class ISequencerUi {
 public:
  virtual ~ISequencerUi() = default;

  // False for a program without windows (the default, tools and tests): documents then set
  // up no frames, and that is no failure.
  virtual bool MakesViews() const { return false; }

  // A new frame of a view kind for the document, shown (hidden: minimised, not activated);
  // the view in it, or nullptr when none could be made.
  virtual ISequenceView* CreateView(CMidDoc& /*doc*/, int /*kind*/, bool /*visible*/) { return nullptr; }
  // Arranges the minimised frames' icons and tiles the frames.
  virtual void ArrangeFrames() {}
  // The New View dialog; false when cancelled.
  virtual bool RunNewViewDialog(CMidDoc& /*doc*/, NewViewChoice& /*choice*/) { return false; }
  // The File Settings dialog; false when cancelled.
  virtual bool RunFileSettingsDialog(CMidDoc& /*doc*/, FileSettingsValues& /*values*/) { return false; }
  // The Program Change dialog; false when cancelled.
  virtual bool RunProgramChangeDialog(CMidDoc& /*doc*/, ProgramChangeValues& /*values*/) { return false; }
  // The Paste Special, Select, Velocity and Duration, Instrument Settings and Track
  // Properties dialogs; false when cancelled.
  virtual bool RunPasteSpecialDialog(CMidDoc& /*doc*/, PasteSpecialValues& /*values*/) { return false; }
  virtual bool RunSelectDialog(CMidDoc& /*doc*/, SelectValues& /*values*/) { return false; }
  virtual bool RunVelocityDurationDialog(CMidDoc& /*doc*/, VelocityDurationValues& /*values*/) { return false; }
  virtual bool RunInstrumentSettingsDialog(CMidDoc& /*doc*/, InstrumentSettingsValues& /*values*/) { return false; }
  virtual bool RunTrackPropertiesDialog(CMidDoc& /*doc*/, TrackPropertiesValues& /*values*/) { return false; }
  virtual bool RunMeasureSettingsDialog(CMidDoc& /*doc*/, MeasureSettingsValues& /*values*/) { return false; }
  // The play-range dialog; it shows the measures as the linked score numbers them. False when
  // cancelled.
  virtual bool RunPlayRangeDialog(CMidDoc& /*doc*/, PlayRangeValues& /*values*/) { return false; }
  // The playback console (kind 0) or the main frame's transport bar (kind 1) for a document.
  virtual void ShowPlaybackConsole(CMidDoc& /*doc*/, int /*kind*/, bool /*show*/, bool /*enable*/,
                                   bool /*convertOnClose*/) {}
  // The sequencer view of the document whose frame is the active child frame; nullptr when
  // none of its frames is active.
  virtual ISequenceView* GetActiveMidiView(CMidDoc& /*doc*/) { return nullptr; }
  // The main frame's title and the documents' frame counts after frames changed.
  virtual void UpdateFrameTitles(CMidDoc& /*doc*/) {}
  // File > Save As for the document; false when cancelled or failed.
  virtual bool SaveSequenceAs(CMidDoc& /*doc*/) { return false; }
  // Posts a command to the first view of a score document (the score's own play command,
  // which plays a linked sequence from the score).
  virtual void PostScoreCommand(CDocumentBase& /*score*/, uint32_t /*command*/) {}
};

// The installed user interface (never null).
ISequencerUi& SequencerUi();
// Installs one (not owned); nullptr installs the inert default again. Returns the previous.
ISequencerUi* SetSequencerUi(ISequencerUi* ui);

}  // namespace vuvoze
