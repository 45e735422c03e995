// The names planned in each directory: the one place a file's name is decided, also when another
// program takes a planned name before its file is written.
#include "export/PlannedNames.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

TEST(PlannedNamesTest, ANameTakenMeanwhileIsPlannedAgainByThePlanner) {
  const struct {
    const char* name;
    bool walkLeftTheDirectory;
    std::vector<const wchar_t*> onDisk;  // when the writer finds 甲.txt taken
    int claimedAgain;
    int claimedNext;  // the walk's next 甲, when it is still in the directory
  } cases[] = {
      // 甲_0.txt is planned for a later article, not written yet.
      {"the walk is in the directory", false, {L"甲.txt"}, 1, 2},
      // The planned names are let go: the disk tells what is taken (and the writers' checks
      // what is on its way).
      {"the walk has left it", true, {L"甲.txt", L"甲_0.txt"}, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    PlannedNames names;
    names.directoryMade(dir.path(), DirectoryMade::Made);
    EXPECT_EQ(names.claimFileName(dir.path(), L"甲", L".txt"), -1);
    EXPECT_EQ(names.claimFileName(dir.path(), L"甲", L".txt"), 0);
    if (c.walkLeftTheDirectory) names.leave(dir.path());
    for (const wchar_t* file : c.onDisk) writeFileBytes(dir / file, "another program's");
    EXPECT_EQ(names.claimAnotherFileName(dir.path(), L"甲", L".txt", -1), c.claimedAgain);
    if (c.walkLeftTheDirectory) {
      EXPECT_TRUE(names.wasLeft(dir.path())) << "the walk still waits for the writers there";
    } else {
      EXPECT_EQ(names.claimFileName(dir.path(), L"甲", L".txt"), c.claimedNext);
      EXPECT_FALSE(names.plannedFile(dir.path(), L"甲.txt")) << "another program's";
      EXPECT_TRUE(names.plannedFile(dir.path(), L"甲_1.txt"));
    }
  }
}

}  // namespace
