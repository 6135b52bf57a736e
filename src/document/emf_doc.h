#pragma once
// CEMFDoc: the score document. Each open score is one CEMFDoc; it owns the score's store and
// its editor, through which every other part of the program reaches the score (directly, or
// from a score header through the lookups of score_lookup.h).
//
// The document is widget-free: the window side (frames, split panes, views, the palettes)
// wraps it in the user-interface layer and hears from it only through UpdateAllViews with
// these hints:
//   0  lay out the pages and scroll sizes again and repaint
//   1  repaint (only the rectangle of a ScoreRedrawArea when one is given)
//   2  every other score view writes itself into a ScoreViewRows table at its cursor row
//   3  repaint only the score's initial tempo mark
// and these typed changes, which views ignore and the program's palettes follow:
//   kHintScoreOpened   a file was read: editing starts with the hand (scrolling) tool
//   kHintScoreClosing  the document goes away (its observers learn whether it is the last)
//
// Life: empty (no store, no editor) after construction and after DeleteContents; a new score
// (OnNewDocument) or an opened file (OnOpenDocument) fills it. An open that fails leaves the
// document empty: the file is read into a store of its own, which the document takes only
// when the whole file was read.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "document/auto_save.h"
#include "document/score_doc_services.h"
#include "editor/score_editor.h"
#include "midi/drum_tracks.h"
#include "platform/core/document.h"
#include "platform/core/geometry.h"
#include "recognition/driver/recog_page_list.h"
#include "scorecontext/score_lookup.h"
#include "structure/score_dialogs.h"

namespace vuvoze {

// Update hints of the score document.
constexpr long kHintRelayout = 0;
constexpr long kHintRepaint = 1;
// The error check stopped at a measure: each score view goes to it (object: none).
constexpr long kHintShowErrorMark = 5;
constexpr long kHintRegisterViews = 2;
constexpr long kHintRedrawTempo = 3;
// A structure edit made a new score version: the score views lay out again and keep the
// place they show.
constexpr long kHintStructureEdited = 4;
// Typed changes start here; a score view re-lays out on no hint at or above it.
constexpr long kHintFirstTyped = 0x100;
constexpr long kHintScoreOpened = 0x100;
constexpr long kHintScoreClosing = 0x101;

// The object of hint 1: the logical rectangle to repaint (empty: all) and whether the
// background is erased first.
class CPageImage;
class IPaneImageDoc;
class IRecognitionPasses;

struct ScoreRedrawArea {
  Rect m_rect;
  bool m_bErase = true;
};
// The object of hint 2: each score view enters itself at the index of its cursor row.
struct ScoreViewRows {
  void* m_aView[3] = {nullptr, nullptr, nullptr};
};

// The row the score's sequence is rebuilt with after an open, and the progress range of a
// whole-score rebuild.
constexpr int kMidiRow = 1;
constexpr int kWholeScoreProgress = 256;

// Message shown when an opened score names page images that cannot be found.
constexpr uint32_t kStrInvalidImageAssociations = 77;

class CEMFDoc : public CDocumentBase, public IScoreDocument {
 public:
  CEMFDoc();
  // Announces kHintScoreClosing to whoever still observes the document.
  ~CEMFDoc() override;

  // A new, empty document; null when memory is exhausted.
  static std::unique_ptr<CEMFDoc> CreateObject();

  // A new score from the source that the application's flags name (a MIDI sequence, scanned
  // pages, System Manager, Score Structure, a NIFF file, else the New Document dialog). True
  // when a score was built.
  bool OnNewDocument() override;
  // Reads the VEZ file; true when the whole file was read. The score is then the base of its
  // undo history, row 0 stands on its first staff and its MIDI sequence is made.
  bool OnOpenDocument(const std::string& path) override;
  // Fixes the image name of every page that names one (FixPageImagePath; row 3 is restored
  // afterwards); true when every such file was found. Opening a file warns when one is not.
  virtual bool CheckImageAssociations();
  // Writes the score to path (DoSave with replace).
  bool OnSaveDocument(const std::string& path) override;
  // Writes the score in the newest version to path (empty: the document's own path). With
  // replace the document takes the path and its title. True when written; the modified flag
  // is then cleared. A failure is reported, leaves any old file as it was and the document
  // modified. False without a path: choosing one is the window side's part. A file at path
  // that is not a score (a MIDI file, a page image, a text) is replaced only when the user
  // answers Yes to a question that says what it is; No saves nothing.
  bool DoSave(const std::string& path, bool replace);
  // Empties the document: the score's sequence is removed, the editor deleted and the store
  // destroyed with all its versions.
  void DeleteContents() override;
  uint32_t KindBit() const override { return kScoreDocumentKind; }

