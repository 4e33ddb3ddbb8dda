// The settings file: reading DOS text lines, writing exactly two CR LF lines.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/console_check.h"
#include "driver/driver.h"
#include "simpc/sim_pc.h"

namespace wm::test {
namespace {

const std::string kSettingsPath = "C:\\DISK\\WENDMOR.INS";

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInstallerState();
        sim.MakeDirs("C:\\DISK");
        sim.SetCurrentDir("C:\\DISK");
    }

    void Run(void (*operation)()) { ASSERT_FALSE(sim.Run(operation).exited); }

    sim::SimPc sim;
};

TEST_F(Settings, LoadReadsTwoLines) {
    const std::string line300(300, 'L');
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::string sourceDir, installDir;
    };
    // Before each load SourceDir is "C:\START" and InstallDir "C:\OLD", so
    // a value the file does not give is seen to stay.
    const Case cases[] = {
        {"no file", std::nullopt, "C:\\START", "C:\\OLD"},
        {"empty file", "", "C:\\START", "C:\\OLD"},
        {"one line", "C:\\SRC\r\n", "C:\\SRC", "C:\\OLD"},
        {"one line without its end", "C:\\SRC", "C:\\SRC", "C:\\OLD"},
        {"two lines", "A:\\\r\nC:\\WM\r\n", "A:\\", "C:\\WM"},
        {"empty first line", "\r\nC:\\WM\r\n", "", "C:\\WM"},
        {"two empty lines", "\r\n\r\n", "", ""},
        {"a third line is not read", "A\r\nB\r\nC\r\n", "A", "B"},
        {"300 characters give the first 255", line300 + "\r\nB\r\n", line300.substr(0, 255), "B"},
        {"lone LF ends a line", "A\nB\n", "A", "B"},
        {"lone CR ends a line", "A\rB\r", "A", "B"},
        {"Ctrl+Z ends the text", "A\r\nB\x1a" "C\r\n", "A", "B"},
        {"Ctrl+Z in the first line", "A\x1a" "B\r\nC\r\n", "A", "C:\\OLD"},
        {"Ctrl+Z alone", "\x1a\r\nB\r\n", "C:\\START", "C:\\OLD"},
        {"code page 437 kept as it is", " \x80 x\xff \r\n\t\r\n", " \x80 x\xff ", "\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file) sim.PutFile(kSettingsPath, *c.file);
        SourceDir = MakeText("C:\\START");
        InstallDir = MakeText("C:\\OLD");

        Run(LoadSettings);

        EXPECT_EQ(TextString(SourceDir), c.sourceDir);
        EXPECT_EQ(TextString(InstallDir), c.installDir);
        EXPECT_EQ(sim.OpenHandleCount(), 0);
        sim.PutFile(kSettingsPath, "");
    }
}

TEST_F(Settings, LoadReadsReadOnlyAndStopsAtAFailedRead) {
    sim.PutFile(kSettingsPath, "A:\\\r\nC:\\WM\r\n", kAttrArchive | kAttrReadOnly);
    SourceDir = MakeText("C:\\START");
    Run(LoadSettings);
    EXPECT_EQ(TextString(SourceDir), "A:\\");
    EXPECT_EQ(TextString(InstallDir), "C:\\WM");

    // The first read fails: the text ends there, both values stay.
    sim.FailOnce(sim::Op::Read, sim.Calls(sim::Op::Read) + 1, kErrGeneralFailure);
    SourceDir = MakeText("C:\\START");
    InstallDir = MakeText("C:\\OLD");
    Run(LoadSettings);
    EXPECT_EQ(TextString(SourceDir), "C:\\START");
    EXPECT_EQ(TextString(InstallDir), "C:\\OLD");
    EXPECT_EQ(sim.OpenHandleCount(), 0);
}

