// The command channel: what the running copy's listener takes and what it drops.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/command_channel.h"
#include "support/temp_folder.h"

namespace qvx {
namespace {

std::vector<std::string> Taken(CommandListener& listener) {
  std::vector<std::string> names;
  listener.Take([&names](std::string_view name) { names.emplace_back(name); });
  return names;
}

TEST(CommandChannel, TakesTheKnownNamesInOrderAndDropsTheRest) {
  test::TempFolder folder;
  const std::string path = folder.path() + "/qvx_server.command";
  std::string why;
  CommandListener listener(path, why);
  ASSERT_TRUE(listener.open()) << why;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A prefix, a longer name, a name with its line end, an empty datagram and one that fills the
  // reader's buffer past the longest name are none of the five.
  for (const char* name : {"exit", "calib", "calibrate2", "exit\n", "", "rightclickrightclick", "calibrate",
                           "rightclick"}) {
    EXPECT_EQ(SendToCommandChannel(path, name), CommandSendResult::Sent) << name;
  }
  EXPECT_EQ(Taken(listener), (std::vector<std::string>{"exit", "calibrate", "rightclick"}));
  EXPECT_TRUE(Taken(listener).empty());
}

TEST(CommandChannel, NoListenerWhereNoneRunsOrOneEnded) {
  test::TempFolder folder;
  const std::string path = folder.path() + "/qvx_server.command";
  EXPECT_EQ(SendToCommandChannel(path, "exit"), CommandSendResult::NoListener);
  {
    std::string why;
    CommandListener listener(path, why);
    ASSERT_TRUE(listener.open()) << why;
  }
  EXPECT_EQ(SendToCommandChannel(path, "exit"), CommandSendResult::NoListener);
}

TEST(CommandChannel, ReplacesAStaleSocket) {
  test::TempFolder folder;
  const std::string path = folder.path() + "/qvx_server.command";
  // A copy killed with its socket left behind: bound once, the descriptor closed, the file kept.
  const int stale = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(stale);
  EXPECT_EQ(SendToCommandChannel(path, "exit"), CommandSendResult::NoListener);

  std::string why;
  CommandListener listener(path, why);
  ASSERT_TRUE(listener.open()) << why;
  EXPECT_EQ(SendToCommandChannel(path, "about"), CommandSendResult::Sent);
  EXPECT_EQ(Taken(listener), (std::vector<std::string>{"about"}));
}

TEST(CommandChannel, APathTooLongForASocketIsRefusedWithItsReason) {
  const std::string path = "/" + std::string(200, 'x');
  std::string why;
  CommandListener listener(path, why);
  EXPECT_FALSE(listener.open());
  EXPECT_NE(why.find("too long"), std::string::npos) << why;
  EXPECT_EQ(SendToCommandChannel(path, "exit"), CommandSendResult::NoListener);
}

}  // namespace
}  // namespace qvx