  // ---- structure edits (emf_structure_edit.cpp) ------------------------------------------
  // Points work (a context made on the document's store with no header) at a fresh work
  // copy of the live score, rows 0-2 on the staff where the live row 0 stands. False when
  // the store could not build it; the live score is untouched then.
  bool BeginStructureEdit(CScoreContext& work);
  // Makes the next score version live, pours the work copy's systems into its pages
  // (CScoreEditor::Repaginate) and frees the work copy. A lay-out that was cancelled or could
  // not copy everything is taken back whole: the previous version is live again, nothing can
  // be redone and m_bStructureEditFailed is set. With views the views lay out again. False
  // when the store could not make or fill the new version (the previous version then stays
  // the live one as well).
  bool EndStructureEdit(CScoreContext& work, bool views, RepaginationInfo* info);
  // As EndStructureEdit, but the work copy's pages and systems are kept as they stand, not
  // poured again: an edit that changes what the pages show, not where systems go, becomes a
  // score version all the same, so that undo takes it back whole.
  bool EndStructureEditAsLaidOut(CScoreContext& work, bool views);
  // Edit > Format Score: the systems poured into pages again, as an edited score.
  void OnFormatScore();
  // The systems poured into pages again without updating the views, the barlines of row 0's
  // part tidied and renumbered and the score's sequence made again (RepaginateScore).
  bool RepaginateQuietly();
  // File > Page Setup: the page format of the score, row 0's part or row 0's page, and the
  // indent of the first systems, in the Page Setup dialog; one structure edit. False when
  // there is no score or the dialog was cancelled.
  bool OnPageSetup();
  // Edit > Score-Part > Insert Before / Insert After: a score-part from the New Document
  // dialog in part mode, before or after row 0's part, as one structure edit; row 0 then
  // stands on the new part's first page. False when there is no score or the dialog was
  // cancelled.
  bool OnInsertPart(bool before);

  // ---- systems, staves and score-parts (emf_system_commands.cpp) --------------------------
  // Each is one structure edit that Undo takes back whole; False when nothing was changed.
  // Edit > System > Insert Above / Insert Below: an empty system beside row 0's, showing the
  // same staves, each starting with the head of its neighbour; the cursor ends on the new
  // system (above) or stays on its own (below).
  bool OnSystemInsert(bool above);
  // Edit > System > Remove: row 0's system, when its part keeps another one.
  bool OnSystemRemove();
  bool CanRemoveSystem() const;
  // Row 0's system takes the staves of the previous (next) system of its part on top of
  // (below) its own, filled with that system's music measure by measure at the places of its
  // own measures, and the other system goes. Refused, with a message, when the two systems
  // do not hold the same number of barlines (or none). Row 0 ends on the merged system.
  bool MergeWithPreviousSystem();
  bool MergeWithNextSystem();
  // Whether a page of row 0's score-part names a scanned page image: its systems then stand
  // where the image shows them, and are arranged against it again after a system is added.
  bool PartHasPageImages() const;
  // Edit > Staff > Insert Above / Insert Below: row 0's system shows one staff more beside
  // row 0's: the part staff there when this system hid it, else a new part staff copied
  // from row 0's; it starts with the head of row 0's staff.
  bool OnStaffInsert(bool above);
  // Edit > Staff > Remove: row 0's system no longer shows row 0's staff (the part keeps it).
  bool OnStaffRemove();
  bool CanInsertStaff() const;
  bool CanRemoveStaff() const;
  // Edit > Score-Part > Remove: row 0's score-part with all its pages, once the user agreed.
  bool OnPartRemove();
  bool CanRemovePart() const;
  // Edit > Arrange Systems: the dialog's choice made with ArrangeSystems. False when there is
  // no score, the dialog was cancelled or the systems could not be arranged.
  bool OnArrangeSystems();
  // The gap after every system of row 0's score-part: the fixed spacing, or the room each
  // page leaves shared so that every page holds the number of systems asked for; also the
  // gap after the part's own list. One structure edit. A page that cannot hold that many
  // systems stops the walk with "Arrange Error" (the gaps set so far stay): false then.
  bool ArrangeSystems(const ArrangeSystemsData& data);
  // Edit > Bracketing: the brace, grand-staff and barline groups of row 0's score-part in the
  // Bracketing Options dialog; OK carries them into every system of the part as one score
  // version (and switches View > Break Barlines on when the barlines follow the brackets).
  bool OnBracketing();
  // Edit > Bracketing with Shift and Ctrl held: the dialog shows the groups of row 0's system
  // as the system itself holds them; nothing done there is kept.
  void ShowSystemBracketing();
  // The Stave Templates dialog on the score's staff shapes; OK takes them over as one
  // structure edit (the score laid out again) and the sequence is made again. False when
  // there is no score or the dialog was cancelled.
  bool OnStaveTemplates();
  // Edit > Instrument Templates: the score's instrument templates in their dialog; OK takes
  // them over as one structure edit (every instrument index kept inside the new table) and
  // the sequence is made again. False when there is no score or the dialog was cancelled.
  bool OnInstrumentTemplates();
  // Edit > Part Linking: the Re-link Parts dialog on row 0's system (it applies each change as
  // a structure edit of its own); on OK the part's bracket groups are completed and carried
  // into its systems and the sequence is made again. False when row 0 has no staff list in
  // force or the dialog was cancelled.
  bool OnPartLinking();
  // Edit > System Manager: the staves of row 0's system and part in the System Manager, which
  // applies each change over its scope as structure edits. False when row 0 stands on no
  // system or the dialog was cancelled.
  bool OnSystemManager();
  // Gives every staff of row 0's (new) part the clefs and keys of ensemble clefTemplate, and
  // its first staff the key and time signature that the part `neighbour` places away (+1 the
  // next part, -1 the previous one) starts with. Row 0 is left on the part's first staff.
  void SetUpInsertedPart(int clefTemplate, int neighbour);

