// The services that modules provide to the modules below them are installed at start-up in
// one place. This list names every one that no module provides yet, of every kind (interface
// slots and the hooks and askers held in HookSlots): when a module comes that provides one, it
// installs it at start-up and takes its name off this list.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "document/pane_image_doc.h"
#include "platform/core/service_slot.h"

namespace vuvoze::test {
namespace {

class InertServices : public AppTest {};

TEST_F(InertServices, TheProgramListsEveryServiceNothingProvidesYet) {
  ASSERT_TRUE(Start());
  const std::vector<std::string> stillInert = {
      "ImgFatalHook",
      "ImgMessageHook",
  };
  EXPECT_EQ(ListInertServices(), stillInert);
  Stop();
}

// The image windows give every score window's image pane an image document to keep its pages
// in; the slot is listed with the others and filled from start-up to shutdown.
TEST_F(InertServices, ImagePanesGetImageDocumentsFromStartUpOn) {
  const std::vector<std::string> all = ListServices();
  EXPECT_NE(std::find(all.begin(), all.end(), "IPaneImageDocs"), all.end());
  EXPECT_EQ(g_PaneImageDocs.Get().NewImageDoc(), nullptr) << "no image documents before start-up";
  ASSERT_TRUE(Start());
  std::unique_ptr<IPaneImageDoc> doc = g_PaneImageDocs.Get().NewImageDoc();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetPageCount(), 0);
  Stop();
  EXPECT_EQ(g_PaneImageDocs.Get().NewImageDoc(), nullptr);
}

TEST_F(InertServices, ShutdownPutsBackWhatStartUpInstalled) {
  const std::vector<std::string> before = ListInertServices();
  ASSERT_TRUE(Start());
  Stop();
  EXPECT_EQ(ListInertServices(), before);
}

}  // namespace
}  // namespace vuvoze::test
