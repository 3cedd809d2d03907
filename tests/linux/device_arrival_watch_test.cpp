// The watch of the device path's folder: only the watched name appearing counts, however it appears,
// and a new path moves the watch.
#include "platform/linux/device_arrival_watch.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "support/temp_folder.h"

namespace qvx {
namespace {

void BindSocket(const std::string& path) {
  UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)};
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(addr.sun_path));
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0) << path;
}

TEST(DeviceArrivalWatch, OnlyTheWatchedNameAppearingCounts) {
  test::TempFolder dir;
  const std::string board = dir.path() + "/board.sock";
  DeviceArrivalWatch watch;
  ASSERT_GE(watch.fd(), 0);
  ASSERT_TRUE(watch.Watch(board));
  EXPECT_FALSE(watch.TakeArrivals()) << "nothing happened yet";

  test::WriteFile(dir.path() + "/board.sock.lock", "");
  BindSocket(dir.path() + "/other.sock");
  EXPECT_FALSE(watch.TakeArrivals()) << "other names";

  BindSocket(board);
  EXPECT_TRUE(watch.TakeArrivals()) << "the socket bound";
  EXPECT_FALSE(watch.TakeArrivals()) << "taken once";

  std::filesystem::remove(board);
  EXPECT_FALSE(watch.TakeArrivals()) << "a removal is no arrival";
  test::WriteFile(dir.path() + "/board.tmp", "");
  std::filesystem::rename(dir.path() + "/board.tmp", board);
  EXPECT_TRUE(watch.TakeArrivals()) << "moved into place, as udev places its links";
}

TEST(DeviceArrivalWatch, ANewPathMovesTheWatch) {
  test::TempFolder dir;
  std::filesystem::create_directory(dir.path() + "/a");
  std::filesystem::create_directory(dir.path() + "/b");
  DeviceArrivalWatch watch;
  ASSERT_TRUE(watch.Watch(dir.path() + "/a/dev"));
  ASSERT_TRUE(watch.Watch(dir.path() + "/b/dev"));
  test::WriteFile(dir.path() + "/a/dev", "");
  EXPECT_FALSE(watch.TakeArrivals()) << "the old folder is no longer watched";
  test::WriteFile(dir.path() + "/b/dev", "");
  EXPECT_TRUE(watch.TakeArrivals());

  ASSERT_TRUE(watch.Watch(dir.path() + "/b/other"));
  test::WriteFile(dir.path() + "/b/dev2", "");
  std::filesystem::remove(dir.path() + "/b/dev");
  test::WriteFile(dir.path() + "/b/dev", "");
  EXPECT_FALSE(watch.TakeArrivals()) << "the same folder, another name";

  EXPECT_FALSE(watch.Watch(dir.path() + "/missing/dev"));
  test::WriteFile(dir.path() + "/b/other", "");
  EXPECT_FALSE(watch.TakeArrivals()) << "a folder that cannot be watched leaves nothing watched";
}

}  // namespace
}  // namespace qvx