  // ---- undo history (emf_edit_undo.cpp) ----------------------------------------------------
  // Edit > Undo / Redo: one step back or forward in the score's undo history; the editor then
  // works on the score version live after it, row 0 on a staff, and the views lay out again.
  // False when there was no step to take.
  bool OnEditUndo();
  bool OnEditRedo();
  bool CanEditUndo() const;
  bool CanEditRedo() const;

  // ---- the score clipboard (emf_clipboard.cpp) ---------------------------------------------
  // The clipboard content of the selection (see score_clipboard.h); empty when nothing is
  // selected. The selection is left as it was.
  std::vector<uint8_t> CopySelection();
  // Edit > Delete: a selected score-part (not the last one) is removed, else the selected
  // systems (the part keeps one), else the selected symbols of the first system that holds
  // some; with `undo` as one undo step (or one structure edit). 0 nothing deleted, 1 symbols,
  // 3 systems, 5 the score-part.
  int DeleteSelection(bool undo);
  // Edit > Cut: the selection's content handed to `put` (the clipboard), then, when it took
  // it, DeleteSelection(true). 0 when nothing was cut.
  int CutSelection(const std::function<bool(std::span<const uint8_t>)>& put);
  // Edit > Paste and Paste Replace of a clipboard content: at the page point (row 0's staff
  // found there), or with no point onto the selection, which must be of the content's kind and
  // is deleted first. Replace clears the area (symbols) or the systems the content takes, or
  // puts the pasted part in place of the current one. A damaged content is refused with a
  // message and changes nothing. The kind pasted (1, 3, 5); 0 when nothing was.
  int PasteScoreBytes(std::span<const uint8_t> data, const Point* at, bool replace);
  // After a deletion or a paste: the warning that a tempo curve shown behind the staves may
  // need drawing again.
  void WarnIfTempoGraphOutdated();

