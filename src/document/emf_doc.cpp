#include "document/emf_doc.h"

#include <filesystem>
#include <new>

#include "convert/midi_to_score.h"
#include "document/blank_score.h"
#include "document/score_doc_services.h"
#include "document/system_indents.h"
#include "editor/barline_layout.h"
#include "editor/staff_start_signatures.h"
#include "platform/core/file_kinds.h"
#include "platform/core/ui.h"
#include "scorefile/buffered_file.h"
#include "scorefile/vez_file.h"
#include "scorefile/vez_format.h"
#include "scoremidi/score_midi_api.h"
#include "store/selection.h"
#include "store/store.h"
#include "structure/new_document.h"

namespace vuvoze {
namespace {

constexpr int kIndentAllParts = 16;  // ApplyFirstSystemIndent: every score-part
constexpr uint32_t kStrReplaceNonScore = 65600;  // "%1 is %2, not a VEZ score. ... replace it ...?"

// A score may be written where there is nothing yet, an empty file or a score; over a file of
// another kind only when the user says so, told what that file is. The Save As dialog's own
// question only said that the name was taken.
bool MayWriteScoreOver(const std::string& path) {
  // What is no regular file (a folder, a device) is refused by the writer, with its reason.
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::u8path(path), ec) &&
      !std::filesystem::is_regular_file(std::filesystem::u8path(path), ec))
    return true;
  const FileKind kind = FileKindOf(std::filesystem::u8path(path));
  if (ScoreMayReplace(kind)) return true;
  return MessageBoxId(kStrReplaceNonScore, kMbYesNo | kMbIconWarning | kMbDefButton2, 0,
                      std::filesystem::u8path(path).filename().string(), FileKindName(kind)) == kIdYes;
}

}  // namespace

void CEMFDoc::EnterFirstStaff(ScoreHeader* h) {
  LeaveToHeader(h, kEditRow);
  GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0);
}

CEMFDoc::CEMFDoc() = default;

CEMFDoc::~CEMFDoc() {
  UpdateAllViews(nullptr, kHintScoreClosing);
  DeleteContents();
}

std::unique_ptr<CEMFDoc> CEMFDoc::CreateObject() { return std::unique_ptr<CEMFDoc>(new (std::nothrow) CEMFDoc); }

void CEMFDoc::TakeScore(CScoreStore* store, std::unique_ptr<CScoreEditor> editor) {
  m_pStore = store;
  m_pEditor = std::move(editor);
}

void CEMFDoc::DeleteContents() {
  if (m_pEditor) {
    if (m_pEditor->m_Panes.RebuildPanes()) SetModifiedFlag(true);
    // The sequence goes first, while the header it is linked to still exists.
    ScoreMidi().RemoveScoreMidDoc(m_pStore);
    m_pEditor.reset();
  }
  if (m_pStore) DestroyScoreStore(m_pStore);
  m_pStore = nullptr;
  CDocumentBase::DeleteContents();
}

bool CEMFDoc::OnNewDocument() {
  if (!CDocumentBase::OnNewDocument()) return false;
  const uint32_t flags = ScoreDocShell().GetAppFlags();
  m_bHasPageImages = flags & kSourceRecognition;
  if (flags & kSourceMidi) return NewFromMidi();
  if (flags & kSourceRecognition) return BuildFromRecognition();
  if (flags & kSourceSystems) return BuildFromSystems();
  if (flags & kSourceScoreStructure) return BuildFromScoreStructure();
  if (flags & kSourceNiff) return BuildFromNiff();
  return BuildFromNewDialog();
}

bool CEMFDoc::CreateEmptyScore() {
  CScoreStore* store = CreateScoreStore();
  ScoreHeader* h = store ? InitScoreStore(store) : nullptr;
  std::unique_ptr<CScoreEditor> editor(h ? new (std::nothrow) CScoreEditor(store, h) : nullptr);
  if (!editor) {
    DestroyScoreStore(store);
    return false;
  }
  TakeScore(store, std::move(editor));
  return true;
}

bool CEMFDoc::BuildFromNewDialog() {
  NewDocumentData data;
  InitNewDocumentData(data, true);
  if (!ScoreDialogs().RunNewDocument(data)) return false;
  if (!CreateEmptyScore()) return false;
  CScoreStore* store = m_pStore;
  ScoreHeader* h = m_pEditor->m_pHeader;
  ScoreMidi().RemoveScoreMidDoc(store);
  ScoreMidi().CreateScoreMidDoc(store, h);
  ScoreMidi().SetScoreMidDocTitle(store, h, GetPathName(), GetTitle());
  // The ensemble as the user chose it names the clefs: the builder turns Custom into the
  // ensemble whose templates it takes, but Custom's own clefs are treble on every staff.
  const int clefTemplate = data.m_nSystemType;
  EnableMidiSync(store, false);
  if (!BuildBlankScore(*m_pEditor, data)) {
    EnableMidiSync(store, true);
    DeleteContents();
    return false;
  }
  ScoreMidi().InitAllVoiceSettings(h);
  ScoreMidi().AssignVoiceChannels(h);
  EnterFirstStaff(h);
  if (data.m_bAutoClefs) ApplyToAllStaves(*m_pEditor, clefTemplate);
  LayoutPageEdgeBarlines(*m_pEditor);
  BeginUndoHistory(store);
  if (data.m_nIndent > 0) m_pEditor->ApplyFirstSystemIndent(kIndentAllParts, data.m_nIndent - 1);
  EnableMidiSync(store, true);
  ScoreMidi().RebuildScoreMidi(h, kMidiRow, kWholeScoreProgress);
  ScoreMidi().RefreshScoreMidiOutputs(store, h);
  ScoreMidi().SetScoreMidDocModified(store, h, false);
  return true;
}

