#pragma once
// Scanning pages, as the windows below the application reach it: acquiring pages from a
// scanner, choosing the scanner, and the choice between the program's Scan dialog and the
// scanner's own interface. The application provides it (it decides what becomes of scanned
// pages) and installs it at start-up; until then no scanner is available.

#include <string>

#include "platform/core/service_slot.h"

class QWidget;

namespace vuvoze {

class IPageScanner {
 public:
  virtual ~IPageScanner() = default;
  // Whether pages can be scanned now.
  virtual bool IsAvailable() = 0;
  // File > Scan Music > Acquire: scans pages and lets the user save and recognise them, open
  // them in the image editor or drop them; false when nothing was scanned.
  virtual bool Acquire(QWidget* parent) = 0;
  // File > Scan Music > Select Scanner.
  virtual bool SelectSource(QWidget* parent) = 0;
  // Scans pages for a list of pages to recognise (the open score documents stay): they are
  // saved as one TIFF file, whose path comes back; empty when nothing was scanned or saved.
  virtual std::string AcquireForPageList(QWidget* parent) = 0;
  // Whether scanning goes through the scanner's own interface, and choosing it.
  virtual bool UsesScannerInterface() = 0;
  virtual void SetScannerInterface(bool scanners) = 0;
};

extern ServiceSlot<IPageScanner> g_PageScanner;

}  // namespace vuvoze
