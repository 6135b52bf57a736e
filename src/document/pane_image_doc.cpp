/*
 * Defines the slot that supplies pane image documents, its default provider giving a null
 * document.
 */
#include "document/pane_image_doc.h"

namespace vuvoze {

std::unique_ptr<IPaneImageDoc> IPaneImageDocs::NewImageDoc() { return nullptr; }

namespace {
IPaneImageDocs g_NoPaneImageDocs;
}  // namespace

ServiceSlot<IPaneImageDocs> g_PaneImageDocs("IPaneImageDocs", &g_NoPaneImageDocs);

}  // namespace vuvoze
