// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of the next movie: the four orders, the hour windows read from
// a real catalogue through fname, the paths, and the two mended faults.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "app/saver_world.h"
#include "scrnsave/password.h"
#include "host/headless/headless_host.h"

using qms::test::SaverWorld;
using qms::test::TempDir;

namespace {

struct OrderRow {
    UINT seq;
    UINT movieNum;
    UINT before;
    UINT after;
};

void expectRows(const OrderRow* rows, size_t count, int calls) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        seq = rows[i].seq;
        MovieNum = rows[i].movieNum;
        MovieNo = rows[i].before;
        for (int c = 0; c < calls; ++c) {
            GetNextMoviesName(0);
            EXPECT_EQ(MovieNo, rows[i].after) << "call " << c;
        }
    }
}

const char* kCatalogue =
    "[Define]\r\nNumMovie=3\r\n"
    "[Movie-1]\r\nSTime=0\r\nETime=23\r\n"
    "[Movie-2]\r\nSTime=9\r\nETime=17\r\n"
    "[Movie-3]\r\nSTime=13\r\nETime=15\r\n";

// A saver run whose local clock starts as QMS_LOCALTIME says, on the
// headless host, with the catalogue on a disc in E:.
class HourRun {
public:
    HourRun(const char* localtime, const std::string& catalogue)
        : host_(settings(localtime)), context_(host_, windir_.str()), scope_(context_) {
        context_.trace().setSink(nullptr);
        context_.trace().captureTo(&trace);
        InitApplicationGlobals();
        qms::test::loadSaverTexts();
        disc_.write("QMMV.SD", catalogue);
        windir_.write("drives.ini", "[Drives]\r\nE=cdrom," + disc_.str() + "\r\n");
        EXPECT_EQ(SerchMyDrive(), 1);
        seq = 2;
        MovieNo = 0;  // the saver's start clears it for the hour order
    }
    qms::win::Context& context() { return context_; }
    std::string trace;

private:
    static qms::host::HeadlessSettings settings(const char* localtime) {
        qms::host::HeadlessSettings s;
        EXPECT_NE(strptime(localtime, "%Y-%m-%dT%H:%M:%S", &s.localStart), nullptr) << localtime;
        return s;
    }
    TempDir windir_;
    TempDir disc_;
    qms::host::HeadlessHost host_;
    qms::win::Context context_;
    qms::win::ContextScope scope_;
};

}  // namespace