  // ---- Edit > Unify Signatures (emf_edit_commands.cpp) --------------------------------------
  // Runs the Unify Score dialog and UnifySignatures with its choices; false when there is no
  // score or the dialog was cancelled.
  bool OnUnifySignatures();
  // After a recognition: when the key or time signatures of the score disagree, asks (while
  // the program still asks it) whether to make them the same from the topmost staff of each
  // system, keeps the answer, and with Yes unifies them as one undo step. True when it did.
  bool OnUnifyAfterRecognition();
  // Edit > Transpose: runs the Transpose sheet and, on OK, the transposition of row 0's
  // score-part as one undo step, with the shared progress display; the sheet's options are
  // kept in the program's Transp block. False when there is no score or the sheet was
  // cancelled.
  bool OnEditTranspose();
  // ---- the score's sequence in sequencer views (emf_midi_views.cpp) ------------------------
  // The first step of the MIDI view commands: with other score windows open, asks (while the
  // program still asks it) whether they may close, then closes them, each after its own save
  // question. The staff number to open the view on: 1 + the part-staff number of row 0's
  // staff, kNoStaffNumber when row 0 stands on no staff, kMidiViewStopped when the user
  // cancelled or kept another score open.
  static constexpr int kMidiViewStopped = -1;
  static constexpr int kNoStaffNumber = 127;
  int PrepareMidiView();
  // View > New MIDI View: the New View dialog offering a piano roll of row 0's staff's track;
  // nothing without a staff. True when a view was opened.
  bool OnNewMidiView();
  // Window > Piano Roll, Event List, Overview, Karaoke View (kinds 1-4): that view of the
  // score's sequence, on the track of row 0's staff (a piano roll without a staff shows the
  // first track of notes; an overview or karaoke window already open comes forward).
  bool OnMidiWindow(int kind);
  // Options > Auto Save: the Auto Save Options dialog on the program's rule and file
  // name pattern, stored on OK. False when cancelled.
  bool OnAutoSaveOptions();
  // The automatic save: when the rule says it is time and the score was modified, the score
  // is written to the rule's file and counting starts again; the score stays modified (the
  // user's own file is not saved). A failed save is reported by the writer; counting goes on.
  // An auto-save file that is not a score is never written over: that is reported instead.
  // True when written.
  bool CheckAutoSave(const AutoSaveRule& rule);
  CAutoSaveCounter& AutoSaveCounter() { return m_AutoSave; }
  // The transposition of the sheet's choices (data after OK) on row 0's score-part.
  void Transpose(const TransposeSheetData& data);
  // Clefs (from the first measure of each system, else every measure), then time and key
  // signatures (from the first system, else the topmost staff of each system), then rests in
  // empty measures, as the choices say; one undo step, the sequence made again.
  void UnifySignatures(const UnifyScoreData& data);

  // ---- score-wide settings (emf_doc_settings.cpp) ----------------------------------------
  // Edit > Tempo: the score's metronome mark in the Tempo dialog. A shown mark is one undo
  // step and lays the pages out again; a hidden one is stored negative and only repainted.
  // False when there is no score or the dialog was cancelled.
  bool OnTempo();
  // Stores the tempo (quarter notes per minute, negative: the mark hidden), rebuilds the
  // score's sequence and updates the views with the hint.
  void SetScoreTempo(int tempo, long hint);
  // Playback > Graphical Controller > Reset Tempo (fraction 0) and Normalize Tempo (each
  // value moved toward the middle of the range by the fraction): the tempo curve the user drew
  // changed as one structure edit, the editor's own curve likewise and the sequence made again.
  // True when the curve changed; nothing happens (false) when the edit cannot start.
  bool ChangeTempoCurve(double fraction);
  // Options > Measure Numbers > Number First Measure: turns the number of the first measure
  // off (offset -1, an upbeat) or on (offset 0). IsFirstMeasureNumbered: its check mark.
  void OnNumberFirstMeasure();
  bool IsFirstMeasureNumbered() const;
  // Options > Measure Numbers > Starting Measure: the number of the first measure.
  bool OnStartingMeasure();
  // Options > Automatic Drum Track: the drum styles over the score's measures, in their
  // dialog; OK keeps them and rebuilds the score's sequence with its drum track.
  bool OnAutoDrumTrack();
  // Playback > Drum Set: the program's drum map edited in the Drum Set dialog; on OK it is
  // stored and the score's sequence rebuilt with it.
  bool OnDrumSet();
  // Edit > Score Header: title, composer, row 0's part name, what the part's first page shows
  // of them and the fonts of title and composer, in the Score Header dialog. A heading that
  // fits above the first staff changes in place (one undo step), else the part is laid out
  // again as a structure edit. False when there is no score or the dialog was cancelled.
  bool OnScoreHeader();

  // The MIDI source of OnNewDocument: the current sequence converted into a new score.
  bool NewFromMidi();

