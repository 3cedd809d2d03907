// The single-instance claim through the platform's named mutex: the first claim of a prefix holds
// it for the life of the process, and any later claim (another copy) is refused.
#include <gtest/gtest.h>

#include "platform/process_port.h"

namespace qvx {
namespace {

TEST(Win32Process, OnlyTheFirstClaimOfTheInstanceMutexHolds) {
  ProcessPort& process = SystemProcess();
  EXPECT_EQ(process.ClaimSingleInstance().result, InstanceClaim::Result::Claimed);
  EXPECT_EQ(process.ClaimSingleInstance().result, InstanceClaim::Result::AnotherCopyRuns);
  EXPECT_EQ(process.ClaimSingleInstance().result, InstanceClaim::Result::AnotherCopyRuns);
}

TEST(Win32Process, RaisingThePriorityIsHarmless) {
  SystemProcess().RaisePriority();
  EXPECT_NE(SystemProcess().UserDefaultLanguageId(), 0);
}

}  // namespace
}  // namespace qvx
