// The settings file "WENDMOR.INS": SourceDir and InstallDir as two DOS text
// lines in the current directory.
//
// Reading follows the DOS text-file conventions the file has always been
// read with: a line ends at CR LF, and also at a lone CR or a lone LF, so a
// file edited with a foreign editor still reads as two lines; a Ctrl+Z (26)
// is the end of the text, and whatever follows it is not read. A failed read
// counts as the end of the file. Writing always gives CR LF.
#include "install/state.h"

namespace wm {

const char kSettingsName[] = "WENDMOR.INS";

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kTextEnd = 26;  // Ctrl+Z

// Bytes of an open text file, read in small blocks.
class TextReader {
public:
    explicit TextReader(int16_t handle) : handle_(handle) {}

    // The next byte, or -1 at the end of the text.
    int Peek() {
        if (pos_ == len_) {
            if (ended_) return -1;
            len_ = HandleRead(handle_, sizeof buf_, buf_);
            pos_ = 0;
            ended_ = len_ == 0;  // a failed read ends the text too
            if (ended_) return -1;
        }
        return buf_[pos_] == kTextEnd ? -1 : buf_[pos_];
    }

    void Skip() { ++pos_; }

    bool AtEnd() { return Peek() < 0; }

    // One line: its first 255 characters into line, the rest of it and its
    // line end skipped.
    void ReadLine(Text& line) {
        line = Text();
        for (int c = Peek(); c >= 0 && c != kCr && c != kLf; c = Peek()) {
            AppendChar(line, uint8_t(c));
            Skip();
        }
        if (Peek() == kCr) Skip();
        if (Peek() == kLf) Skip();
    }

private:
    int16_t handle_;
    uint16_t pos_ = 0;
    uint16_t len_ = 0;
    bool ended_ = false;
    uint8_t buf_[128];
};

// The two lines into a new file of that name; true when every byte is
// written and the file closed.
bool WriteSettingsFile(const Text& name) {
    const int16_t handle = HandleCreate(name);
    if (handle < 0) return false;
    uint8_t bytes[2 * (255 + 2)];
    uint16_t n = 0;
    const Text* const values[] = {&SourceDir, &InstallDir};
    for (const Text* value : values) {
        CopyBytes(bytes + n, value->ch, value->len);
        n = uint16_t(n + value->len);
        bytes[n++] = kCr;
        bytes[n++] = kLf;
    }
    // On the disk before it can replace the old settings (PutInPlace).
    const bool written = HandleWrite(handle, n, bytes) == n && HandleCommit(handle);
    return HandleClose(handle) && written;
}

}  // namespace

void LoadSettings() {
    const int16_t handle = HandleOpen(MakeText(kSettingsName));
    if (handle < 0) return;
    TextReader reader(handle);
    if (!reader.AtEnd()) reader.ReadLine(SourceDir);
    if (!reader.AtEnd()) reader.ReadLine(InstallDir);
    HandleClose(handle);
}

// The new text goes to a temporary file first, so a failure (a full disk, a
// refused create) leaves the old settings as they were.
void SaveSettings() {
    const Text name = MakeText(kSettingsName);
    const Text temp = TempName(name);
    if (WriteSettingsFile(temp) && PutInPlace(temp, name)) return;
    DeleteFile(temp);
}

}  // namespace wm
