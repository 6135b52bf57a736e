#pragma once
// The Guitar Chord dialog (210): the user builds a chord symbol's label from its parts and
// picks its diagram from the chord library, walking the library with a slider or an index,
// seeing each entry in a preview; Add... and Change... open the chord edit sheet, Delete,
// Reorder and Primary change the library, File... opens Advanced Library Management (213):
// export, import, reset to the built-in library, clear. The dialog works on its own copy of
// the library and writes it back to the user's library when it closes after a change.
//
// RunGuitarChordDialog runs it on a chord definition; CQtGuitarChordDialog is what the chord
// cursor's EditChord, InsertWithDialog and FindInLibrary reach (installed at start-up).
//
// Library files the user exports and imports live in the user's chord library folder and are
// chosen by name (CChordLibraryNameDlg), never by path.

#include <filesystem>
#include <functional>
#include <string>

#include "dialogs/chord_edit_sheet.h"
#include "editor/guitar_chord.h"
#include "platform/gui/dialog.h"
#include "structure/guitar_chord_lib.h"

class QWidget;

namespace vuvoze {

// Control ids of the Guitar Chord dialog (the label controls: chord_edit_sheet.h).
constexpr int kChordSlider = 1168;
constexpr int kChordIndexSpin = 1169;
constexpr int kChordIndexEdit = 1153;
constexpr int kChordScaleSpin = 1170;
constexpr int kChordScaleEdit = 1154;
constexpr int kChordIndexText = 1089;
constexpr int kChordPositionText = 1090;
constexpr int kChordPrimaryBox = 1045;
constexpr int kChordAddButton = 1029;
constexpr int kChordChangeButton = 1024;
constexpr int kChordDeleteButton = 1025;
constexpr int kChordReorderButton = 1027;
constexpr int kChordFileButton = 1026;
// Advanced Library Management.
constexpr int kManageExport = 1024;
constexpr int kManageImport = 1025;
constexpr int kManageReset = 1026;
constexpr int kManageClear = 1027;
enum ManageResult { kManageNothing = 0, kManageExported = 1, kManageImported = 2, kManageWasReset = 3, kManageCleared = 4 };
// The library name dialog's list.
constexpr int kLibraryNameList = 1152;

extern const char* const kNoChordEntryText;

// Where the chord dialogs find the user's libraries, and the diagram clipboard of the edit
// sheet: one for the program, living as long as it. Empty paths stand for the defaults
// (ChordLibraryPath, ChordLibraryFolder), taken when they are used.
struct GuitarChordEnv {
  std::filesystem::path libraryFile;
  std::filesystem::path libraryFolder;
  ChordDiagramClipboard clipboard;

  std::filesystem::path LibraryFile() const { return libraryFile.empty() ? ChordLibraryPath() : libraryFile; }
  std::filesystem::path LibraryFolder() const { return libraryFolder.empty() ? ChordLibraryFolder() : libraryFolder; }
};

class CChordLibManageDlg;

class CGuitarChordDlg : public CDialog {
 public:
  // startCommand: -1, or kChordChangeButton to open the sheet on the current entry at once.
  CGuitarChordDlg(int startCommand, GuitarChordEnv& env, QWidget* parent = nullptr);

  // The dialog's chord takes a copy of the cursor's record, flags and scale; false without one.
  bool LoadChord(const CGuchCursor& cursor);
  // The cursor's record takes the dialog's chord (its own anchor and rectangle kept), flags
  // and scale; false when either record is missing.
  bool StoreChord(CGuchCursor& cursor) const;

  CGuchCursor& Chord() { return m_chord; }
  CGuitarChordLib& Library() { return m_library; }
  int CurrentIndex() const { return m_nCurrent; }
  bool LibraryChanged() const { return m_bChanged; }
  ChordLabelControls& LabelControls() { return m_controls; }
  CChordDiagramCtrl* Preview() const { return m_pPreview; }

  // The user's actions.
  void OnLabelChanged(QWidget* changed);
  void OnSliderMoved(int position);
  void OnSliderReleased();
  void OnIndexEdited();
  void OnScaleEdited();
  void OnAdd();
  void OnChange();
  void OnDelete();
  void OnReorder();
  void OnPrimary(bool checked);
  void OnFile();

  // What the dialog opens; tests answer in their place.
  std::function<int(CGuchEditSheet&)> m_runSheet;
  std::function<int(CChordLibManageDlg&)> m_runManage;
  std::function<void(int milliseconds)> m_showNotice;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  // Copies entry index into the chord; -1 leaves an empty record (no label, no diagram).
  void ShowEntry(int index);
  void UpdateSlider();
  void UpdateIndexSpin();
  void UpdatePreview();
  void UpdatePositionText();
  void UpdateButtons();
  void UpdateAll();
  // Runs the edit sheet on a copy of the chord at full size; its result.
  int RunSheet(CGuitarChordLib* library, CGuchCursor* result);
  void SaveIfChanged();

  GuitarChordEnv& m_env;
  CGuchCursor m_chord;
  CGuitarChordLib m_library;
  ChordLabelControls m_controls;
  CChordDiagramCtrl* m_pPreview = nullptr;
  int m_nStartCommand;
  int m_nCurrent = -1;
  bool m_bChanged = false;
};

// Advanced Library Management (213).
class CChordLibManageDlg : public CDialog {
 public:
  CChordLibManageDlg(CGuitarChordLib& library, const std::filesystem::path& folder, QWidget* parent = nullptr);
  int Result() const { return m_nResult; }

  void OnExport();
  void OnImport();
  void OnReset();
  void OnClear();

  // Asks for a library's name: to save under (any valid name) or to open (one of `existing`).
  // True with the name; the default shows CChordLibraryNameDlg.
  std::function<bool(bool save, const std::vector<std::string>& existing, std::string* name)> m_askName;

 protected:
  void OnOK() override { EndDialog(m_nResult); }
  void OnCancel() override { EndDialog(m_nResult); }

 private:
  CGuitarChordLib& m_library;
  std::filesystem::path m_folder;
  int m_nResult = kManageNothing;
};

// The name of a library in the user's library folder: typed (saving) or chosen from the
// libraries there (opening). OK refuses a name that is not a plain file name.
class CChordLibraryNameDlg : public CDialog {
 public:
  CChordLibraryNameDlg(bool save, const std::vector<std::string>& existing, const std::filesystem::path& folder,
                       QWidget* parent = nullptr);
  std::string m_strName;

 protected:
  void OnOK() override;

 private:
  std::filesystem::path m_folder;
};

// Runs the Guitar Chord dialog on a chord definition with its display flags and scale; true on
// OK with all three changed.
bool RunGuitarChordDialog(GuitarChordDef* chord, int* flags, int* scale, GuitarChordEnv& env, QWidget* parent = nullptr);

// The dialog as the chord cursor reaches it (installed at start-up).
class CQtGuitarChordDialog final : public IGuitarChordDialog {
 public:
  bool Run(CGuchCursor& chord) override;
  int FindInLibrary(CGuchCursor& chord, int mode) override;
  GuitarChordEnv& Env() { return m_env; }

 private:
  GuitarChordEnv m_env;
};

}  // namespace vuvoze
