// The furniture of the installation's full screens (screen writer
// coordinates, from 0): the header and big frame, fixed lines, and the
// directory field with its error line. Used by the screens and by the
// integrity test's screens.
#pragma once

#include "base/text.h"

namespace wm {

// The header of every full screen after the title: clear, hide the cursor,
// "Wendmoor", "3000/Install", the big frame and its title on the top edge.
void DrawScreenHeader(const char* title);
// Its two halves, for the terms screen, which draws its key-help line between.
void DrawHeaderTop();                   // clear, hide the cursor, the two names
void DrawBigFrame(const char* title);  // rows 2 to 23, title on the top edge

// A fixed text of a screen at its row and column.
struct ScreenLine {
    uint8_t row;
    uint8_t col;
    uint8_t attrCode;
    const char* text;
};
void DrawLines(const ScreenLine* lines, int count);
template <int N>
void DrawLines(const ScreenLine (&lines)[N]) {
    DrawLines(lines, N);
}

// The directory screens' field: a small titled box (rows 15 to 19) around a
// 56-cell field at row 17, column 12.
void DrawFieldBox(const char* title);
void ShowDirField(const Text& dir);
// Trailing blanks and underscores off, upper case, one trailing "\" off.
Text NormaliseDir(const Text& dir);
// One edit of the field, then the directory normalised and shown again.
void EditDirField(Text& dir, uint8_t& lastKey);
// The error line at row 21, column 5, fitted to 72 columns; an empty text
// blanks it.
void WriteErrorLine(const Text& message);
// The error line "ERROR: " + a double quote + subject + rest.
void WriteDirError(const Text& subject, const char* rest);

}  // namespace wm
