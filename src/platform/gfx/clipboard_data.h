#pragma once
// The program's own data on the system clipboard, under a MIME type that names the format
// (an "x-" type of the program's own), so that another running copy of the program finds it
// and other programs leave it alone.
//
// All of it needs a running QGuiApplication; without one nothing is put and nothing is found.
// What comes back is outside data: its reader checks it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QClipboard;
class QString;

namespace vuvoze {

// The system clipboard, nullptr without a QGuiApplication.
QClipboard* SystemClipboard();
// Puts a copy of the bytes on the clipboard under the MIME type, replacing what it held;
// false when there is no clipboard.
bool PutClipboardData(const std::string& mimeType, std::span<const uint8_t> bytes);
// True when the clipboard offers data of the MIME type.
bool ClipboardHasData(const std::string& mimeType);
// The clipboard's data of the MIME type; false (bytes emptied) when it offers none.
bool GetClipboardData(const std::string& mimeType, std::vector<uint8_t>& bytes);

// Plain text on the clipboard, as every program reads it; false when there is no clipboard.
bool PutClipboardText(const QString& text);
// True when the clipboard offers plain text.
bool ClipboardHasText();
// The clipboard's plain text; empty when it offers none.
QString GetClipboardText();

}  // namespace vuvoze
