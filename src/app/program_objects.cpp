// The objects that exist once for the whole run, constructed before the application starts
// and destroyed after it ends, in the reverse order. They live in this one file so that the
// order of construction is the order written here. None of them may depend on the settings,
// the main window or a document: those do not exist yet.

#include "app/app.h"
#include "app/settings.h"

namespace vuvoze {

// The application object: flags clear, the start tick count taken, no cursor bundle.
CNoteweaveApp theApp;

// The setting strings and the program-wide strings, empty until start-up fills them.
std::string g_strAutoSaveFile;
std::string g_strInstrNamesFile;
std::string g_strScoreFolder;
std::string g_strMidiFolder;
std::string g_strImageFolder;
std::string g_strRecogFolder;
std::string g_strProgramFolder;
std::string g_strManualPath;

// The settings blocks hold nothing but zeros until start-up loads them.
CSettingsBlock<28> g_AppSettings(10);
CSettingsBlock<12> g_ImageDocSettings(13);
CSettingsBlock<2> g_ImageViewSettings(15);
CSettingsBlock<110> g_VezDocSettings(3);
CSettingsBlock<176> g_VezViewSettings(14);
CSettingsBlock<2> g_MidiViewSettings(96);
CSettingsBlock<256> g_VdkSettings(106);
CSettingsBlock<25> g_DrumSetSettings(107);
CSettingsBlock<8> g_TransposeSettings(135);
CSettingsBlock<10> g_ScannerSettings(20);
int g_nInstallation = 0;


}  // namespace vuvoze