TEST(Rand, IsTheClassicRunTimeGenerator) {
    qms_srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int v : expected) EXPECT_EQ(qms_rand(), v);
    qms_srand(0);
    EXPECT_EQ(qms_rand(), 38);
    for (int i = 0; i < 100000; ++i) {
        int v = qms_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

// What a run left behind is gone once the program's globals are set to
// their start values, as WINMAIN does first: the generator as if seeded 1,
// no disc, no movie, no settings, no texts, the dialogs' caption as built.
TEST(StartValues, ARunStartsWithNothingOfTheRunBefore) {
    SaverWorld w;
    qms_srand(1234);
    qms_rand();
    seq = 2;
    volume = 6;
    MovieNo = 7;
    password = 1;
    drive = 'E';
    MovieNum = 9;
    LocNo = 3;
    msgX = 100;
    volume_back = 4;
    MyHelpMessage = 0xC000;
    lstrcpy(szName, "other");
    ASSERT_NE(szIniFile[0], 0);
    ASSERT_NE(szSeq[0], 0);

    InitApplicationGlobals();
    EXPECT_EQ(qms_rand(), 41) << "seeded 1";
    EXPECT_EQ(seq + volume + MovieNo + MovieNum + LocNo + volume_back, 0u);
    EXPECT_EQ(password, 0);
    EXPECT_EQ(drive, 0);
    EXPECT_EQ(msgX, 0);
    EXPECT_EQ(MyHelpMessage, 0u);
    EXPECT_EQ(hMainInstance, 0);
    EXPECT_STREQ(szName, "QuellMoor Movie");
    EXPECT_STREQ(szIniFile, "") << "the library's texts wait for their loading";
    EXPECT_STREQ(szSeq, "") << "and the saver's";
    EXPECT_STREQ(szAppName, "");
}

TEST(GetNextMoviesName, InOrder) {
    SaverWorld w;
    drive = 'E';
    const OrderRow rows[] = {
        {0, 5, 5, 1}, {0, 5, 0, 1},     {0, 5, 2, 3}, {0, 5, 9, 1},
        {0, 5, 4, 5}, {0, 5, 65535, 1}, {7, 5, 2, 3},  // any other order acts as in order
        {0, 0, 0, 1},                                  // no movie count: movie 1
        {0, 1, 1, 1},
    };
    expectRows(rows, std::size(rows), 1);
    // The movies follow in a cycle.
    seq = 0;
    MovieNum = 3;
    MovieNo = 0;
    std::string seen;
    for (int i = 0; i < 7; ++i) seen += std::to_string((GetNextMoviesName(0), MovieNo));
    EXPECT_EQ(seen, "1231231");
}

TEST(GetNextMoviesName, FixedMovie) {
    SaverWorld w;
    drive = 'E';
    const OrderRow rows[] = {{3, 5, 0, 1}, {3, 5, 6, 1}, {3, 5, 3, 3}, {3, 5, 5, 5}, {3, 0, 0, 1}, {3, 0, 4, 1}};
    expectRows(rows, std::size(rows), 3);
}

TEST(GetNextMoviesName, PathsOnTheDisc) {
    SaverWorld w;
    seq = 3;
    drive = 'E';
    MovieNum = 2000;
    const std::pair<UINT, const char*> rows[] = {{7, "E:\\MOVIE\\007.MOV"},
                                                 {42, "E:\\MOVIE\\042.MOV"},
                                                 {123, "E:\\MOVIE\\123.MOV"},
                                                 {1000, "E:\\MOVIE\\1000.MOV"},
                                                 {1, "E:\\MOVIE\\001.MOV"}};
    for (auto& r : rows) {
        MovieNo = r.first;
        EXPECT_EQ(GetNextMoviesName(0), fname);
        EXPECT_STREQ(fname, r.second);
    }
    drive = 'D';
    MovieNo = 12;
    GetNextMoviesName(0);
    EXPECT_STREQ(fname, "D:\\MOVIE\\012.MOV");
}

TEST(GetNextMoviesName, RandomNeverRepeatsAcross1000Picks) {
    for (UINT movies : {2u, 3u, 5u, 12u}) {
        SCOPED_TRACE("MovieNum " + std::to_string(movies));
        SaverWorld w;
        drive = 'E';
        seq = 1;
        MovieNum = movies;
        MovieNo = 0;
        std::set<UINT> seen;
        UINT previous = 0;
        for (int i = 0; i < 1000; ++i) {
            w.host.now += uint32_t(i % 3 == 0 ? 0 : 17 * i);  // the clock stands still at times
            GetNextMoviesName(0);
            ASSERT_GE(MovieNo, 1u);
            ASSERT_LE(MovieNo, movies);
            ASSERT_NE(MovieNo, previous) << "pick " << i;
            previous = MovieNo;
            seen.insert(MovieNo);
        }
        EXPECT_EQ(seen.size(), movies);
    }
}

TEST(GetNextMoviesName, RandomIsSeededFromTheTickCount) {
    SaverWorld w;
    drive = 'E';
    seq = 1;
    MovieNum = 5;
    MovieNo = 0;
    w.host.now = 0x12340000u;  // low word 0: the seed is 0, the first value 38
    GetNextMoviesName(0);
    EXPECT_EQ(MovieNo, 38u % 5 + 1);
    // The same movie again must be drawn anew: the second value of seed 0 is 7719.
    MovieNo = 38 % 5 + 1;
    GetNextMoviesName(0);
    EXPECT_EQ(MovieNo, 7719u % 5 + 1);
}

TEST(GetNextMoviesName, MendedFaults) {
    SaverWorld w;
    drive = 'E';
    // No movie count: random and hour orders take movie 1 and end.
    const OrderRow none[] = {{1, 0, 0, 1}, {1, 0, 1, 1}, {1, 0, 7, 1}, {2, 0, 0, 1}, {2, 0, 3, 1}};
    expectRows(none, std::size(none), 3);
    EXPECT_STREQ(fname, "E:\\MOVIE\\001.MOV");
    // One movie: the random pick ends with that movie, however often.
    const OrderRow one[] = {{1, 1, 0, 1}, {1, 1, 1, 1}, {1, 1, 5, 1}, {2, 1, 1, 1}};
    expectRows(one, std::size(one), 5);
}

const char* kPastMidnight =
    "[Define]\r\nNumMovie=4\r\n"
    "[Movie-1]\r\nSTime=22\r\nETime=2\r\n"
    "[Movie-2]\r\nSTime=-1\r\nETime=23\r\n"
    "[Movie-3]\r\nETime=23\r\n"
    "[Movie-4]\r\nSTime=23\r\nETime=23\r\n";

const char* kAboveNumMovie =
    "[Define]\r\nNumMovie=2\r\n"
    "[Movie-1]\r\nSTime=1\r\nETime=2\r\n"
    "[Movie-2]\r\nSTime=3\r\nETime=4\r\n"
    "[Movie-3]\r\nSTime=12\r\nETime=12\r\n";

// Each row starts the hour order at a local time against a catalogue and
// checks the movie picked and what was read from the catalogue for it.
// When no window matches the pick is random: ticks 0 seed 0, which draws 38.
struct HourCase {
    const char* name;
    const char* when;
    const char* catalogue;
    UINT movieNo;
    std::vector<std::string> read = {};     // profile reads that must be traced
    std::vector<std::string> notRead = {};  // and those that must not
    const char* fname = nullptr;
    UINT thenRandomUpTo = 0;  // nonzero: the next picks are random others up to this
};

const HourCase kHourCases[] = {
    // Movie-1 is passed over without its ETime; Movie-3 is never looked at.
    {"14:30: the first matching window wins",
     "2026-12-20T14:30:00",
     kCatalogue,
     2,
     {"(\"Movie-1\", \"STime\", 0, \"E:\\QMMV.SD\") = 0", "(\"Movie-2\", \"ETime\", 0, \"E:\\QMMV.SD\") = 17"},
     {"(\"Movie-1\", \"ETime\"", "Movie-3"},
     "E:\\MOVIE\\002.MOV",
     3},
    {"the window's last second", "2026-12-20T17:59:59", kCatalogue, 2},
    {"the window's first hour", "2026-12-20T09:00:00", kCatalogue, 2},
    {"Movie-3 matches too but comes later", "2026-12-20T13:10:00", kCatalogue, 2},
    {"no window at 18:00", "2026-12-20T18:00:00", kCatalogue, 38 % 3 + 1, {"(\"Movie-3\", \"ETime\""}},
    {"no window at 20:10", "2026-12-20T20:10:00", kCatalogue, 38 % 3 + 1, {"(\"Movie-3\", \"ETime\""}},
    {"no window at 00:30", "2026-12-21T00:30:00", kCatalogue, 38 % 3 + 1, {"(\"Movie-3\", \"ETime\""}},
    {"bad hours never match",
     "2026-12-20T23:15:00",
     kPastMidnight,
     4,
     {},
     {"(\"Movie-2\", \"ETime\"", "(\"Movie-3\", \"ETime\""}},
    {"22 to 2 never matches", "2026-12-20T01:15:00", kPastMidnight, 38 % 4 + 1},
    {"sections above NumMovie are never read", "2026-12-20T12:00:00", kAboveNumMovie, 38 % 2 + 1, {}, {"Movie-3"}},
};

TEST(HourOrder, PicksTheFirstWindowThatHoldsTheHour) {
    for (const HourCase& c : kHourCases) {
        SCOPED_TRACE(c.name);
        HourRun run(c.when, c.catalogue);
        run.context().trace().enable("profile");
        GetNextMoviesName(0);
        EXPECT_EQ(MovieNo, c.movieNo);
        if (c.fname) {
            EXPECT_STREQ(fname, c.fname);
        }
        for (const std::string& line : c.read)
            EXPECT_NE(run.trace.find(line), std::string::npos) << "not read: " << line << "\n" << run.trace;
        for (const std::string& line : c.notRead)
            EXPECT_EQ(run.trace.find(line), std::string::npos) << "read: " << line << "\n" << run.trace;
        // The next movie of the run is a random one other than the first.
        for (int i = 0; c.thenRandomUpTo && i < 20; ++i) {
            UINT before = MovieNo;
            GetNextMoviesName(0);
            EXPECT_NE(MovieNo, before) << "pick " << i;
            EXPECT_GE(MovieNo, 1u) << "pick " << i;
            EXPECT_LE(MovieNo, c.thenRandomUpTo) << "pick " << i;
        }
    }
}
