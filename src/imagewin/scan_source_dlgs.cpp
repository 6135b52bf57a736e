/*
 * Lets the user pick a scanner and set that scanner's options, then takes one page with them.
 * SelectScanSource lists the devices and hands back the name of the chosen one; AcquireNativePage
 * connects to a device by such a name, shows its options and acquires the page if the dialog ends
 * with OK. The options dialog builds its controls from what the device describes and writes each
 * change to the device at once, so the open device, not the dialog, holds the settings the scan
 * uses. A change can make the dialog rebuild its controls, so pointers to them last only until the
 * next Reload.
 */
#include "imagewin/scan_source_dlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "images/page_image.h"
#include "platform/core/ui.h"
#include "platform/scan/scan_options.h"

namespace vuvoze {

namespace {

using scan::Constraint;
using scan::OptionDesc;
using scan::ScanStatus;
using scan::ValueType;

// The joining space makes an empty vendor and model come out as " ", so the text is trimmed before
// the test that falls back to the device name.
QString DeviceText(const scan::DeviceInfo& d) {
  QString text = QString::fromStdString(d.vendor + " " + d.model).trimmed();
  if (text.isEmpty()) text = QString::fromStdString(d.name);
  if (!d.type.empty()) text += QString(" (%1)").arg(QString::fromStdString(d.type));
  return text;
}

// Each suffix starts with its own space because callers append it straight to the number, as in
// "300 dpi". Other units give an empty string, which leaves the number bare.
QString UnitSuffix(scan::Unit unit) {
  switch (unit) {
    case scan::Unit::kPixel:
      return " px";
    case scan::Unit::kBit:
      return " bit";
    case scan::Unit::kMm:
      return " mm";
    case scan::Unit::kDpi:
      return " dpi";
    case scan::Unit::kPercent:
      return " %";
    case scan::Unit::kMicrosecond:
      return " µs";
    default:
      return {};
  }
}

}  // namespace

// ---- Select Source ----

CSelectSourceDlg::CSelectSourceDlg(std::vector<scan::DeviceInfo> devices, const std::string& current, QWidget* parent)
    : CDialog(parent), m_devices(std::move(devices)) {
  setWindowTitle("Select Source");
  m_strDevice = current;
  m_pList = new QListWidget(this);
  m_pList->setMinimumWidth(320);
  AddItem(IDC_SOURCE_LIST, m_pList);
  // Row i shows m_devices[i]; OnInitDialog and OnOK rely on this shared order, so the list must
  // not be sorted or filtered on its own.
  for (const scan::DeviceInfo& d : m_devices) m_pList->addItem(DeviceText(d));
  QObject::connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Sources:", this));
  layout->addWidget(m_pList);
  AddOkCancelRow(layout)->button(QDialogButtonBox::Ok)->setText("Select");
}

bool CSelectSourceDlg::OnInitDialog() {
  // Row 0 stays selected when the current name is empty or no longer attached.
  int row = 0;
  for (size_t i = 0; i < m_devices.size(); ++i)
    if (m_devices[i].name == m_strDevice) row = int(i);
  SelectRow(row);
  return true;
}

int CSelectSourceDlg::RowCount() const { return m_pList->count(); }

void CSelectSourceDlg::SelectRow(int row) { m_pList->setCurrentRow(row); }

void CSelectSourceDlg::OnOK() {
  const int row = m_pList->currentRow();
  // With no row selected the dialog stays open and m_strDevice keeps its value. A double click on
  // an item comes through here too.
  if (row < 0 || row >= int(m_devices.size())) return;
  m_strDevice = m_devices[size_t(row)].name;
  EndDialog(IDC_OK);
}

// Returns true only after a choice was confirmed; on a failed listing, an empty one or Cancel,
// *device is left as it was.
bool SelectScanSource(QWidget* parent, scan::IScanManager& manager, std::string* device) {
  std::vector<scan::DeviceInfo> devices;
  Ui().WaitCursor(true);
  const ScanStatus s = manager.ListDevices(false, &devices);
  Ui().WaitCursor(false);
  if (s != ScanStatus::kGood || devices.empty()) {
    // A listing that succeeds but finds nothing would otherwise show the text for kGood, so it is
    // reported as kNoDevice.
    Ui().MessageBox(scan::StatusText(s == ScanStatus::kGood ? ScanStatus::kNoDevice : s), "Select Source",
                    kMbOk | kMbIconInformation);
    return false;
  }
  CSelectSourceDlg dlg(std::move(devices), *device, parent);
  if (dlg.DoModal() != IDC_OK) return false;
  *device = dlg.m_strDevice;
  return true;
}

// ---- the scanner's own interface ----

CDeviceOptionsDlg::CDeviceOptionsDlg(scan::IScanDevice& device, const std::string& title, QWidget* parent)
    : CDialog(parent), m_device(device) {
  setWindowTitle(QString::fromStdString(title));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setMinimumSize(380, 420);
  m_pForm = new QWidget(scroll);
  scroll->setWidget(m_pForm);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll, 1);
  AddOkCancelRow(layout)->button(QDialogButtonBox::Ok)->setText("&Scan");
}

