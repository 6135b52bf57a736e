#pragma once
// Scanning pages: acquiring them from a scanner and choosing the scanner. The scanning module
// installs itself at start-up; until then no scanner is available and the scan commands stay
// disabled.

#include "platform/core/service_slot.h"

class QWidget;

namespace vuvoze {

class IPageScanner {
 public:
  virtual ~IPageScanner() = default;
  // Whether pages can be scanned now.
  virtual bool IsAvailable() = 0;
  // File > Scan Music > Acquire: scans pages and hands them on; false when nothing was scanned.
  virtual bool Acquire(QWidget* parent) = 0;
  // File > Scan Music > Select Scanner.
  virtual bool SelectSource(QWidget* parent) = 0;
};

extern ServiceSlot<IPageScanner> g_PageScanner;

}  // namespace vuvoze
