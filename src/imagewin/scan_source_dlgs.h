#pragma once
// Choosing the scanner, and the scanner's own interface.
//
// Select Source lists the scanners attached (vendor, model, kind) and keeps the one chosen for
// the scans that follow. The scanner's own interface is a dialog made from the options the
// scanner describes itself (its modes, resolutions, areas, adjustments and whatever else it
// offers), with Scan and Cancel: every change goes to the scanner at once, and options that
// another one switched on or off come and go.

#include <memory>
#include <string>
#include <vector>

#include "images/engine_image.h"
#include "images/scan_acquire.h"
#include "platform/gui/dialog.h"
#include "platform/scan/scan_device.h"

class QListWidget;
class QFormLayout;
class QWidget;

namespace vuvoze {

constexpr int IDC_SOURCE_LIST = 1120;

class CSelectSourceDlg : public CDialog {
 public:
  // current: the scanner chosen so far (selected when listed).
  CSelectSourceDlg(std::vector<scan::DeviceInfo> devices, const std::string& current, QWidget* parent = nullptr);
  // The scanner chosen, after OK.
  std::string m_strDevice;
  int RowCount() const;
  void SelectRow(int row);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  std::vector<scan::DeviceInfo> m_devices;
  QListWidget* m_pList = nullptr;
};

// Lists the scanners and runs Select Source; true with *device set to the one chosen. "No
// scanner was found" when none is attached (or the library is missing); false then.
bool SelectScanSource(QWidget* parent, scan::IScanManager& manager, std::string* device);

class CDeviceOptionsDlg : public CDialog {
 public:
  CDeviceOptionsDlg(scan::IScanDevice& device, const std::string& title, QWidget* parent = nullptr);
  // Rebuilds the controls from the scanner's options.
  void Reload();
  // The control of an option by its name (null when not shown).
  QWidget* OptionControl(const std::string& name) const;
  // What the scanner refused last (empty when nothing).
  QString m_strLastError;

 protected:
  bool OnInitDialog() override;

 private:
  // Sends a value to the scanner; reloads the controls when other options changed.
  void Apply(int index, const std::function<scan::ScanStatus(int* info)>& set);
  scan::IScanDevice& m_device;
  QWidget* m_pForm = nullptr;
  std::vector<std::pair<std::string, QWidget*>> m_controls;
  bool m_bReloading = false;
};

// Results of AcquireNativePage besides kScanOk and kScanFailed.
constexpr int kScanDeclined = 1;  // the user closed the scanner's interface without scanning

// One page through the scanner's own interface: the scanner is opened as the user left it
// (kScanStartResolution and no forced mode are not applied), its dialog runs, and Scan reads a
// page in the page-image convention (grey and colour pages stay grey). kScanOk with *out set,
// kScanDeclined, or kScanFailed with the report.
int AcquireNativePage(QWidget* parent, scan::IScanManager& manager, const std::string& device, ImagePtr* out,
                      ScanReport& report);

}  // namespace vuvoze
