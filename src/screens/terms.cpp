// The terms of use: the installation goes on only once AGREE is typed.
#include "install/state.h"
#include "integrity/integrity_screens.h"
#include "screen/drawing.h"
#include "screen/field_editor.h"
#include "screen/furniture.h"
#include "screen/keys.h"
#include "screen/text_fit.h"
#include "screen/writer.h"
#include "screens/screens.h"

namespace wm {

namespace {

constexpr ScreenLine kTermsLines[] = {
    {5, 2, kAttrBright, "TERMS and CONDITIONS:"},
    {5, 25, kAttrText, "Tessaly will assume ABSOLUTELY NO LIABILITY"},
    {6, 25, kAttrText, "for loss of data or accidental telephone charges"},
    {7, 25, kAttrText, "caused by Wendmoor whether directly or indirectly."},
    {9, 25, kAttrBright, "USE THIS SOFTWARE AT YOUR OWN RISK ONLY!"},
    {11, 25, kAttrText, "With Wendmoor, we have tried to create a package with"},
    {12, 25, kAttrText, "excellent reliability and security, but there may be"},
    {13, 25, kAttrText, "\"bugs\" yet undetected that could (in theory) cause"},
    {14, 25, kAttrText, "DATA LOSS or ACCIDENTAL PHONE CHARGES.  WE CANNOT BE"},
    {15, 25, kAttrText, "RESPONSIBLE FOR THESE PROBLEMS.  However, we will"},
    {16, 25, kAttrText, "gladly work with you to resolve any real \"bugs.\""},
    {18, 25, kAttrBright, "TO USE THIS SOFTWARE, YOU MUST AGREE TO THESE TERMS"},
    {19, 25, kAttrBright, "UNCONDITIONALLY."},
    {21, 2, kAttrText, "Type \"AGREE\" if you understand and accept ALL these terms: "},
    {21, 8, kAttrBright, "AGREE"},
};

}  // namespace

void TermsScreen() {
    DrawHeaderTop();
    KeyHelpLine("\1AGREEMENT: ESC\1-Cancel");
    DrawBigFrame("SOFTWARE LICENSE AGREEMENT");
    DrawLines(kTermsLines);

    DiscardWaitingKeys();
    // The editor takes the answer from the field's cells, blank at first.
    Text answer;
    uint8_t key = 0;
    do {
        EditField(answer, 5, 21, 62, kAttrBright, key);
    } while (key != kKeyEsc && !Equal(UpperCopy(answer), "AGREE"));
    if (key == kKeyEsc) CancelInstall();
    ReleaseArchiveScreen();
}

}  // namespace wm
