// Files dropped on the window and the command line a later start hands over: what is opened,
// and what a damaged or hostile request leaves out.

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>
#include <string>
#include <vector>

#include "platform/core/open_requests.h"

namespace vuvoze::test {
namespace {

using namespace std::string_literals;

TEST(DroppedFiles, OpensLocalFilesOnlyAndNoNameThatAZeroByteWouldCutShort) {
  // "%00" decoded into the name: opening it would have opened /tmp/a instead.
  QMimeData data;
  data.setData("text/uri-list", "file:///tmp/score%20one.vez\r\n# a comment\r\nhttps://example.org/x.vez\r\n"
                                "file:///tmp/a%00b.vez\r\nfile://otherhost/tmp/c.vez\r\nfile:///tmp/two.mid\r\n"
                                "file://localhost/tmp/three.vez\r\n");
  // A file of another machine read as "//otherhost/tmp/c.vez", a local path, before.
  EXPECT_EQ(DroppedFiles(data), (std::vector<std::string>{"/tmp/score one.vez", "/tmp/two.mid", "/tmp/three.vez"}));
  QMimeData text;
  text.setText("just words");
  EXPECT_TRUE(DroppedFiles(text).empty());
}

TEST(HandOver, AFrameIsTakenWholeInAnyPiecesAndAnOversizedOneIsRefusedAtItsLength) {
  const std::string frame = FrameHandOver("\"/home/me/score.vez\"");
  for (size_t piece = 1; piece <= frame.size(); ++piece) {
    SCOPED_TRACE(piece);
    CHandOverReader reader;
    for (size_t at = 0; at < frame.size(); at += piece) {
      EXPECT_EQ(reader.Current(), CHandOverReader::State::kWaiting);
      reader.Take(frame.data() + at, std::min(piece, frame.size() - at));
    }
    ASSERT_EQ(reader.Current(), CHandOverReader::State::kComplete);
    EXPECT_EQ(reader.Text(), "\"/home/me/score.vez\"");
  }
  // A length past the limit is refused from its four bytes, whatever follows.
  CHandOverReader reader;
  const std::string huge = "\x01\x00\x01\x00"s;  // 65537
  EXPECT_EQ(reader.Take(huge.data(), huge.size()), CHandOverReader::State::kRefused);
  EXPECT_EQ(reader.Take("more", 4), CHandOverReader::State::kRefused);
  // A text longer than the limit is cut to it when framed.
  CHandOverReader longest;
  const std::string cut = FrameHandOver(std::string(kMaxHandOver + 10, 'x'));
  EXPECT_EQ(longest.Take(cut.data(), cut.size()), CHandOverReader::State::kComplete);
  EXPECT_EQ(longest.Text().size(), kMaxHandOver);
}

TEST(HandOver, TheFileNamedLosesItsQuotesAndAZeroByteNamesNothing) {
  struct Case {
    std::string text;
    size_t max;
    std::string name;
  };
  const Case cases[] = {
      {"\"/tmp/a b.vez\"", 100, "/tmp/a b.vez"},
      {"\"/tmp/open.vez", 100, "/tmp/open.vez"},
      {"/tmp/plain.vez", 100, "/tmp/plain.vez"},
      {"\"", 100, ""},
      {"\"/tmp/long-name.vez\"", 10, "/tmp/long"},
      {"/tmp/a\0/etc/passwd"s, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HandOverFileName(c.text, c.max), c.name);
  }
}

}  // namespace
}  // namespace vuvoze::test
