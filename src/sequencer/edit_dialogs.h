#pragma once
// The dialogs behind the sequencer's Edit menu that the document's commands run: Paste
// Special (20610: where, how often and how the clipboard's events are pasted), Velocity and
// Duration (20613: percentages the selected notes are scaled by) and Select (20611: tracks,
// voices and a time range). Each edits its values only; the document's command does the edit.
// Typed values that cannot be used are refused as they are typed (taken back with a beep).

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "midi/sequence_views.h"
#include "platform/gui/dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QScrollBar;

namespace vuvoze {

class CMidDoc;
class CRangeEdit;
class CChanListBox;

// The tracks of the song in order, by display name (at most 128 characters), each with its
// number: what the dialogs' track lists show.
void ListTracks(const CMidDoc& doc, const std::function<void(int, const QString&)>& add);

class CPasteSpecialDlg : public CDialog {
 public:
  static constexpr int IDC_TIME = 20993;
  static constexpr int IDC_REPEAT = 21001;
  static constexpr int IDC_TRACK = 20996;
  static constexpr int IDC_NEW_TRACK = 21007;   // the first of the four modes
  static constexpr int IDC_TRACK_FROM = 20994;  // "Start fromtrack:"; 20995 "All to track:"
  static constexpr int IDC_ALL_TO_TRACK = 20995;
  static constexpr int kMaxRepetitions = 100;

  CPasteSpecialDlg(CMidDoc& doc, const PasteSpecialValues& values, QWidget* parent = nullptr);
  const PasteSpecialValues& Values() const { return m_values; }
  // The spins: one more or fewer repetition (1 to 100); the time one grid step later or
  // earlier (not before 0), on the grid.
  void OnRepeatSpin(int steps);
  void OnTimeSpin(int steps);
  // Leaving the time: a valid time goes to the grid.
  void SnapTypedTime();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  CMidDoc& m_doc;
  PasteSpecialValues m_values;
  CRangeEdit* m_pTime = nullptr;
  CRangeEdit* m_pRepeat = nullptr;
  QComboBox* m_pTrack = nullptr;
  std::vector<QRadioButton*> m_modes;
  QRadioButton* m_pTrackFrom = nullptr;
  QRadioButton* m_pAllToTrack = nullptr;
};

class CVelocityDurationDlg : public CDialog {
 public:
  static constexpr int IDC_VELOCITY = 21017;
  static constexpr int IDC_DURATION = 20903;
  static constexpr int IDC_VELOCITY_BAR = 21018;
  static constexpr int IDC_DURATION_BAR = 21020;
  // The percentages the dialog takes: 1 to 200.
  static constexpr int kPercentMin = 1;
  static constexpr int kBarMax = 200;

  CVelocityDurationDlg(const VelocityDurationValues& values, QWidget* parent = nullptr);
  const VelocityDurationValues& Values() const { return m_values; }
  // Leaving an edit: its number becomes the percentage when it lies in the dialog's range; a
  // number outside it stays typed (OK refuses it, naming the range), nothing usable brings
  // the percentage shown before back.
  void ReadEdit(int id);
  QScrollBar* Bar(int id) const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void Synchronise(int id, int value);

  VelocityDurationValues m_values;
};

class CSelectDlg : public CDialog {
 public:
  static constexpr int IDC_TRACKS = 21010;
  static constexpr int IDC_TRACKS_ALL = 21012;
  static constexpr int IDC_FULL = 21011;
  static constexpr int IDC_VOICES_ALL = 21013;
  static constexpr int IDC_VOICES = 21014;
  static constexpr int IDC_FROM = 21006;
  static constexpr int IDC_TO = 21007;
  static constexpr int IDC_SELECT_ALL = 20483;

  // values: the range (nFrom, nTo), the song's end (nFull) and the view's track
  // (nFirstTrack = nLastTrack; a range of several tracks for a view of all tracks).
  CSelectDlg(CMidDoc& doc, const SelectValues& values, QWidget* parent = nullptr);
  const SelectValues& Values() const { return m_values; }
  int32_t From() const { return m_nFrom; }
  int32_t To() const { return m_nTo; }

  void OnTrackSelectionChanged();
  void OnTracksAll();
  void OnVoicesAll();
  void OnVoiceSelectionChanged();
  void OnFull();
  void OnSelectAll();
  // Leaving From (snapped to the grid) or To (rounded up to it); the range kept in order.
  void ReadFrom();
  void ReadTo();
  void OnFromSpin(int steps);
  void OnToSpin(int steps);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void ShowTimes();
  bool AnyTrackSelected() const;

  CMidDoc& m_doc;
  SelectValues m_values;
  int32_t m_nFrom = 0;
  int32_t m_nTo = 0;
  int32_t m_nMinTime = 0;
  int32_t m_nMaxTime = 0;
  int m_nTrack = 127;
  QListWidget* m_pTracks = nullptr;
  CChanListBox* m_pVoices = nullptr;
  QCheckBox* m_pTracksAll = nullptr;
  QCheckBox* m_pVoicesAll = nullptr;
  QCheckBox* m_pFull = nullptr;
  CRangeEdit* m_pFrom = nullptr;
  CRangeEdit* m_pTo = nullptr;
};

}  // namespace vuvoze
