#pragma once
// Help > About: the program's name, version and maker with links to its online store and web
// site, the dealers list ("&Dealers"), a short chime while it opens, the publisher's pages
// behind a double click on the icon, and - after a double click with Shift and Ctrl held - the
// build information a support request asks for.

#include <QString>
#include <cstdint>
#include <functional>

#include "platform/gui/dialog.h"

class QPlainTextEdit;

namespace vuvoze {

class CHyperLink;

// What the build information shows, one "\tLabel:\tvalue" line each, lines joined by CR LF.
struct AboutFacts {
  QString version;            // the application's version text
  int settingsVersion = 0;    // the settings version the program writes
  unsigned startCount = 0;    // how often the program has started
  uint32_t totalSeconds = 0;  // stored running time plus this run's
  QString buildDate;          // "Mon D YYYY" as the compiler gives it
};
QString BuildInformation(const AboutFacts& facts);

// The chime of the About dialog and what it needs of playback. The program plays it on the
// sound device; when that is taken (the synthesizer holds it while a sequence plays), the
// sequence is paused and the synthesizer lets the device go for a second try.
class IAboutSound {
 public:
  virtual ~IAboutSound() = default;
  // Starts the chime from its beginning without waiting for it; false when the device could
  // not take it at once.
  virtual bool Play() = 0;
  virtual void Stop() = 0;
  // Pauses what the current sequence plays or records; true when something was paused.
  virtual bool PauseMidi() = 0;
  // The MIDI outputs give up the sound device.
  virtual void ReleaseMidiOutputs() = 0;
  virtual void ResumeMidi() = 0;
};

class CAboutDlg final : public CDialog {
 public:
  static constexpr int IDC_ICON = 1084, IDC_PICTURE = 1076, IDC_PICTURE_2 = 1077, IDC_HIDDEN_1 = 1088, IDC_VERSION = 1089,
                       IDC_STORE = 1091, IDC_WEB = 1092, IDC_DEALERS = 1024, IDC_BUILD_INFO = 1167;

  // sound may be null (no chime); the keyboard state is asked through keys (the keyboard's
  // own when null).
  CAboutDlg(AboutFacts facts, QWidget* parent, IAboutSound* sound = nullptr,
            std::function<Qt::KeyboardModifiers()> keys = {});
  ~CAboutDlg() override;
  // The build information shown or hidden (the dialog grows to it or is cut off above it).
  void ToggleBuildInformation();
  bool BuildInformationShown() const;
  CHyperLink* Link(int id) const;
  // "&Dealers": the dealers list, modally.
  void OnDealers();
  // A double click on the program icon without Shift and Ctrl: the publisher's pages.
  void OnPublisher();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  Qt::KeyboardModifiers Keys() const;
  void PlayChime();

  AboutFacts m_facts;
  IAboutSound* m_pSound;
  std::function<Qt::KeyboardModifiers()> m_keys;
  QPlainTextEdit* m_pBuildInfo = nullptr;
  bool m_bPausedMidi = false;
};

// The notice shown when the user asks how to use the help: where the help opens and three
// links (the online manual, the downloads page, the maker's web site) whose own texts are the
// addresses they open.
class CAboutHelpDlg final : public CDialog {
 public:
  static constexpr int IDC_MANUAL = 1088, IDC_DOWNLOADS = 1089, IDC_WEB_SITE = 1090;
  explicit CAboutHelpDlg(QWidget* parent);
  CHyperLink* Link(int id) const;
};

}  // namespace vuvoze