bool CEMFDoc::NewFromMidi() {
  UpdateAllViews(nullptr);
  if (!CreateEmptyScore()) return false;
  CScoreStore* store = m_pStore;
  ScoreHeader* h = m_pEditor->m_pHeader;
  Ui().WaitCursor(true);
  std::string path, title;
  ScoreMidi().MakeScorePathFromMidi(path, title);
  if (!ScoreMidi().ConvertMidiToScore(*m_pEditor, store)) {
    DeleteContents();
    Ui().WaitCursor(false);
    ScoreDocShell().ClearAppFlags(kSourceFlagsCleared);
    return false;
  }
  ScoreMidi().RebuildScoreMidi(h, kEditRow, kStrMidiToVezStage2);
  // The conversion lays its systems out without a names column: the staff labels get theirs.
  IndentFirstSystem(*m_pEditor);
  IndentOtherSystems(*m_pEditor);
  SetModifiedFlag(true);
  Ui().WaitCursor(false);
  BeginUndoHistory(store);
  ScoreMidi().RefreshScoreMidiOutputs(store, h);
  // The score is named after the sequence, but a file of that name already there (an earlier
  // conversion, or the user's own score) is never overwritten by a plain Save: the new score
  // then has no file yet, and its first save asks where to go.
  std::error_code exists;
  if (!path.empty() && !std::filesystem::exists(std::filesystem::u8path(path), exists) && !exists) SetPathName(path);
  SetTitle(title);
  ScoreMidi().SetScoreMidDocTitle(store, h, GetPathName(), GetTitle());
  ScoreMidi().SetScoreMidDocModified(store, h, false);
  ScoreDocShell().ClearAppFlags(kSourceFlagsCleared);
  return true;
}

bool CEMFDoc::OnOpenDocument(const std::string& path) {
  std::string bytes;
  std::error_code ec;
  if (!CBufferedFile::LoadWhole(path, bytes, ec)) {
    MessageBoxId(kStrCannotOpen, kMbOk | kMbIconWarning, 0, path, ec.message());
    return false;
  }
  if (!CDocumentBase::OnOpenDocument(path)) return false;
  // The file is read into a store of its own; the document takes it only when all was read.
  CScoreStore* store = CreateScoreStore();
  std::unique_ptr<CScoreEditor> editor(store ? new (std::nothrow) CScoreEditor(store, nullptr) : nullptr);
  DrumTrackList drums;
  if (!editor || !LoadVEZFromMemory(*editor, drums, bytes, path)) {
    editor.reset();
    DestroyScoreStore(store);
    return false;
  }
  TakeScore(store, std::move(editor));
  m_DrumTracks = std::move(drums);
  ScoreHeader* h = m_pEditor->m_pHeader;
  // A score saved with a selection opens with nothing selected.
  ClearAllSelectionMarks(h);

  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  m_strFolder = folder.empty() ? std::string() : folder.string() + "/";
  ScoreDocShell().SetLastFolder(m_strFolder);
  if (!(ScoreDocShell().GetAppFlags() & kSourceNoImageCheck) && !CheckImageAssociations())
    MessageBoxId(kStrInvalidImageAssociations, kMbOk | kMbIconWarning);

  ScoreMidi().CreateScoreMidDoc(store, h);
  ScoreMidi().RebuildScoreMidi(h, kMidiRow, kWholeScoreProgress);
  ScoreMidi().RefreshScoreMidiOutputs(store, h);
  ScoreMidi().SetScoreMidDocModified(store, h, false);

  m_bHasPageImages = FindPageImages();
  BeginUndoHistory(store);
  UpdateAllViews(nullptr, kHintScoreOpened);
  return true;
}

bool CEMFDoc::FindPageImages() {
  ScoreHeader* h = m_pEditor->GetScore();
  EnterFirstStaff(h);
  bool found = false;
  for (int p = 0; !found && p < GetPartCount(h); ++p)
    found = GoToPart(h, kEditRow, p) && m_pEditor->HasPageImages(kEditRow);
  EnterFirstStaff(h);
  return found;
}

bool CEMFDoc::OnSaveDocument(const std::string& path) { return DoSave(path, true); }

bool CEMFDoc::DoSave(const std::string& path, bool replace) {
  const std::string target = path.empty() ? GetPathName() : path;
  if (target.empty() || !m_pEditor) return false;
  if (!MayWriteScoreOver(target)) return false;
  if (!SaveVEZ(*m_pEditor, m_DrumTracks, target)) return false;
  if (replace && target != GetPathName()) SetPathName(target);
  SetModifiedFlag(false);
  return true;
}

}  // namespace vuvoze
