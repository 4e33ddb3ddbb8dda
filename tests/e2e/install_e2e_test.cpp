// End to end: the installer image packed into a real release, run in a
// pseudo-terminal and typed at key by key, a new installation and an upgrade.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/shell.h"
#include "harness/paths.h"
#include "payload/program_file.h"
#include "support/pty_session.h"
#include "wmrelease/release_file.h"

namespace wm::test {
namespace {

namespace fs = std::filesystem;

void RunCommand(const std::string& command) {
    int status = -1;
    const std::string out = Output(command, &status);
    ASSERT_EQ(status, 0) << command << "\n" << out;
}

// Entry k's content: a text line and every byte value, so nothing of the
// unscrambling can go unnoticed. WM.EXE is a host program standing in for
// the product: it says where it was started, and its shell stops reading
// before the bytes.
std::string EntryContent(int k) {
    std::string s = k == 1 ? "#!/bin/sh\necho \"Wendmoor 3000 started in $(pwd)\"\nexit 0\n" : "";
    s += "Wendmoor 3000 release file " + std::to_string(k) + " (" + EntryNames[k - 1] + ")\r\n";
    for (int i = 0; i < 256 + 7 * k; ++i) s += char((i * 31 + k) & 0xFF);
    return s;
}

// Terminal colour index of a PC colour as the host draws it (16 ANSI colours).
int TermColour(int pc) { return (pc & 8) | (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

// Everything under one temporary folder, which the installer knows as D:\.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        root = MakeTempDir("e2e");
        disk = fs::path(root) / "DISK";
        target = fs::path(root) / "WM";
        std::string packed;
        ASSERT_EQ(PackRelease(root, EntryContent, &packed), 0) << packed;
        // The release archive: a real ZIP, stamped with its check record.
        const fs::path zipped = fs::path(root) / "ZIPPED";
        fs::create_directories(zipped);
        Write(zipped / "README.TXT", "Wendmoor 3000\r\n");
        Write(zipped / "WM3000A3.EXE", Read(disk / "WM3000A3.EXE"));
        ASSERT_NO_FATAL_FAILURE(RunCommand("cd " + Quoted(zipped.string()) + " && zip -q -X " +
                                    Quoted((disk / "WM3000A3.ZIP").string()) + " README.TXT WM3000A3.EXE"));
        ASSERT_NO_FATAL_FAILURE(RunCommand(Quoted(ReleaseTool()) + " stamp " + Quoted((disk / "WM3000A3.ZIP").string())));
    }

    std::unique_ptr<PtySession> Start(int rows = 25, int cols = 80, const char* term = nullptr) {
        PtyOptions o;
        o.rows = rows;
        o.cols = cols;
        if (term != nullptr) o.env["TERM"] = term;
        o.program = (disk / "WM3000A3.EXE").string();
        o.cwd = disk.string();
        o.env["WM_DRIVE_D"] = root;
        o.env["WM_TYPEAHEAD"] = "print";  // the start command shown, not typed into the terminal
        return std::make_unique<PtySession>(o);
    }

    // Key by key, as a person types.
    static void TypeKeys(PtySession& s, const std::string& text) {
        for (char c : text) {
            s.Type(std::string_view(&c, 1));
            s.Pump(5);
        }
    }

    // The screens one after the other: the title, on to the terms, to the
    // release archive's screen, and with the integrity test (F10) or without
    // it (Esc) to the installation directory's field.
    static void ReachTitle(PtySession& s) {
        ASSERT_TRUE(s.WaitForText("Press any key to begin installation procedure")) << s.ScreenText();
    }
    static void ReachTerms(PtySession& s) {
        ASSERT_NO_FATAL_FAILURE(ReachTitle(s));
        TypeKeys(s, " ");
        ASSERT_TRUE(s.WaitForRow(2, "SOFTWARE LICENSE AGREEMENT")) << s.ScreenText();
    }
    static void ReachReleaseArchive(PtySession& s) {
        ASSERT_NO_FATAL_FAILURE(ReachTerms(s));
        TypeKeys(s, "agree\r");
        ASSERT_TRUE(s.WaitForRow(15, "DIRECTORY CONTAINING RELEASE")) << s.ScreenText();
    }
    static void ReachInstallDir(PtySession& s, bool test) {
        ASSERT_NO_FATAL_FAILURE(ReachReleaseArchive(s));
        s.Type(test ? keys::kF10 : keys::kEsc);  // a lone Esc: the pause is the wait below
        ASSERT_TRUE(s.WaitForRow(15, "DIRECTORY TO INSTALL WENDMOOR", 20000)) << s.ScreenText();
        EXPECT_EQ(s.ScreenText().find("WARNING!"), std::string::npos);
    }

    // Up to the installation directory, then D:\WM and F10.
    static void TypeUpToInstallDir(PtySession& s, bool test) {
        ASSERT_NO_FATAL_FAILURE(ReachInstallDir(s, test));
        TypeKeys(s, "D:\\WM");
        s.Type(keys::kF10);
    }

    void ExpectReleaseFiles() {
        for (int k = 1; k <= kEntryCount; ++k) {
            const fs::path file = target / EntryNames[k - 1];
            EXPECT_EQ(Read(file), EntryContent(k)) << file;
            struct stat st {};
            ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
            std::tm local{};
            localtime_r(&st.st_mtime, &local);
            EXPECT_EQ(local.tm_year + 1900, 1996) << file;
            EXPECT_EQ(local.tm_mon + 1, 2) << file;
            EXPECT_EQ(local.tm_mday, 18) << file;
            EXPECT_EQ(local.tm_hour, 8) << file;
            EXPECT_EQ(local.tm_min, 30) << file;
            EXPECT_EQ(local.tm_sec, 0) << file;
        }
        const std::string settings = "D:\\DISK\r\nD:\\WM\r\n";
        EXPECT_EQ(Read(disk / "WENDMOR.INS"), settings);
        EXPECT_EQ(Read(target / "WENDMOR.INS"), settings);
    }

    // Rows 18 and 19 after the four deleted rows: the frame's last inner row
    // and its bottom edge.
    static void ExpectClosedFrame(const PtySession& s) {
        EXPECT_EQ(s.RowText(18), "\u2502" + std::string(78, ' ') + "\u2502");
        EXPECT_EQ(s.Cell(19, 0).cp437, 192);
        for (int c = 1; c <= 78; ++c) EXPECT_EQ(s.Cell(19, c).cp437, 196) << c;
        EXPECT_EQ(s.Cell(19, 79).cp437, 217);
        EXPECT_EQ(s.Cell(19, 0).fgIndex, TermColour(3));
        EXPECT_EQ(s.Cell(17, 10).cp437, 192);  // the progress box above stays
    }

    // The start command as offered: what pressing Enter on it does, run by a
    // shell in the folder the installer was started from.
    void ExpectStartCommandStartsTheProduct(const std::string& line) {
        const std::string lead = "To start Wendmoor: ";
        EXPECT_EQ(line, lead + "cd " + Quoted(target.string()) + " && './WM.EXE'");
        int status = -1;
        const std::string out =
            Output("cd " + Quoted(disk.string()) + " && /bin/sh -c " + Quoted(line.substr(lead.size())), &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, "Wendmoor 3000 started in " + target.string() + "\n");
    }

    std::string root;
    fs::path disk, target;
};

TEST_F(EndToEnd, NewInstallationWithThePassingIntegrityTest) {
    auto s = Start();
    ASSERT_TRUE(s->Started()) << s->Error();
    ASSERT_NO_FATAL_FAILURE(TypeUpToInstallDir(*s, true));
    const auto end = s->WaitExit(30000);
    ASSERT_TRUE(end.exited) << s->ScreenText();
    EXPECT_EQ(end.code, 0);

    ExpectReleaseFiles();
    EXPECT_FALSE(fs::exists(target / "TE$T.$$$"));
    ExpectClosedFrame(*s);
    EXPECT_NE(s->RowText(5).find("The software is being installed."), std::string::npos);
    for (int r : {20, 21, 23, 24}) EXPECT_EQ(s->RowText(r), "") << r;
    // The start command, offered on row 22 where the cursor was left.
    ExpectStartCommandStartsTheProduct(s->RowText(22));
}

TEST_F(EndToEnd, UpgradeExportsBacksUpAndTellsHowToStart) {
    fs::create_directories(target);
    Write(target / "WM.EXE",
          "#!/bin/sh\n[ \"$1\" = EXPORT ] && echo exported configuration > \"$2\"\n");
    fs::permissions(target / "WM.EXE", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    Write(target / "WMMAILER.EXE", "old mailer");
    Write(target / "WM03OLD.160", "old overlay");
    Write(target / "NODELIST.AUT", "old node list");
    Write(target / "SETUP.DSI", "dial script");
    Write(target / "OLD-CFG.ZIP", "an earlier backup, not even a zip");

    auto s = Start();
    ASSERT_TRUE(s->Started()) << s->Error();
    ASSERT_NO_FATAL_FAILURE(TypeUpToInstallDir(*s, false));
    const auto end = s->WaitExit(30000);
    ASSERT_TRUE(end.exited) << s->ScreenText();
    EXPECT_EQ(end.code, 0);

    ExpectReleaseFiles();
    EXPECT_EQ(Read(target / "WENDMOR.AUT"), "exported configuration\n");
    EXPECT_FALSE(fs::exists(target / "WMMAILER.EXE"));
    EXPECT_FALSE(fs::exists(target / "WM03OLD.160"));
    EXPECT_FALSE(fs::exists(target / "NODELIST.AUT"));
    EXPECT_EQ(Read(target / "WMNL.AUT"), "old node list");

    int status = -1;
    const std::string listing = Output("unzip -l " + Quoted((target / "OLD-CFG.ZIP").string()), &status);
    EXPECT_EQ(status, 0) << listing;
    for (const char* name : {"WENDMOR.AUT", "NODELIST.AUT", "SETUP.DSI"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << " not in\n" << listing;
    EXPECT_NE(listing.find("3 files"), std::string::npos) << listing;

    EXPECT_EQ(s->RowText(1).substr(0, 42), "--- NOTE: NODELIST.AUT renamed to WMNL.AUT");
    EXPECT_NE(s->RowText(5).find("The software is being upgraded to version 3000."), std::string::npos);
    ExpectClosedFrame(*s);
    EXPECT_EQ(s->RowText(21), "Upgrade to 3000 is complete.  Type \"WM\" to run Wendmoor.");
    EXPECT_EQ(s->Cell(21, 0).fgIndex, TermColour(15));
    EXPECT_EQ(s->Cell(21, 36).fgIndex, TermColour(14));
    EXPECT_EQ(s->Cell(21, 37).fgIndex, TermColour(14));
    EXPECT_EQ(s->Cell(21, 38).fgIndex, TermColour(15));
    // The command the message names, offered where the cursor was left.
    ExpectStartCommandStartsTheProduct(s->RowText(22));
    EXPECT_EQ(s->CursorRow(), 23);
    EXPECT_EQ(s->CursorCol(), 0);
    EXPECT_TRUE(s->CursorVisible());
}

// A cancel offers nothing to the shell: not once a failed F10 has saved the
// settings in the folder the installer ends in, nor with an earlier
// installation's WM.EXE there. The screen keeps the cancel line alone.
TEST_F(EndToEnd, ACancelOffersNothingToStart) {
    Write(disk / "WM.EXE", "#!/bin/sh\necho an earlier installation\n");
    fs::permissions(disk / "WM.EXE", fs::perms::owner_all);
    auto s = Start();
    ASSERT_TRUE(s->Started()) << s->Error();
    ASSERT_NO_FATAL_FAILURE(ReachInstallDir(*s, false));
    TypeKeys(*s, "D:\\DISK\\WM3000A3.EXE");  // a file: no directory can be made there
    s->Type(keys::kF10);
    ASSERT_TRUE(s->WaitForText("cannot be created")) << s->ScreenText();
    s->Type(keys::kEsc);
    const auto end = s->WaitExit(30000);
    ASSERT_TRUE(end.exited) << s->ScreenText();
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(Read(disk / "WENDMOR.INS"), "D:\\DISK\r\nD:\\DISK\\WM3000A3.EXE\r\n") << "saved by the F10";
    EXPECT_EQ(s->RowText(0), "Wendmoor installation cancelled.");
    for (int r = 1; r < 25; ++r) EXPECT_EQ(s->RowText(r), "") << "row " << r << ":\n" << s->ScreenText();
}

// A read-only old WM.EXE cannot be replaced: the upgrade stops before the
// export, with the old installation byte for byte as it was (once the clean-up
// deleted the old programs and then the extraction failed on WM.EXE).
TEST_F(EndToEnd, AReadOnlyWmExeStopsTheUpgradeBeforeAnyChange) {
    fs::create_directories(target);
    Write(target / "WM.EXE", "#!/bin/sh\n[ \"$1\" = EXPORT ] && echo exported > \"$2\"\n");
    fs::permissions(target / "WM.EXE", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::others_read);
    Write(target / "WMMAILER.EXE", "old mailer");
    Write(target / "WMUTIL.EXE", "old utilities");
    Write(target / "WENDMOR.INS", "D:\\DISK\r\nD:\\WM\r\n");
    Write(target / "OLD-CFG.ZIP", "an earlier backup");
    const auto contents = [this] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(target)) files[e.path().filename().string()] = Read(e.path());
        return files;
    };
    const auto before = contents();

    auto s = Start();
    ASSERT_TRUE(s->Started()) << s->Error();
    ASSERT_NO_FATAL_FAILURE(TypeUpToInstallDir(*s, false));
    const auto end = s->WaitExit(30000);
    ASSERT_TRUE(end.exited) << s->ScreenText();
    EXPECT_EQ(end.code, 200);

    const std::string line = "WM.EXE is read-only: clear its read-only attribute (ATTRIB -R) and run the installation again";
    EXPECT_EQ(s->RowText(0), line.substr(0, 80));
    EXPECT_EQ(s->RowText(1), line.substr(80));
    for (int r = 2; r < 25; ++r) EXPECT_EQ(s->RowText(r), "") << r;
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(s->ScreenText().find("To start Wendmoor"), std::string::npos);
}

// A scripted install: every key from a file on standard input, no terminal at
// all. Each prompt takes the script's next key only once it asks for one, so
// the screens that drop type-ahead drop nothing of the script.
TEST_F(EndToEnd, ScriptedInstallationWithKeysFromAFile) {
    Write(fs::path(root) / "keys.txt", std::string(" agree\r") + std::string(keys::kEscNow) + "D:\\WM" + std::string(keys::kF10));
    int status = -1;
    const std::string out = Output("cd " + Quoted(disk.string()) + " && WM_DRIVE_D=" + Quoted(root) +
                                       " setsid ./WM3000A3.EXE < " + Quoted(root + "/keys.txt"),
                                   &status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ExpectReleaseFiles();
    const size_t offer = out.find("To start Wendmoor: ");
    ASSERT_NE(offer, std::string::npos) << out;
    ExpectStartCommandStartsTheProduct(out.substr(offer, out.find('\n', offer) - offer));

    // The script ends before the terms are agreed to: a clear line, code 200.
    Write(fs::path(root) / "short.txt", " agr");
    const std::string cut = Output("cd " + Quoted(disk.string()) + " && WM_DRIVE_D=" + Quoted(root) +
                                       " setsid ./WM3000A3.EXE < " + Quoted(root + "/short.txt"),
                                   &status);
    ASSERT_TRUE(WIFEXITED(status)) << cut;
    EXPECT_EQ(WEXITSTATUS(status), 200) << cut;
    EXPECT_NE(cut.find("Input ended; installation stopped."), std::string::npos) << cut;
}

// A folder that exists but cannot be written is refused with the error line
// and not entered: the next answer, relative, lands below the starting
// folder, whose settings file is the one written. The host's permissions
// bind only an ordinary user, so as root the installer runs as nobody.
TEST_F(EndToEnd, AFolderWithoutWritePermissionIsNotEntered) {
    const fs::path locked = fs::path(root) / "LOCKED";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root, fs::perms::all);
    fs::permissions(disk, fs::perms::all);
    std::string keys = std::string(" agree\r") + std::string(keys::kEscNow) + "D:\\LOCKED" + std::string(keys::kF10) + "WM";
    for (int i = 0; i < 7; ++i) keys += std::string(keys::kDel);
    Write(fs::path(root) / "keys.txt", keys + std::string(keys::kF10));
    const std::string asUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    int status = -1;
    const std::string out = Output("cd " + Quoted(disk.string()) + " && WM_DRIVE_D=" + Quoted(root) +
                                       " WM_TYPEAHEAD=print " + asUser + "setsid ./WM3000A3.EXE < " +
                                       Quoted(root + "/keys.txt"),
                                   &status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(Read(disk / "WM" / "WM.EXE"), EntryContent(1));
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_EQ(Read(disk / "WENDMOR.INS"), "D:\\DISK\r\nWM\r\n");
    EXPECT_EQ(Read(disk / "WM" / "WENDMOR.INS"), "D:\\DISK\r\nWM\r\n");
}

// The start-up phase run from a shell, no terminal: each fatal condition is
// one line (on standard error, as no screen was drawn) and exit code 200.
TEST_F(EndToEnd, StartupRefusalsFromAShell) {
    const std::string release = Read(disk / "WM3000A3.EXE");
    Write(fs::path(root) / "CUT.EXE", release.substr(0, release.size() - 1));
    Write(fs::path(root) / "LONG.EXE", release + "x");
    // Cut inside the directory: the image itself must stay whole to start.
    const wmrelease::Bytes bytes(release.begin(), release.end());
    Write(fs::path(root) / "SHORT.EXE", release.substr(0, size_t(wmrelease::ReleaseDirectoryOffset(bytes)) + 381));
    for (const char* name : {"CUT.EXE", "LONG.EXE", "SHORT.EXE"})
        fs::permissions(fs::path(root) / name, fs::perms::owner_all);
    struct Case {
        std::string command;
        const char* line;
    };
    const Case cases[] = {
        {"./DISK/WM3000A3.EXE /Q", "No parameters are applicable"},
        {"./CUT.EXE", "Release file invalid"},
        {"./LONG.EXE", "Release file invalid"},
        {"./SHORT.EXE", "Release file empty"},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string out = Output("cd " + Quoted(root) + " && setsid " + c.command + " </dev/null", &status);
        ASSERT_TRUE(WIFEXITED(status)) << c.command << "\n" << out;
        EXPECT_EQ(WEXITSTATUS(status), 200) << c.command << "\n" << out;
        EXPECT_EQ(out, std::string(c.line) + "\n") << c.command;
    }
}

// The settings file of the starting folder is read: its first line is the
// release archive's directory shown on that screen.
TEST_F(EndToEnd, SettingsOfTheStartingFolderAreRead) {
    Write(disk / "WENDMOR.INS", "D:\\ELSEWHERE\r\nD:\\WM\r\n");
    auto s = Start();
    ASSERT_TRUE(s->Started()) << s->Error();
    ASSERT_TRUE(s->WaitForText("Press any key to begin installation procedure")) << s->ScreenText();
    TypeKeys(*s, " ");
    ASSERT_TRUE(s->WaitForRow(2, "SOFTWARE LICENSE AGREEMENT")) << s->ScreenText();
    TypeKeys(*s, "agree\r");
    ASSERT_TRUE(s->WaitForRow(15, "DIRECTORY CONTAINING RELEASE")) << s->ScreenText();
    std::string field;
    for (int c = 12; c < 12 + 56; ++c) field += char(s->Cell(17, c).cp437);
    EXPECT_EQ(field, "D:\\ELSEWHERE" + std::string(56 - 12, ' '));
    s->Kill(SIGTERM);
    s->WaitExit(5000);
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Ctrl+C at each prompt: the terminal restored, a line saying so below the
// screen, the end by SIGINT (130 in a shell), nothing half-written anywhere:
// the start folder as it was (with the settings a failed F10 saved, whole),
// nothing in the installation folder.
TEST_F(EndToEnd, CtrlCAtEachPromptLeavesSafely) {
    struct Prompt {
        const char* what;
        std::function<void(PtySession&)> reach;
        bool settingsSaved;
    };
    const Prompt prompts[] = {
        {"title", ReachTitle, false},
        {"terms",
         [](PtySession& s) {
             ASSERT_NO_FATAL_FAILURE(ReachTerms(s));
             TypeKeys(s, "agr");
         },
         false},
        {"release archive", ReachReleaseArchive, false},
        {"installation directory",
         [](PtySession& s) {
             ASSERT_NO_FATAL_FAILURE(ReachInstallDir(s, false));
             TypeKeys(s, "D:\\W");
         },
         false},
        {"installation directory after an error",
         [](PtySession& s) {
             ASSERT_NO_FATAL_FAILURE(ReachInstallDir(s, false));
             TypeKeys(s, "D:\\DISK\\WM3000A3.ZIP\\X");
             s.Type(keys::kF10);
             ASSERT_TRUE(s.WaitForText("cannot be created"));
         },
         true},
    };
    for (const Prompt& p : prompts) {
        fs::remove(disk / "WENDMOR.INS");
        auto s = Start();
        ASSERT_TRUE(s->Started()) << s->Error();
        ASSERT_NO_FATAL_FAILURE(p.reach(*s)) << p.what << "\n" << s->ScreenText();
        ASSERT_TRUE(s->WaitQuiet()) << p.what;
        s->Type("\x03");
        const auto end = s->WaitExit();
        ASSERT_TRUE(end.exited) << p.what;
        EXPECT_EQ(end.signal, SIGINT) << p.what;
        EXPECT_TRUE(SameModes(s->Modes(), s->ModesAtStart())) << p.what;
        EXPECT_TRUE(s->CursorVisible()) << p.what;
        // The line on the screen's last row; the line end scrolled it up one.
        EXPECT_EQ(s->RowText(23), "Installation interrupted.") << p.what;
        EXPECT_EQ(s->CursorRow(), 24) << p.what;
        EXPECT_EQ(s->CursorCol(), 0) << p.what;
        std::vector<std::string> want = {"WM3000A3.EXE", "WM3000A3.ZIP"};
        if (p.settingsSaved) want.insert(want.begin(), "WENDMOR.INS");
        EXPECT_EQ(Names(disk), want) << p.what;
        if (p.settingsSaved) {
            EXPECT_EQ(Read(disk / "WENDMOR.INS"), "D:\\DISK\r\nD:\\DISK\\WM3000A3.ZIP\\X\r\n");
        }
        EXPECT_FALSE(fs::exists(target)) << p.what;
    }
}

// At 80 x 20 the terminal is asked to grow; until it has, only the enlarge
// message shows, and keys typed meanwhile (Esc meant as "quit", then x) are
// discarded: grown (the test does what an emulator would), the title waits
// for a key typed after it. Ctrl+C under the message is the way out.
TEST_F(EndToEnd, ATerminalTooSmallRunsNoScreenAndDropsTheKeysTypedMeanwhile) {
    auto s = Start(20, 80);
    ASSERT_TRUE(s->Started()) << s->Error();
    ASSERT_TRUE(s->WaitForRow(0, "Please enlarge the terminal to 80 x 25")) << s->ScreenText();
    EXPECT_EQ(s->RowText(1), "It is 80 x 20; at least 80 x 24 is needed.");
    EXPECT_EQ(s->RowText(5), "Keys typed meanwhile are ignored. Ctrl+C leaves.");
    ASSERT_NE(s->Received().find("\x1b[8;25;80t"), std::string::npos) << "the grow request";
    s->Type(keys::kEsc);
    s->Pump(300);
    TypeKeys(*s, "x");
    s->Pump(300);
    EXPECT_EQ(s->Received().find("Press any key"), std::string::npos) << "a screen was drawn unseen";
    s->Resize(25, 80);
    ASSERT_NO_FATAL_FAILURE(ReachTitle(*s));
    s->Pump(500);
    EXPECT_EQ(s->Received().find("SOFTWARE LICENSE"), std::string::npos) << "a key typed under the message acted";
    EXPECT_TRUE(s->Running());
    ASSERT_NO_FATAL_FAILURE(TypeKeys(*s, " "));
    ASSERT_TRUE(s->WaitForRow(2, "SOFTWARE LICENSE AGREEMENT")) << s->ScreenText();
    s->Type(keys::kEscNow);
    const auto end = s->WaitExit();
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    const std::string putBack = "\x1b[8;20;80t";
    EXPECT_EQ(s->Received().substr(s->Received().size() - putBack.size()), putBack);

    // The way out: Ctrl+C while the message stands.
    auto t = Start(20, 80);
    ASSERT_TRUE(t->WaitForRow(0, "Please enlarge the terminal to 80 x 25")) << t->ScreenText();
    t->Type("\x03");
    const auto left = t->WaitExit();
    ASSERT_TRUE(left.exited);
    EXPECT_EQ(left.signal, SIGINT);
    EXPECT_TRUE(SameModes(t->Modes(), t->ModesAtStart()));
    EXPECT_NE(t->ScreenText().find("Installation interrupted."), std::string::npos) << t->ScreenText();
    EXPECT_EQ(t->Received().find("Press any key"), std::string::npos);
}

// Every cell of a terminal row, as drawn.
std::vector<ScreenCell> RowCells(const PtySession& s, int row) {
    std::vector<ScreenCell> cells;
    for (int col = 0; col < s.Cols(); ++col) cells.push_back(s.Cell(row, col));
    return cells;
}

bool SameCell(const ScreenCell& a, const ScreenCell& b) {
    return a.ch == b.ch && a.fgIndex == b.fgIndex && a.bgIndex == b.bgIndex && a.bold == b.bold &&
           a.underline == b.underline && a.reverse == b.reverse && a.blink == b.blink;
}

bool BlankRow(const std::vector<ScreenCell>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const ScreenCell& c) { return c.ch == ' ' && c.bgIndex == 0; });
}

// The same installation at 80 x 25 and at 80 x 24 (an emulator that ignores
// the grow request), screen by screen: at 24 rows, rows 0 to 22 are those
// of the 25, and the last row shows row 24 where it holds something (the
// title's prompt line), else row 23; every screen but the title leaves row
// 24 blank, so nothing is lost.
TEST_F(EndToEnd, At80x24EveryScreenShowsInTheTwentyFourRows) {
    auto tall = Start(25, 80);
    auto short24 = Start(24, 80);
    struct Step {
        const char* screen;
        std::string keys;
        int row;  // a row of the screen that shows it is there
        const char* text;
    };
    const Step steps[] = {
        {"title", "", 24, "Press any key to begin installation procedure"},
        {"terms", " ", 2, "SOFTWARE LICENSE AGREEMENT"},
        {"terms with AGREE", "agree", 21, "AGREE"},
        {"release archive", "\r", 15, "DIRECTORY CONTAINING RELEASE"},
        {"installation directory", std::string(keys::kF10), 15, "DIRECTORY TO INSTALL WENDMOOR"},
        {"installation directory typed", "D:\\WM", 17, "D:\\WM"},
    };
    for (const Step& step : steps) {
        for (PtySession* s : {tall.get(), short24.get()}) {
            TypeKeys(*s, step.keys);
            const int row = s == short24.get() && step.row == 24 ? 23 : step.row;
            ASSERT_TRUE(s->WaitForRow(row, step.text, 20000)) << step.screen << "\n" << s->ScreenText();
            ASSERT_TRUE(s->WaitQuiet()) << step.screen;
        }
        const std::vector<ScreenCell> row24 = RowCells(*tall, 24);
        if (std::string(step.screen) != "title") {
            EXPECT_TRUE(BlankRow(row24)) << step.screen;
        }
        for (int row = 0; row < 24; ++row) {
            const std::vector<ScreenCell> want = row < 23 || BlankRow(row24) ? RowCells(*tall, row) : row24;
            const std::vector<ScreenCell> got = RowCells(*short24, row);
            for (int col = 0; col < 80; ++col)
                ASSERT_TRUE(SameCell(got[size_t(col)], want[size_t(col)])) << step.screen << " row " << row << " col " << col;
        }
        EXPECT_EQ(short24->CursorRow(), tall->CursorRow()) << step.screen;
        EXPECT_EQ(short24->CursorCol(), tall->CursorCol()) << step.screen;
        EXPECT_EQ(short24->CursorVisible(), tall->CursorVisible()) << step.screen;
    }
    // One after the other, each a new installation into D:\WM.
    for (PtySession* s : {tall.get(), short24.get()}) {
        fs::remove_all(target);
        s->Type(keys::kF10);
        const auto end = s->WaitExit(30000);
        ASSERT_TRUE(end.exited) << s->ScreenText();
        EXPECT_EQ(end.code, 0);
        ExpectReleaseFiles();
    }
    // The last screen, the start command offered on row 22 in both.
    for (int row = 0; row < 23; ++row) EXPECT_EQ(short24->RowText(row), tall->RowText(row)) << row;
    EXPECT_EQ(short24->RowText(22).rfind("To start Wendmoor: ", 0), 0u) << short24->RowText(22);
}

// A signal at the title screen, which fills all 25 rows: the cursor ends
// below them, on an empty row, where the shell's prompt goes.
TEST_F(EndToEnd, AfterASignalTheCursorStandsBelowTheScreen) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        auto s = Start(30, 80);
        ASSERT_TRUE(s->Started()) << s->Error();
        ASSERT_TRUE(s->WaitForText("Press any key to begin installation procedure")) << sig;
        ASSERT_TRUE(s->WaitQuiet());
        const std::string lastRow = s->RowText(24);
        s->Kill(sig);
        const auto end = s->WaitExit();
        ASSERT_TRUE(end.exited) << sig;
        EXPECT_EQ(end.signal, sig);
        EXPECT_EQ(s->CursorRow(), 25) << sig;
        EXPECT_EQ(s->CursorCol(), 0) << sig;
        EXPECT_EQ(s->RowText(25), "") << sig;
        EXPECT_EQ(s->RowText(24), sig == SIGINT ? "Installation interrupted." : lastRow) << sig;
        EXPECT_TRUE(SameModes(s->Modes(), s->ModesAtStart())) << sig;
    }
}

// Letters outside ASCII typed as the terminal sends them (UTF-8): each
// with a code page 437 character goes into the field as that byte, shown
// as its glyph; one without (o with a stroke) is refused with the bell and
// changes nothing. The screen upper-cases a to z only. The settings hold
// the code page 437 bytes; the folder's host name is their UTF-8.
TEST_F(EndToEnd, LettersOutsideAsciiGoIntoTheFieldAsCodePage437) {
    auto s = Start();
    ASSERT_TRUE(s->Started()) << s->Error();
    ASSERT_NO_FATAL_FAILURE(ReachInstallDir(*s, false));
    TypeKeys(*s, "D:\\\xc3\x9cn\xc3\xaf" "c");
    ASSERT_TRUE(s->WaitForRow(17, "D:\\\u00dcn\u00efc")) << s->ScreenText();
    ASSERT_TRUE(s->WaitQuiet());
    const int bells = s->Bells();
    std::vector<ScreenCell> before = RowCells(*s, 17);
    TypeKeys(*s, "\xc3\xb8");  // no place in code page 437
    ASSERT_TRUE(s->WaitFor([&] { return s->Bells() == bells + 1; })) << "no bell";
    ASSERT_TRUE(s->WaitQuiet());
    const std::vector<ScreenCell> after = RowCells(*s, 17);
    for (int col = 0; col < 80; ++col) EXPECT_TRUE(SameCell(after[size_t(col)], before[size_t(col)])) << col;
    EXPECT_EQ(s->CursorCol(), 12 + 7);
    TypeKeys(*s, "d\xc3\xa9");
    // The field in the editing colour, each letter its code page 437 byte.
    const int typed[] = {'D', ':', '\\', 0x9A, 'n', 0x8B, 'c', 'd', 0x82};
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(s->WaitFor([&] { return s->Cell(17, 12 + i).cp437 == typed[i]; })) << i << "\n" << s->ScreenText();
        EXPECT_EQ(s->Cell(17, 12 + i).bgIndex, 7) << i;
        EXPECT_EQ(s->Cell(17, 12 + i).fgIndex, 0) << i;
    }
    EXPECT_EQ(s->Bells(), bells + 1);
    // A typed character whose byte is F10's key code (C4h, a line) is a
    // character here, not F10: the field goes on; Backspace takes it away.
    TypeKeys(*s, "\xe2\x94\x80");
    ASSERT_TRUE(s->WaitFor([&] { return s->Cell(17, 21).cp437 == 0xC4; })) << s->ScreenText();
    TypeKeys(*s, std::string(keys::kBackspace));
    ASSERT_TRUE(s->WaitFor([&] { return s->Cell(17, 21).ch == ' '; })) << s->ScreenText();
    EXPECT_EQ(s->CursorCol(), 21);
    EXPECT_TRUE(s->Running());
    s->Type(keys::kF10);
    const auto end = s->WaitExit(30000);
    ASSERT_TRUE(end.exited) << s->ScreenText();
    EXPECT_EQ(end.code, 0);
    // The normalised directory as saved: a to z upper-cased, the rest as typed.
    const std::string dos = "D:\\\x9aN\x8b" "CD\x82";
    EXPECT_EQ(Read(disk / "WENDMOR.INS"), "D:\\DISK\r\n" + dos + "\r\n");
    const fs::path folder = fs::path(root) / "\u00dcN\u00efCD\u00e9";
    ASSERT_TRUE(fs::is_directory(folder)) << "folders: " << ::testing::PrintToString(Names(root));
    EXPECT_EQ(Read(folder / "WENDMOR.INS"), "D:\\DISK\r\n" + dos + "\r\n");
    for (int k = 1; k <= kEntryCount; ++k) EXPECT_EQ(Read(folder / EntryNames[k - 1]), EntryContent(k)) << k;
    EXPECT_EQ(Names(root), (std::vector<std::string>{"DISK", "SRC", "ZIPPED", "\u00dcN\u00efCD\u00e9"}));
}

