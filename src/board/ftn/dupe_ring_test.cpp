// The dupe ring across tosses (its file) and past its capacity, where the
// oldest keys are forgotten and the rest stay found.
#include "board/ftn/dupe_ring.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion::board::ftn {
namespace {

TEST(DupeRingTest, RemembersAcrossLoadsAndForgetsOnlyTheOldest) {
  testing::TempDir dir;
  const std::string path = dir.path() + "dupes.dat";
  std::string error;
  DupeRing ring;
  ASSERT_TRUE(ring.Load(path, error)) << error;
  const size_t total = kDupeCapacity + 1000;
  for (uint64_t k = 1; k <= total; ++k)
    ring.Add(DupeKey("TAG", std::to_string(k)));
  // In memory, where the oldest were taken out of the table one by one.
  for (uint64_t k = 1; k <= total; ++k)
    ASSERT_EQ(ring.Contains(DupeKey("TAG", std::to_string(k))), k > 1000) << k;
  ASSERT_TRUE(ring.Save(false, error)) << error;

  DupeRing again;
  ASSERT_TRUE(again.Load(path, error)) << error;
  for (uint64_t k : {uint64_t{1}, uint64_t{1000}})
    EXPECT_FALSE(again.Contains(DupeKey("TAG", std::to_string(k)))) << k;
  for (uint64_t k = 1001; k <= total; ++k)
    EXPECT_TRUE(again.Contains(DupeKey("TAG", std::to_string(k)))) << k;
  EXPECT_TRUE(again.Contains(DupeKey("tag", std::to_string(total))));
  EXPECT_FALSE(again.Contains(DupeKey("OTHER", std::to_string(total))));
  // 8 bytes of head, 8 per slot.
  EXPECT_EQ(dir.Read("dupes.dat").size(), 8 + 8 * kDupeCapacity);
}

}  // namespace
}  // namespace nuvarion::board::ftn
