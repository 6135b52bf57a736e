#pragma once
// Help > About: the program's name, version and maker, and - after a double click with Shift
// and Ctrl held - the build information a support request asks for.

#include <QString>
#include <cstdint>

#include "platform/gui/dialog.h"

class QPlainTextEdit;

namespace vuvoze {

// What the build information shows, one "\tLabel:\tvalue" line each, lines joined by CR LF.
struct AboutFacts {
  QString version;            // the application's version text
  int settingsVersion = 0;    // the settings version the program writes
  unsigned startCount = 0;    // how often the program has started
  uint32_t totalSeconds = 0;  // stored running time plus this run's
  QString buildDate;          // "Mon D YYYY" as the compiler gives it
};
QString BuildInformation(const AboutFacts& facts);

class CAboutDlg final : public CDialog {
 public:
  static constexpr int IDC_ICON = 1084;
  static constexpr int IDC_VERSION = 1089;
  static constexpr int IDC_BUILD_INFO = 1167;

  CAboutDlg(AboutFacts facts, QWidget* parent);
  // The build information shown or hidden (the dialog grows to it or is cut off above it).
  void ToggleBuildInformation();
  bool BuildInformationShown() const;

 protected:
  bool OnInitDialog() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  AboutFacts m_facts;
  QPlainTextEdit* m_pBuildInfo = nullptr;
};

}  // namespace vuvoze