// TERM=dumb: a whole installation typed blind (nothing is drawn, so the
// test waits between the screens instead of watching them), not one escape
// sequence sent, and the last screen printed as text once it ends, the
// start command below it.
TEST_F(EndToEnd, OnADumbTerminalTheLastScreenIsPrintedAsText) {
    auto s = Start(40, 80, "dumb");
    ASSERT_TRUE(s->Started()) << s->Error();
    for (const std::string& keys : {std::string(" "), std::string("agree\r"), std::string(keys::kEscNow),
                                    std::string("D:\\WM") + std::string(keys::kF10)}) {
        s->Pump(800);
        ASSERT_TRUE(s->Running()) << s->ScreenText();
        TypeKeys(*s, keys);
    }
    const auto end = s->WaitExit(30000);
    ASSERT_TRUE(end.exited) << s->ScreenText();
    EXPECT_EQ(end.code, 0);
    ExpectReleaseFiles();
    EXPECT_EQ(s->Received().find('\x1b'), std::string::npos) << "an escape sequence on a dumb terminal";
    EXPECT_EQ(s->RowText(0).rfind("INSTALLATION: Please wait!", 0), 0u) << s->ScreenText();
    EXPECT_NE(s->RowText(5).find("The software is being installed."), std::string::npos) << s->ScreenText();
    EXPECT_EQ(s->Cell(2, 0).cp437, 218);
    for (int col = 12; col < 69; ++col) EXPECT_EQ(s->Cell(15, col).cp437, 219) << col;  // the bar, filled
    EXPECT_EQ(s->RowText(25).rfind("To start Wendmoor: ", 0), 0u) << s->ScreenText();
    EXPECT_TRUE(SameModes(s->Modes(), s->ModesAtStart()));
}

}  // namespace
}  // namespace wm::test