  // ---- scanned pages (emf_doc_recognition.cpp) ------------------------------------------
  // Asks for the pages to recognise: those of the file already chosen (with the options
  // only), else the Begin Recognition dialog. True with the list in m_pRecogPages and its
  // paper measured; false (no list) when cancelled.
  bool ChooseRecognitionPages();
  // The recognition source of OnNewDocument: the chosen pages recognised into a new score,
  // which is then finished and cleaned up. False (after message 40 when recognition failed or
  // was cancelled) leaves no page list; the flags of the sources are cleared either way.
  bool NewFromRecognition();
  // Recognises further chosen pages into this open score as new parts. False when cancelled
  // or failed (the score keeps what it had).
  bool RecognizeIntoScore();
  // What a recognised score goes through before it is shown (recognition_passes.h). True.
  bool CleanUpRecognition();
  // The passes CleanUpRecognition runs: the editor's (CScoreCleanUpPasses) unless others are
  // given (not owned; they outlive the recognitions that use them). nullptr sets the editor's
  // back.
  void SetRecognitionPasses(IRecognitionPasses* passes) { m_pRecognitionPasses = passes; }
  // Edit > Join Voices: asks for the distance (shown with the last one; Cancel: false), then,
  // as one undo step, selects every pair of neighbouring one-stem chords lying within it and
  // joins the selected columns of every score-part with the automatic tolerance. The
  // distance becomes the last one. True when the dialog was answered OK.
  bool OnJoinVoices();

  // ---- the System Report after recognition (emf_recognition_reports.cpp) ---------------------
  // What the System Report leads to.
  enum class ReportStep { kNone, kShowScore, kOpenImages, kSuperSystem, kCheckMeasures };
  // The System Report of the score's systems (while the program's show bit says so; else
  // straight to the score). "Open VEZ file" goes on in the score's window (kShowScore): the
  // score is kept unsaved until the user saves it, as any new score is. Every step but kNone
  // marks the score modified; kSuperSystem sets m_bOpenSuperSystem. "Do not show System
  // Reports anymore", read with "Open VEZ file", clears the show bit. Overfull and short: the
  // measures that do not match their time signature (counted by the caller, which runs Error
  // Check when the report asks for it).
  ReportStep OnSystemReport(int32_t overfullMeasures = 0, int32_t shortMeasures = 0);
  // The image files of the score's pages in page order, each found where the score says or
  // beside it, a name equal to the one before left out.
  std::vector<std::string> PageImageFilesInOrder();

  // ---- the image files of scanned pages (emf_doc_page_images.cpp) -----------------------
  // Whether the image file of the row's current page can be found: where it was stored, else
  // by its file name in the image folder (m_strFolder), else beside the score's own file.
  // Changes nothing.
  bool ResolvePageImagePath(int row) const;
  // Where that file was found; empty when it cannot be found.
  std::string FindPageImageFile(int row) const;
  // As ResolvePageImagePath, and a file found elsewhere becomes the page's image name (the
  // score is then modified); an empty image folder becomes the found file's folder.
  bool FixPageImagePath(int row);
  // The same for an image name buffer of 256 characters; the image folder always becomes the
  // found file's folder.
  bool FixImagePath(char* name);
  // One entry per page of the score.
  struct PageImageEntry {
    std::string file;
    int imageNumber = 0;
    int pagesInFile = 0;  // 0 when the file was not found
    int part = 0;
    int page = 0;  // within its part
  };
  // Appends the pages' entries; the number of score-parts.
  int CollectPageImages(std::vector<PageImageEntry>& entries);
  // Takes entries back (View > Associate Image Files): every page whose entry names a file of
  // at least one page names that file and page from now on; the score is then modified and
  // its views laid out again. False when no page changed.
  bool AssignPageImages(const std::vector<PageImageEntry>& entries);
  // The scanned image of the row's page for the score view: a blank bilevel picture as large
  // as the page (and the image, when larger) with the image centred on the page. False
  // (target emptied) when the page has no format, its image file cannot be found or loaded.
  bool GetPageImage(int row, CPageImage& target) const;
  // The row's page image handed to the image document of an image pane as its page `index`
  // (its SetPage). A page whose resolution looks wrong (below 100 or above 1200 dpi) takes
  // the resolution the user gave for it in the Image Resolution Correction dialog; one not
  // asked about yet goes over as it is, and its question waits for AskPageResolutions, so that
  // no dialog opens while a pane paints. False when the page image cannot be had or the image
  // document refuses it.
  bool PutPageImage(int row, IPaneImageDoc& target, int index);
  // Asks, with the Image Resolution Correction dialog, for the resolution of every page handed
  // over while its question waited; each page is asked about once while the document is open.
  // True when an answer gave a page a new resolution (the panes load their pages again).
  bool AskPageResolutions();
  bool HasPageResolutionQuestions() const;

  // IScoreDocument
  CScoreStore* GetScoreStore() const override { return m_pStore; }
  bool ChangeScoreTempo(int tempo) override;
  CScoreEditor* GetScoreEditor() const override { return m_pEditor.get(); }
  ScoreHeader* GetEditorHeader() const override { return m_pEditor ? m_pEditor->m_pHeader : nullptr; }
  DrumTrackList* GetDrumTracks() override { return &m_DrumTracks; }
  void ScoreTempoCurveChanged() override;

