// The single-line field editor. It keeps the text in the field's screen
// cells; the buffer is only filled on entry and on exit.
#include "screen/field_editor.h"

#include "dos/dos_calls.h"

#include "screen/cells.h"
#include "screen/console.h"
#include "screen/keys.h"
#include "screen/text_fit.h"
#include "screen/writer.h"

namespace wm {

namespace {

// The field's cells, addressed from its first cell.
class Field {
public:
    Field(uint8_t width, uint8_t row, uint8_t col) : width_(width), row_(row), col_(col) {}

    int16_t width() const { return width_; }
    uint8_t Get(int16_t i) const { return ReadCharAt(row_, uint16_t(col_ + i)); }
    // PutCell with the column kept whole: a field reaching past column 255
    // must not come back round to the row's start.
    void Put(int16_t i, uint8_t ch) const {
        StoreCells(VideoSegment, CellIndex(row_, col_ + i), &ch, 1, MapAttr(kAttrField));
    }
    void ReadInto(Text& buffer) const {
        for (int16_t i = 0; i < width_; ++i) buffer.ch[i] = Get(i);
        buffer.len = width_;
    }
    // The cursor column is col + pos; a column the kit cannot be given in
    // a byte is off the screen anyway.
    void ShowAt(int16_t pos) const {
        const int32_t x = col_ + pos + 1;
        if (x <= 255) PlaceCursor(uint8_t(x), uint8_t(row_ + 1));
    }

private:
    int16_t width_;
    uint8_t row_, col_;
};

void Type(const Field& f, int16_t& pos, bool insertMode, uint8_t ch) {
    const int16_t last = int16_t(f.width() - 1);
    if (pos >= f.width()) {
        ConsoleChar(7);
        return;
    }
    if (insertMode) {
        if (!IsFieldFiller(f.Get(last))) return;
        for (int16_t i = last; i > pos; --i) f.Put(i, f.Get(int16_t(i - 1)));
        f.Put(pos, ch);
        if (pos < last) ++pos;
        return;
    }
    f.Put(pos, ch);
    ++pos;
}

void Backspace(const Field& f, int16_t& pos) {
    if (pos == f.width() - 1 && f.Get(pos) != ' ') {
        f.Put(pos, ' ');
    } else if (pos > 0) {
        --pos;
        f.Put(pos, ' ');
    }
}

void Delete(const Field& f, int16_t pos) {
    if (pos >= f.width()) return;
    const int16_t last = int16_t(f.width() - 1);
    for (int16_t i = pos; i < last; ++i) f.Put(i, f.Get(int16_t(i + 1)));
    f.Put(last, ' ');
}

// End looks at the field as it stood on entry, not as it stands now.
int16_t EndPos(const Field& f, const Text& onEntry) {
    const int16_t n = TrimTrailing(onEntry).len;
    return n == f.width() && n > 0 ? int16_t(n - 1) : n;
}

}  // namespace

void EditField(Text& buffer, uint8_t width, uint8_t row, uint8_t col, uint8_t exitAttr,
               uint8_t& lastKey) {
    const Field f(width, row, col);
    bool insertMode = false;
    int16_t pos = 0;
    PaintAttr(width, row, col, kAttrField);
    f.ReadInto(buffer);
    f.ShowAt(pos);
    ShowCursor();

    const bool lettersAboveAscii = KeysAboveAsciiAreLetters();
    uint8_t key = 0;
    for (;;) {
        const TypedKey typed = ReadTypedKey();
        key = typed.code;
        const bool letter = lettersAboveAscii && typed.character && key >= 0x80;
        if (!letter && IsFieldExitKey(key)) break;
        const int16_t before = pos;
        // No editing key is a printable character: those are below 32 or
        // extended keys from 128 up.
        if (letter || (key >= 32 && key <= 126)) {
            Type(f, pos, insertMode, key);
        } else {
            switch (key) {
                case kKeyBackspace: Backspace(f, pos); break;
                case kKeyLeft:
                    insertMode = false;
                    if (pos > 0) --pos;
                    break;
                case kKeyRight:
                    insertMode = false;
                    if (pos < width - 1) ++pos;
                    break;
                case kKeyHome: pos = 0; break;
                case kKeyEnd: pos = EndPos(f, buffer); break;
                case kKeyIns: insertMode = true; break;
                case kKeyDel:
                    insertMode = false;
                    Delete(f, pos);
                    break;
                default: break;
            }
        }
        if (pos != before) f.ShowAt(pos);
    }

    f.ReadInto(buffer);
    lastKey = key;
    PaintAttr(width, row, col, exitAttr);
    HideCursor();
}

}  // namespace wm
