// The census the join benchmark checks its runs against, on the fake suite.

#include <gtest/gtest.h>

#include <QStringList>
#include <map>

#include "bench/JoinCensus.h"
#include "engine/FileUrl.h"
#include "tests/support/FakeOfficeSuite.h"

using namespace tessaly;
using namespace tessaly::test;

TEST(JoinCensus, AnEmptySheetAddsNoRowButEmptySheetsBeforeAnyDataLeaveTheFirstRowEmpty) {
    // Each entry per sheet gives two.ods two rows, and three-then-empty.ods three rows followed by
    // an empty sheet; the files marked FirstCellEmpty have an empty A1.
    const std::map<QString, FakeDocument> documents = {
        {"/data/empty.ods", {.UsedAreas = {{0, 0, 0, 0}}, .FirstCellEmpty = true}},
        {"/data/two.ods", {.UsedAreas = {{0, 0, 3, 1}}}},
        {"/data/three-then-empty.ods",
         {.UsedAreas = {{0, 0, 0, 2}, {0, 0, 0, 0}}, .FirstCellEmpty = true}},
        // A1 alone, and it holds something.
        {"/data/one-cell.ods", {.UsedAreas = {{0, 0, 0, 0}}}},
    };
    const struct {
        QStringList Files;
        qint64 Rows;
    } cases[] = {
        {{"/data/two.ods", "/data/three-then-empty.ods", "/data/empty.ods"}, 5},
        {{"/data/empty.ods", "/data/two.ods", "/data/three-then-empty.ods"}, 6},
        {{"/data/empty.ods"}, 1},
        {{"/data/one-cell.ods", "/data/empty.ods"}, 1},
    };
    // Traced: 2 + 3 + 0 + 0 = 5; with empty.ods first, its empty row stays, so 1 + 2 + 3 = 6;
    // empty.ods alone keeps its one row; after one-cell.ods it adds none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Files.join(' ').toStdString());
        QStringList log;
        // A new fake suite for each case, so no case sees another's log or documents.
        FakeOfficeSuite suite(log);
        for (const auto& [path, document] : documents)
            suite.Documents[FileUrlFromPath(path)] = document;

        EXPECT_EQ(CountForJoin(suite, c.Files).Rows, c.Rows);
    }
}
