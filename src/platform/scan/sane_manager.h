#pragma once
// The scanners of the SANE library: the manager loads the library when first asked (by its
// file name, or the system's), initialises it once for the run and lists and opens its
// devices. Every description and every count the library hands over is checked before it is
// used; a device gone from under the program gives kIoError, never a crash.

#include <memory>
#include <string>

#include "platform/scan/scan_device.h"

namespace vuvoze::scan {

class CSaneManager final : public IScanManager {
 public:
  // library: the file to load; empty for the system's SANE library.
  explicit CSaneManager(std::string library = {});
  // Ends the library's run once the last device opened through it is closed.
  ~CSaneManager() override;
  CSaneManager(const CSaneManager&) = delete;
  CSaneManager& operator=(const CSaneManager&) = delete;

  bool IsLoaded() override;
  ScanStatus Init() override;
  ScanStatus ListDevices(bool localOnly, std::vector<DeviceInfo>* out) override;
  ScanStatus OpenDevice(const std::string& name, std::unique_ptr<IScanDevice>* out) override;

  // The loaded library (its devices keep it alive).
  struct Library;

 private:
  std::string m_library;
  std::shared_ptr<Library> m_pLibrary;  // shared with the open devices
  bool m_bTriedLoad = false;
};

}  // namespace vuvoze::scan
