#pragma once
// The Event dialog (20600): every field of one event, each with the editor the event itself
// makes for it (its choice lists, or a text field that refuses what the field cannot hold);
// the caption is the event's kind. OK writes the changed fields into the event as one undo
// step; Cancel leaves it as it was.

#include <array>

#include "platform/gui/dialog.h"

class QLabel;

namespace vuvoze {

class CMidDoc;
class CMidiEvent;

class CEventDlg : public CDialog {
 public:
  static constexpr int kFields = 10;
  // The label controls of fields 1 to 9.
  static constexpr int kLabelIds[kFields] = {0, 20883, 20962, 20881, 20886, 20965, 20967, 20969, 20971, 20973};

  CEventDlg(CMidDoc& doc, int track, CMidiEvent& event, QWidget* parent = nullptr);
  // The editor of a field (nullptr for a field the event does not edit).
  QWidget* Editor(int field) const { return field > 0 && field < kFields ? m_pEditors[size_t(field)] : nullptr; }
  QString Label(int field) const;
  int Track() const { return m_nTrack; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  CMidDoc& m_doc;
  int m_nTrack;
  CMidiEvent& m_event;
  std::array<QWidget*, kFields> m_pEditors{};
  std::array<QLabel*, kFields> m_pLabels{};
};

}  // namespace vuvoze