TEST_F(Settings, SaveWritesExactlyTwoLines) {
    const std::string long255(255, 'D');
    struct Case {
        std::string sourceDir, installDir, bytes;
    };
    const Case cases[] = {
        {"C:\\DISK", "C:\\WM", "C:\\DISK\r\nC:\\WM\r\n"},
        {"", "", "\r\n\r\n"},
        {"A:\\", "", "A:\\\r\n\r\n"},
        {"", "D:\\WM", "\r\nD:\\WM\r\n"},
        {long255, "\x80\xff", long255 + "\r\n\x80\xff\r\n"},
    };
    // An older, longer file is replaced whole.
    sim.PutFile(kSettingsPath, std::string(2000, 'x'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        SourceDir = MakeText(c.sourceDir.c_str());
        InstallDir = MakeText(c.installDir.c_str());

        Run(SaveSettings);

        EXPECT_EQ(sim.FileBytes(kSettingsPath), c.bytes);
        EXPECT_EQ(sim.OpenHandleCount(), 0);

        // What was saved loads back unchanged.
        SourceDir = MakeText("other");
        InstallDir = MakeText("other");
        Run(LoadSettings);
        EXPECT_EQ(TextString(SourceDir), c.sourceDir);
        EXPECT_EQ(TextString(InstallDir), c.installDir);
    }
}

TEST_F(Settings, SaveThatCannotCreateWritesNothing) {
    sim.PutFile(kSettingsPath, "OLD\r\n", kAttrArchive | kAttrReadOnly);
    SourceDir = MakeText("C:\\DISK");
    InstallDir = MakeText("C:\\WM");

    Run(SaveSettings);

    EXPECT_EQ(sim.FileBytes(kSettingsPath), "OLD\r\n");
    EXPECT_EQ(sim.OpenHandleCount(), 0);
}

// Every fault of a save leaves either the old file as it was or the new one
// whole, and no temporary file behind.
TEST_F(Settings, AFailedSaveLeavesTheOldFileAsItWas) {
    const std::string kOld = "C:\\OLD\r\nC:\\OLDWM\r\n";
    const std::string kNew = "C:\\DISK\r\nC:\\WM\r\n";
    struct Case {
        const char* name;
        std::function<void(sim::SimPc&)> fault;
        std::string after;
        std::vector<std::string> files = {"WENDMOR.INS"};  // in the folder afterwards
    };
    const auto once = [](sim::Op op, int16_t error) {
        return [=](sim::SimPc& s) { s.FailOnce(op, s.Calls(op) + 1, error); };
    };
    const auto from = [](sim::Op op, int16_t error) {
        return [=](sim::SimPc& s) { s.FailFrom(op, s.Calls(op) + 1, error); };
    };
    const Case cases[] = {
        {"create refused", once(sim::Op::Create, kErrAccessDenied), kOld},
        {"write fails", once(sim::Op::Write, kErrAccessDenied), kOld},
        {"write short", [](sim::SimPc& s) { s.ShortOnce(sim::Op::Write, s.Calls(sim::Op::Write) + 1, 5); }, kOld},
        {"disk full", [](sim::SimPc& s) { s.SetFreeBytes('C', 10); }, kOld},
        {"close fails", once(sim::Op::Close, kErrInvalidHandle), kOld},
        // The first rename is refused as the old file is there; it is set aside instead.
        {"rename refused", once(sim::Op::Rename, kErrAccessDenied), kNew},
        {"the old file cannot be set aside", [](sim::SimPc& s) { s.FailOnce(sim::Op::Rename, s.Calls(sim::Op::Rename) + 2, kErrAccessDenied); }, kOld},
        {"the new file cannot take its name", [](sim::SimPc& s) { s.FailOnce(sim::Op::Rename, s.Calls(sim::Op::Rename) + 3, kErrAccessDenied); }, kOld},
        {"every rename refused", from(sim::Op::Rename, kErrAccessDenied), kOld},
        // The old file stays set aside, as it cannot be deleted.
        {"every delete refused", from(sim::Op::Delete, kErrAccessDenied), kNew, {"WENDMOR.$$@", "WENDMOR.INS"}},
        {"nothing fails", [](sim::SimPc&) {}, kNew},
    };
    SourceDir = MakeText("C:\\DISK");
    InstallDir = MakeText("C:\\WM");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimPc machine;
        machine.MakeDirs("C:\\DISK");
        machine.SetCurrentDir("C:\\DISK");
        machine.PutFile(kSettingsPath, kOld);
        c.fault(machine);
        ASSERT_FALSE(machine.Run(SaveSettings).exited);
        EXPECT_EQ(machine.FileBytes(kSettingsPath), c.after);
        EXPECT_EQ(machine.ListDir("C:\\DISK"), c.files);
    }
}

TEST_F(Settings, TheOldFileStaysUntilTheNewTextIsWhollyWritten) {
    sim.PutFile(kSettingsPath, "C:\\OLD\r\nC:\\OLDWM\r\n");
    SourceDir = MakeText("C:\\DISK");
    InstallDir = MakeText("C:\\WM");
    // At every DOS call of the save, WENDMOR.INS is the old text or the new one.
    std::vector<std::string> seen;
    sim.onOp = [&](sim::SimPc& s, sim::Op) {
        const std::string now = s.FileBytes(kSettingsPath).value_or("<missing>");
        if (seen.empty() || seen.back() != now) seen.push_back(now);
    };
    Run(SaveSettings);
    sim.onOp = nullptr;
    EXPECT_EQ(seen, (std::vector<std::string>{"C:\\OLD\r\nC:\\OLDWM\r\n", "<missing>", "C:\\DISK\r\nC:\\WM\r\n"}))
        << "only while the old file is set aside is there none";
    EXPECT_EQ(sim.FileBytes(kSettingsPath), "C:\\DISK\r\nC:\\WM\r\n");
}

}  // namespace
}  // namespace wm::test
