// The furniture the full screens share: the header, fixed lines, and the
// directory field with its error line.
#include "screen/furniture.h"

#include "screen/console.h"
#include "screen/drawing.h"
#include "screen/field_editor.h"
#include "screen/text_fit.h"
#include "screen/writer.h"

namespace wm {

namespace {

constexpr uint8_t kFieldWidth = 56;
constexpr uint8_t kFieldRow = 17;
constexpr uint8_t kFieldCol = 12;
constexpr uint8_t kErrorWidth = 72;

}  // namespace

void DrawHeaderTop() {
    ClearTextWindow();
    HideCursor();
    WriteAt("Wendmoor", 0, 72, kAttrPlain);
    WriteAt("3000/Install", 1, 68, kAttrPlain);
}

void DrawBigFrame(const char* title) {
    FrameBox(2, 0, 20, 78);
    WriteAt(title, 2, 1, kAttrText);
}

void DrawScreenHeader(const char* title) {
    DrawHeaderTop();
    DrawBigFrame(title);
}

void DrawLines(const ScreenLine* lines, int count) {
    for (int i = 0; i < count; ++i) WriteAt(lines[i].text, lines[i].row, lines[i].col, lines[i].attrCode);
}

void DrawFieldBox(const char* title) {
    FrameBox(15, 10, 3, 58);
    WriteAt(title, 15, 11, kAttrText);
}

void ShowDirField(const Text& dir) {
    WriteAt(PadCut(dir, kFieldWidth), kFieldRow, kFieldCol, kAttrBright);
}

Text NormaliseDir(const Text& dir) {
    Text result = UpperCopy(TrimTrailing(dir));
    if (result.len > 0 && result.At(result.len) == '\\') --result.len;
    return result;
}

void EditDirField(Text& dir, uint8_t& lastKey) {
    EditField(dir, kFieldWidth, kFieldRow, kFieldCol, kAttrBright, lastKey);
    dir = NormaliseDir(dir);
    ShowDirField(dir);
}

void WriteErrorLine(const Text& message) {
    WriteAt(PadCut(message, kErrorWidth), 21, 5, kAttrBright);
}

void WriteDirError(const Text& subject, const char* rest) {
    Text message = MakeText("ERROR: \"");
    Append(message, subject);
    Append(message, rest);
    WriteErrorLine(message);
}

}  // namespace wm
