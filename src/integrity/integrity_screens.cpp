// The screens around the integrity test: where the release archive is, the
// test with its bar, and the warning when the test fails.
#include "integrity/integrity_screens.h"

#include "install/state.h"
#include "integrity/release_check.h"
#include "screen/console.h"
#include "screen/drawing.h"
#include "screen/furniture.h"
#include "screen/keys.h"
#include "screen/progress_bar.h"
#include "screen/writer.h"

namespace wm {

namespace {

constexpr const char* kHeaderTitle = "SOFTWARE INSTALLATION";

constexpr ScreenLine kArchiveLines[] = {
    {6, 5, kAttrText, "The integrity test verifies that the release file that you are about"},
    {7, 5, kAttrText, "to install is unmodified and in its original form.  This ensures that"},
    {8, 5, kAttrText, "the software is distributed exactly as the author intended.  If this"},
    {9, 5, kAttrText, "test fails, you may continue with the installation, but it will not"},
    {10, 5, kAttrText, "certified as an official release and we ask that you not distribute"},
};

constexpr ScreenLine kTestLines[] = {
    {5, 5, kAttrText, "The release is now being tested for modifications.  Wendmoor should"},
    {6, 5, kAttrText, "always be distributed in its original form.  This test was designed"},
};

constexpr ScreenLine kWarningLines[] = {
    {5, 5, kAttrBright, "WARNING!"},
    {7, 5, kAttrText, "The release has FAILED the integrity test.  This means that it has"},
    {7, 21, kAttrBright, "FAILED"},
    {8, 5, kAttrText, "been modified by someone and is not the original release that left"},
    {9, 5, kAttrText, "the author's system.  This could indicate any number of things,"},
    {10, 5, kAttrText, "including the possibility that a VIRUS has been introduced to this"},
    {10, 38, kAttrBright, "VIRUS"},
    {11, 5, kAttrText, "copy."},
};

void LeaveScreen() {
    ClearTextWindow();
    HideCursor();
}

// "C:\DIR\WM3000A3.ZIP" for the directory as the user typed it.
Text ArchivePath() {
    Text path = SourceDir;
    AppendChar(path, '\\');
    Append(path, ReleaseArchiveName());
    return path;
}

}  // namespace

void ReleaseArchiveScreen() {
    DrawScreenHeader(kHeaderTitle);
    DrawFieldBox("DIRECTORY CONTAINING RELEASE \"ZIP\" FILE");
    DrawLines(kArchiveLines);
    Text further = ReleaseArchiveName();
    Append(further, " further.");
    WriteAt(further, 11, 5, kAttrText);
    KeyHelpLine("\1INTEGRITY TEST: F10\1-Perform test, \1ESC\1-Skip test");
    ShowDirField(SourceDir);

    FindData found;
    uint8_t key = 0;
    do {
        EditDirField(SourceDir, key);
        if (key != kKeyF10) continue;
        const Text path = ArchivePath();
        if (FindFirst(path, kAttrArchive, found)) {
            WriteErrorLine(Text());
        } else {
            WriteDirError(path, "\" not found!");
            key = 0;
        }
    } while (key != kKeyEsc && key != kKeyF10);

    if (key == kKeyF10) IntegrityTestScreen(MakeText(found.name), int32_t(found.size));
    LeaveScreen();
}

void IntegrityTestScreen(const Text& archiveName, int32_t archiveSize) {
    DrawScreenHeader(kHeaderTitle);
    DrawLines(kTestLines);
    Text discourage = MakeText("to discourage modifications or additions to ");
    Append(discourage, ReleaseArchiveName());
    AppendChar(discourage, '.');
    WriteAt(discourage, 7, 5, kAttrText);
    DrawProgressBox("INTEGRITY TEST");
    KeyHelpLine("\1INTEGRITY TEST: \1Please wait!");

    if (CheckRelease(archiveName, archiveSize)) {
        LeaveScreen();
        return;
    }
    IntegrityWarning();
}

void IntegrityWarning() {
    DrawScreenHeader(kHeaderTitle);
    DrawLines(kWarningLines);
    BoxedMessage(MakeText("Do you wish to continue with the installation anyway?"), 16, 10);
    KeyHelpLine("\1RELEASE FILE CORRUPT: F10\1-Install anyway, \1ESC\1-Cancel");

    // Keys typed while the test ran must not answer the question.
    DiscardWaitingKeys();
    uint8_t key;
    do {
        key = ReadKeyCode();
    } while (key != kKeyEsc && key != kKeyF10);
    if (key == kKeyEsc) CancelInstall();
    LeaveScreen();
}

}  // namespace wm