bool CDeviceOptionsDlg::OnInitDialog() {
  Reload();
  return true;
}

// Finds a control by option name, not by its label. It returns null for options that got no
// control, such as inactive ones and arrays.
QWidget* CDeviceOptionsDlg::OptionControl(const std::string& name) const {
  for (const auto& [n, w] : m_controls)
    if (n == name) return w;
  return nullptr;
}

void CDeviceOptionsDlg::Apply(int index, const std::function<ScanStatus(int* info)>& set) {
  // Signals raised while Reload deletes and builds controls must not be written back to the
  // device.
  if (m_bReloading) return;
  int info = 0;
  const ScanStatus s = set(&info);
  m_strLastError = s == ScanStatus::kGood ? QString() : QString::fromUtf8(scan::StatusText(s));
  (void)index;
  // The scanner may have rounded the value or switched other options: show what it holds,
  // once the control that changed has returned from its signal.
  if (s != ScanStatus::kGood || (info & (scan::kInfoInexact | scan::kInfoReloadOptions)))
    QTimer::singleShot(0, this, [this] { Reload(); });
}

// Rebuilds the whole form from the device's present state. It deletes the controls themselves, so
// a control's signal handler must not call it directly; Apply defers it through the event loop.
void CDeviceOptionsDlg::Reload() {
  m_bReloading = true;
  m_controls.clear();
  // A widget takes no second layout while it has one, so the old one goes first. Deleting a layout
  // leaves its widgets alive, hence the separate loop below.
  delete m_pForm->layout();
  // Only direct children are collected: deleting one also deletes its own children, and a
  // recursive list would still hold pointers to those.
  for (QWidget* child : m_pForm->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
  auto* form = new QFormLayout(m_pForm);
  const int count = m_device.OptionCount();
  // Index 0 gets no row. The handlers capture i as the device's option number, which differs from
  // the form row once options are skipped.
  for (int i = 1; i < count; ++i) {
    OptionDesc d;
    if (!m_device.Describe(i, &d)) continue;
    if (d.type == ValueType::kGroup) {
      auto* title = new QLabel("<b>" + QString::fromStdString(d.title).toHtmlEscaped() + "</b>", m_pForm);
      form->addRow(title);
      continue;
    }
    if (!d.Active() || d.name.empty()) continue;
    // Arrays (gamma tables and the like) have no control here.
    if ((d.type == ValueType::kInt || d.type == ValueType::kFixed) && d.size != 4) continue;
    const QString label = QString::fromStdString(d.title.empty() ? d.name : d.title);
    QWidget* control = nullptr;
    if (d.type == ValueType::kBool) {
      auto* box = new QCheckBox(m_pForm);
      int32_t v = 0;
      if (d.Readable()) m_device.GetWord(i, &v);
      // The value is set before the signal is connected, here and in the branches below, so
      // showing a value does not write it to the device.
      box->setChecked(v != 0);
      QObject::connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
        Apply(i, [&](int* info) { return m_device.SetWord(i, on ? 1 : 0, info); });
      });
      control = box;
    } else if (d.type == ValueType::kButton) {
      auto* b = new QPushButton(label, m_pForm);
      QObject::connect(b, &QPushButton::clicked, this,
                       [this, i] { Apply(i, [&](int* info) { return m_device.Press(i, info); }); });
      control = b;
    } else if (d.type == ValueType::kString) {
      std::string v;
      if (d.Readable()) m_device.GetString(i, &v);
      if (d.constraint == Constraint::kStringList) {
        auto* combo = new QComboBox(m_pForm);
        for (const std::string& s : d.strings) combo->addItem(QString::fromStdString(s));
        // A value missing from the list leaves the first entry showing, and nothing is sent until
        // the user changes it.
        combo->setCurrentText(QString::fromStdString(v));
        QObject::connect(combo, &QComboBox::currentTextChanged, this, [this, i](const QString& text) {
          Apply(i, [&](int* info) { return m_device.SetString(i, text.toStdString(), info); });
        });
        control = combo;
      } else {
        auto* edit = new QLineEdit(QString::fromStdString(v), m_pForm);
        // A size of 32 allows 31 characters; a size of 0 gives 0 instead of a negative length.
        edit->setMaxLength(std::max(0, d.size - 1));
        // This signal comes on Enter or loss of focus, so a half-typed text is not sent with each
        // key.
        QObject::connect(edit, &QLineEdit::editingFinished, this, [this, i, edit] {
          Apply(i, [&](int* info) { return m_device.SetString(i, edit->text().toStdString(), info); });
        });
        control = edit;
      }
    } else {
      int32_t word = 0;
      if (d.Readable()) m_device.GetWord(i, &word);
      if (d.constraint == Constraint::kWordList) {
        auto* combo = new QComboBox(m_pForm);
        // The raw word travels with the entry as its data, so the handler sends back exactly that
        // word and never parses the displayed text.
        for (int32_t w : d.words) combo->addItem(QString::number(scan::WordToNumber(d, w)) + UnitSuffix(d.unit), w);
        // findData gives -1 for a word not in the list, which becomes entry 0.
        combo->setCurrentIndex(std::max(0, combo->findData(word)));
        QObject::connect(combo, &QComboBox::currentIndexChanged, this, [this, i, combo](int) {
          const int32_t w = combo->currentData().toInt();
          Apply(i, [&](int* info) { return m_device.SetWord(i, w, info); });
        });
        control = combo;
      } else if (d.type == ValueType::kFixed) {
        auto* spin = new QDoubleSpinBox(m_pForm);
        // Decimals and range come before the value: the box rounds to its decimals and clamps to
        // its range, and the default range would cut 350 down to 99.99.
        spin->setDecimals(2);
        spin->setRange(d.constraint == Constraint::kRange ? scan::FromFixed(d.min) : -32768.0,
                       d.constraint == Constraint::kRange ? scan::FromFixed(d.max) : 32767.0);
        if (d.constraint == Constraint::kRange && d.quant > 0) spin->setSingleStep(scan::FromFixed(d.quant));
        spin->setSuffix(UnitSuffix(d.unit));
        spin->setValue(scan::FromFixed(word));
        // Without this, typing 300 would send 3, 30 and 300, and a reload after the first could
        // delete the box in mid-entry.
        spin->setKeyboardTracking(false);
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, this, [this, i, d](double v) {
          // The description is captured by value because the loop's d is gone by the time the
          // signal arrives.
          Apply(i, [&](int* info) { return m_device.SetWord(i, scan::FitWord(d, scan::ToFixed(v)), info); });
        });
        control = spin;
      } else {
        auto* spin = new QSpinBox(m_pForm);
        spin->setRange(d.constraint == Constraint::kRange ? d.min : INT32_MIN,
                       d.constraint == Constraint::kRange ? d.max : INT32_MAX);
        if (d.constraint == Constraint::kRange && d.quant > 0) spin->setSingleStep(d.quant);
        spin->setSuffix(UnitSuffix(d.unit));
        spin->setValue(word);
        spin->setKeyboardTracking(false);
        QObject::connect(spin, &QSpinBox::valueChanged, this, [this, i, d](int v) {
          Apply(i, [&](int* info) { return m_device.SetWord(i, scan::FitWord(d, v), info); });
        });
        control = spin;
      }
    }
    // An option that cannot be set still shows its value, greyed out.
    control->setEnabled(d.Settable());
    if (!d.help.empty()) control->setToolTip(QString::fromStdString(d.help));
    if (d.type == ValueType::kButton)
      form->addRow(control);
    else
      form->addRow(label + ":", control);
    m_controls.emplace_back(d.name, control);
  }
  m_bReloading = false;
}

// Fills *out only when it returns kScanOk. Cancel gives kScanDeclined, so the caller can tell it
// from a failed connection or scan.
int AcquireNativePage(QWidget* parent, scan::IScanManager& manager, const std::string& device, ImagePtr* out,
                      ScanReport& report) {
  CScanConnection connection(manager, report);
  if (connection.Connect(device) != kScanOk) return kScanFailed;
  // The dialog keeps a reference to the connection's device, so the connection must stay open
  // while it runs; Acquire then uses the same device with the options just set.
  CDeviceOptionsDlg dlg(*connection.Device(), connection.DeviceName(), parent);
  if (dlg.DoModal() != IDC_OK) return kScanDeclined;
  ImagePtr img = connection.Acquire();
  connection.Close();
  if (!img) return kScanFailed;
  ScannedToPageImage(img.get(), false, 0);
  *out = std::move(img);
  return kScanOk;
}

}  // namespace vuvoze
