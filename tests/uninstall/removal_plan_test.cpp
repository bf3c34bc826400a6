// Tests of the copy's removal plan as functions: the mode each outcome of
// each item leads to, and the plan built over the forms a path can take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sysops/files.h"
#include "uninstall/removal_plan.h"

namespace {

struct TransitionCase {
    int32_t mode;
    int32_t kind;
    int32_t outcome;
    int32_t next;
};

// One row per cell of the outcome table, then the modes that stay.
const TransitionCase TRANSITIONS[] = {
    // The program: removed (or gone before the first try) goes on; held
    // leaves everything after it to the next start; anything else stops.
    {MODE_ONE_BY_ONE, ITEM_PROGRAM, OUTCOME_REMOVED, MODE_ONE_BY_ONE},
    {MODE_ONE_BY_ONE, ITEM_PROGRAM, OUTCOME_GONE, MODE_STOPPED},
    {MODE_ONE_BY_ONE, ITEM_PROGRAM, OUTCOME_HELD, MODE_AT_RESTART},
    {MODE_ONE_BY_ONE, ITEM_PROGRAM, OUTCOME_LINK, MODE_STOPPED},
    {MODE_ONE_BY_ONE, ITEM_PROGRAM, OUTCOME_OTHER, MODE_STOPPED},
    {MODE_ONE_BY_ONE, ITEM_PROGRAM, OUTCOME_DELETED_LEFT, MODE_STOPPED},
    // The log: only held changes the walk; its failure keeps no folder.
    {MODE_ONE_BY_ONE, ITEM_LOG, OUTCOME_REMOVED, MODE_ONE_BY_ONE},
    {MODE_ONE_BY_ONE, ITEM_LOG, OUTCOME_GONE, MODE_ONE_BY_ONE},
    {MODE_ONE_BY_ONE, ITEM_LOG, OUTCOME_HELD, MODE_AT_RESTART},
    {MODE_ONE_BY_ONE, ITEM_LOG, OUTCOME_LINK, MODE_ONE_BY_ONE},
    {MODE_ONE_BY_ONE, ITEM_LOG, OUTCOME_OTHER, MODE_ONE_BY_ONE},
    {MODE_ONE_BY_ONE, ITEM_LOG, OUTCOME_DELETED_LEFT, MODE_ONE_BY_ONE},
    // The directory: a folder that stays keeps every folder around it.
    {MODE_ONE_BY_ONE, ITEM_DIRECTORY, OUTCOME_REMOVED, MODE_ONE_BY_ONE},
    {MODE_ONE_BY_ONE, ITEM_DIRECTORY, OUTCOME_GONE, MODE_STOPPED},
    {MODE_ONE_BY_ONE, ITEM_DIRECTORY, OUTCOME_HELD, MODE_AT_RESTART},
    {MODE_ONE_BY_ONE, ITEM_DIRECTORY, OUTCOME_LINK, MODE_STOPPED},
    {MODE_ONE_BY_ONE, ITEM_DIRECTORY, OUTCOME_OTHER, MODE_STOPPED},
    {MODE_ONE_BY_ONE, ITEM_DIRECTORY, OUTCOME_DELETED_LEFT, MODE_AT_RESTART},
    // A folder above.
    {MODE_ONE_BY_ONE, ITEM_FOLDER, OUTCOME_REMOVED, MODE_ONE_BY_ONE},
    {MODE_ONE_BY_ONE, ITEM_FOLDER, OUTCOME_GONE, MODE_STOPPED},
    {MODE_ONE_BY_ONE, ITEM_FOLDER, OUTCOME_HELD, MODE_AT_RESTART},
    {MODE_ONE_BY_ONE, ITEM_FOLDER, OUTCOME_LINK, MODE_STOPPED},
    {MODE_ONE_BY_ONE, ITEM_FOLDER, OUTCOME_OTHER, MODE_STOPPED},
    {MODE_ONE_BY_ONE, ITEM_FOLDER, OUTCOME_DELETED_LEFT, MODE_STOPPED},
    // Once waiting for the next start, every item after waits too.
    {MODE_AT_RESTART, ITEM_LOG, OUTCOME_OTHER, MODE_AT_RESTART},
    {MODE_AT_RESTART, ITEM_DIRECTORY, OUTCOME_OTHER, MODE_AT_RESTART},
    {MODE_AT_RESTART, ITEM_FOLDER, OUTCOME_OTHER, MODE_AT_RESTART},
};

TEST(RemovalPlan, EachOutcomeOfEachItemLeadsToItsMode) {
    for (const TransitionCase& c : TRANSITIONS)
        EXPECT_EQ(NextMode(c.mode, c.kind, c.outcome), c.next)
            << "mode " << c.mode << ", item " << c.kind << ", outcome " << c.outcome;
}

struct PlanCase {
    const char* name;
    std::string program;
    int32_t levels;
    std::vector<std::string> folders;  // innermost first, as the plan lists them
    bool whole;
};

std::vector<PlanCase> PlanCases() {
    // A directory whose program's path is one character short of MAX_PATH.
    std::string longDirectory = "C:\\" + std::string(PATH_SIZE - 1 - 3 - 1 - 13 - 5, 'd') + "\\Long";
    return {
        {"drive", "C:\\Dictionary\\Uninstall.exe", 1, {"C:\\Dictionary"}, true},
        {"deep", "C:\\A\\B\\C\\Uninstall.exe", 3, {"C:\\A\\B\\C", "C:\\A\\B", "C:\\A"}, true},
        // Never the drive's root: the plan stops below it and the tree is
        // not taken whole.
        {"drive root", "C:\\A\\B\\Uninstall.exe", 3, {"C:\\A\\B", "C:\\A"}, false},
        {"no levels", "C:\\Dictionary\\Uninstall.exe", 0, {}, false},
        {"levels below 0", "C:\\Dictionary\\Uninstall.exe", -2, {}, false},
        // Never a share's root: "\\server\share" is one.
        {"share root", "\\\\server\\share\\Uninstall.exe", 1, {}, false},
        {"share", "\\\\server\\share\\Dir\\Uninstall.exe", 2, {"\\\\server\\share\\Dir"}, false},
        // A device path has no root the rule knows: no folder goes.
        {"device", "\\\\?\\C:\\Dictionary\\Uninstall.exe", 1, {}, false},
        {"dot device", "\\\\.\\C:\\Dictionary\\Uninstall.exe", 1, {}, false},
        {"one short of MAX_PATH", longDirectory + "\\Uninstall.exe", 2,
         {longDirectory, longDirectory.substr(0, longDirectory.size() - 5)}, true},
    };
}

TEST(RemovalPlan, BuildsTheProgramTheLogAndTheFoldersBelowTheRoot) {
    static RemovalPlan plan;
    for (const PlanCase& c : PlanCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.program.size(), (size_t)PATH_SIZE);
        ASSERT_TRUE(BuildRemovalPlan(c.program.c_str(), c.levels, &plan));
        std::string directory = c.program.substr(0, c.program.rfind('\\') + 1);
        EXPECT_EQ(plan.directory, directory);
        ASSERT_EQ(plan.count, 2 + (int32_t)c.folders.size());
        EXPECT_EQ(plan.items[0].kind, ITEM_PROGRAM);
        EXPECT_EQ(PlanItemPath(&plan, 0), c.program);
        EXPECT_EQ(plan.items[1].kind, ITEM_LOG);
        EXPECT_EQ(PlanItemPath(&plan, 1), directory + "install.log");
        for (size_t i = 0; i < c.folders.size(); i++) {
            EXPECT_EQ(plan.items[2 + i].kind, i == 0 ? ITEM_DIRECTORY : ITEM_FOLDER) << i;
            EXPECT_EQ(PlanItemPath(&plan, 2 + (int32_t)i), c.folders[i]) << i;
        }
        EXPECT_EQ(plan.whole, c.whole);
    }
}

}  // namespace