  bool m_bHasPageImages = false;  // some page of the score names a scanned image file
  // The answers about page resolutions that looked wrong, by image file and page number:
  // unasked, corrected to a resolution (dots per inch), or left as it was.
  struct PageResolutionAnswer {
    bool asked = false;
    bool corrected = false;
    int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;  // as the file has them
    uint32_t xDpi = 0, yDpi = 0;
  };
  std::map<std::pair<std::string, int>, PageResolutionAnswer> m_pageResolutions;
  int m_nScoreViews = 0;    // score views holding cursor rows 1 and 2
  std::string m_strFolder;  // folder of the document's file, with its trailing separator
  std::unique_ptr<CScoreEditor> m_pEditor;
  CAutoSaveCounter m_AutoSave;
  CScoreStore* m_pStore = nullptr;
  bool m_bStructureEditFailed = false;  // the last structure edit was taken back
  int m_nRecogDistance = 0;
  IRecognitionPasses* m_pRecognitionPasses = nullptr;
  // The distance Edit > Join Voices last used (page units), offered by its dialog.
  int m_nJoinDistance = 6;
  bool m_bOpenSuperSystem = false;
  DrumTrackList m_DrumTracks;
  // The pages chosen for recognition; only while a recognition runs.
  std::unique_ptr<CRecogPageList> m_pRecogPages;

 protected:
  // Takes the version the structure edit just made back: the previous one is live again and
  // the failed one cannot be redone.
  void RollBackStructureEdit();
  // The end of both kinds of structure edit; layOut fills the new version from the work copy.
  bool FinishStructureEdit(CScoreContext& work, bool views, const std::function<bool()>& layOut);
  // The sources of new scores: recognition, the NIFF file File > Import chose, and the
  // builders of the score-structure commands (the shell's GetScoreBuilder).
  virtual bool BuildFromRecognition() { return NewFromRecognition(); }
  virtual bool BuildFromSystems() { return BuildWithBuilder(kSourceSystems); }
  virtual bool BuildFromScoreStructure() { return BuildWithBuilder(kSourceScoreStructure); }
  // A fresh score filled by the shell's builder; the source flag is cleared either way. The
  // score then has its sequence, row 0 on its first staff and its stem links repaired. False
  // (the document left empty) without a builder or when it fails.
  bool BuildWithBuilder(uint32_t sourceFlags);
  virtual bool BuildFromNiff();
  // Runs the New Document dialog (IScoreDialogs) and builds a blank score of its ensemble;
  // false when the dialog was cancelled or the score could not be made (nothing is left).
  virtual bool BuildFromNewDialog();

 public:
  // A new score from a NIFF file (an empty document only): the score, its title from the
  // file's name, its sequence; false (the message shown, nothing left) when the file is
  // refused.
  bool NewFromNiff(const std::string& path);

 protected:
  // Finds a stored image name (see ResolvePageImagePath); the path found, or empty.
  std::string FindImageFile(const char* stored) const;
  // Stores found into name when it differs from it (without regard to case).
  void StoreFoundImagePath(char* name, const std::string& found);

 private:
  // Takes a store and its editor as the document's score.
  void TakeScore(CScoreStore* store, std::unique_ptr<CScoreEditor> editor);
  // A new store with its first header version and an editor on it, taken as the document's
  // score; false (nothing taken) when memory is exhausted.
  bool CreateEmptyScore();
  // Row 0 at part 0, page 0, system 0, staff 0 (as far as the score has them).
  static void EnterFirstStaff(ScoreHeader* h);
  bool StepHistory(bool undo);
  // Recognises m_pRecogPages into the score; the pages recognised, or -1 on failure
  // (kRunFailedAndTold when a page's warning already said what failed).
  int32_t RecognizePages();
  // Whether a page of any score-part names an image file; row 0 is left on the first staff.
  bool FindPageImages();
  // MergeWithPreviousSystem (next false) and MergeWithNextSystem.
  bool MergeSystems(bool next);
  // The MIDI view commands' last step: view kind 0-4 on staff number `staff` of row 0's part.
  bool OpenMidiView(int kind, int staff);
};

// RepaginateQuietly on the open score document whose editor works on h; false when none does.
bool RepaginateScore(ScoreHeader* h);

}  // namespace vuvoze
