// The simulated PC's machine side: start-up data, display, keyboard, exec,
// faults and the run that captures the program's end.
#include "simpc/sim_pc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "simpc/sim_state.h"

namespace wm::sim {

namespace {

// BIOS data area offsets the BIOS itself keeps (segment 0040h).
enum : uint16_t {
    kBdaEquipment = 0x10,
    kBdaVideoMode = 0x49,
    kBdaColumns = 0x4A,
    kBdaCursorPos = 0x50,    // column, then row, of page 0
    kBdaCursorShape = 0x60,  // end line, then start line
    kBdaRingStartWord = 0x80,
    kBdaRingEndWord = 0x82,
};

constexpr uint8_t kBlankAttr = 0x07;
// Polls of an empty ring, with nothing left to type, after which a program is
// taken to be waiting for good.
constexpr int kPollLimit = 1000;

uint16_t DefaultShape(bool mono) { return mono ? 0x0B0D : 0x0607; }

uint16_t Word(const SimPc::Impl& m, uint16_t at) { return wm::GetLe16(m.bda + at); }

// The ring's head or tail word. The program may stuff the ring itself, so a
// word pointing outside the ring ends the test at once rather than letting a
// slot be read or written outside the data area.
uint16_t RingWord(const SimPc::Impl& m, uint16_t at) {
    uint16_t value = Word(m, at);
    if (!wm::IsKeySlot(value)) {
        std::fprintf(stderr, "SimPc: keyboard ring %s is %04Xh, outside the ring\n",
                     at == wm::kBdaKeyHead ? "head" : "tail", value);
        std::abort();
    }
    return value;
}

bool RingEmpty(const SimPc::Impl& m) { return RingWord(m, wm::kBdaKeyHead) == RingWord(m, wm::kBdaKeyTail); }

int RingRoom(const SimPc::Impl& m) {
    int used = (RingWord(m, wm::kBdaKeyTail) - RingWord(m, wm::kBdaKeyHead) + 32) % 32 / 2;
    return 15 - used;
}

bool RingPush(SimPc::Impl& m, Key key) {
    uint16_t tail = RingWord(m, wm::kBdaKeyTail);
    uint16_t next = wm::NextKeySlot(tail);
    if (next == RingWord(m, wm::kBdaKeyHead)) return false;
    m.bda[tail] = key.ch;
    m.bda[tail + 1] = key.scan;
    wm::PutLe16(m.bda + wm::kBdaKeyTail, next);
    return true;
}

Key RingPop(SimPc::Impl& m) {
    uint16_t head = RingWord(m, wm::kBdaKeyHead);
    Key key{m.bda[head], m.bda[head + 1]};
    wm::PutLe16(m.bda + wm::kBdaKeyHead, wm::NextKeySlot(head));
    return key;
}

// Types the rest of the batch being typed while the ring has room.
void TopUp(SimPc::Impl& m) {
    if (!m.typingFront) return;
    auto& batch = m.batches.front();
    while (!batch.empty() && RingPush(m, batch.front())) batch.pop_front();
    if (batch.empty()) {
        m.batches.pop_front();
        m.typingFront = false;
    }
}

// The program waits for a key: the test may look and type (notify), then the
// next batch is typed.
void AwaitKey(SimPc& sim, SimPc::Impl& m, bool notify) {
    if (notify && sim.onKeyWait) sim.onKeyWait(sim, m.keysRead);
    if (m.typingFront) return TopUp(m);
    while (!m.batches.empty() && m.batches.front().empty()) m.batches.pop_front();
    if (m.batches.empty()) return;
    m.typingFront = true;
    TopUp(m);
}

void SetCell(SimPc::Impl& m, int row, int col, uint8_t ch, uint8_t attr) {
    m.video[(row * wm::kScreenCols + col) * 2] = ch;
    m.video[(row * wm::kScreenCols + col) * 2 + 1] = attr;
}

size_t CellIndex(int row, int col) {
    if (row < 0 || row >= wm::kScreenRows || col < 0 || col >= wm::kScreenCols) {
        throw std::out_of_range("no such cell: " + std::to_string(row) + "," + std::to_string(col));
    }
    return size_t(row * wm::kScreenCols + col) * 2;
}

}  // namespace

int16_t BeginOp(SimPc& sim, SimPc::Impl& m, Op op) {
    Touch(m);
    int n = ++m.calls[op];
    if (sim.onOp) sim.onOp(sim, op);
    m.shortLimit.reset();
    for (const Fault& f : m.faults[op]) {
        if (f.error == 0) {
            if (f.nth == n) m.shortLimit = f.maxBytes;
        } else if (n == f.nth || (f.from && n > f.nth)) {
            return f.error;
        }
    }
    return 0;
}

SimPc::SimPc() : impl_(new Impl) {
    AddDrive('C');
    FillScreen(' ', kBlankAttr);
    wm::PutLe16(impl_->bda + wm::kBdaKeyHead, wm::kBdaKeyRingStart);
    wm::PutLe16(impl_->bda + wm::kBdaKeyTail, wm::kBdaKeyRingStart);
    wm::PutLe16(impl_->bda + kBdaRingStartWord, wm::kBdaKeyRingStart);
    wm::PutLe16(impl_->bda + kBdaRingEndWord, wm::kBdaKeyRingEnd);
    impl_->bda[kBdaColumns] = wm::kScreenCols;
    SetMonochrome(false);
    SetCommandTail("");
    wm::SetPc(*this);
}

SimPc::~SimPc() = default;

// ---- Program start-up ------------------------------------------------------------

void SimPc::SetProgramPath(const std::optional<std::string>& path) { impl_->programPath = path; }

void SimPc::SetCommandTail(const std::string& tail) { impl_->commandTail = tail.substr(0, 127) + '\r'; }

void SimPc::SetEnv(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        impl_->env[name] = *value;
    } else {
        impl_->env.erase(name);
    }
}

const uint8_t* SimPc::CommandTail(uint8_t& length) {
    Touch(*impl_);
    length = uint8_t(impl_->commandTail.size() - 1);
    return reinterpret_cast<const uint8_t*>(impl_->commandTail.data());
}

const char* SimPc::ProgramPath() {
    Touch(*impl_);
    return impl_->programPath ? impl_->programPath->c_str() : nullptr;
}

const char* SimPc::GetEnv(const char* name) {
    Touch(*impl_);
    auto it = impl_->env.find(name ? name : "");
    return it == impl_->env.end() ? nullptr : it->second.c_str();
}

// ---- Display ----------------------------------------------------------------------

void SimPc::SetMonochrome(bool mono) {
    wm::PutLe16(impl_->bda + kBdaEquipment, mono ? 0x0030 : 0x0020);
    impl_->bda[kBdaVideoMode] = mono ? 7 : 3;
    wm::PutLe16(impl_->bda + kBdaCursorShape, DefaultShape(mono));  // a mode set resets it
}

uint8_t SimPc::CharAt(int row, int col) const { return impl_->video[CellIndex(row, col)]; }
uint8_t SimPc::AttrAt(int row, int col) const { return impl_->video[CellIndex(row, col) + 1]; }

std::string SimPc::RowText(int row) const {
    std::string text;
    for (int col = 0; col < wm::kScreenCols; ++col) text += char(CharAt(row, col));
    return text;
}

void SimPc::FillScreen(uint8_t ch, uint8_t attr) {
    for (int row = 0; row < wm::kScreenRows; ++row) {
        for (int col = 0; col < wm::kScreenCols; ++col) SetCell(*impl_, row, col, ch, attr);
    }
}

uint16_t SimPc::CursorShape() const { return Word(*impl_, kBdaCursorShape); }
int SimPc::CursorRow() const { return impl_->bda[kBdaCursorPos + 1]; }
int SimPc::CursorCol() const { return impl_->bda[kBdaCursorPos]; }

void SimPc::SetCursor(int row, int col) {
    CellIndex(row, col);  // refuses a position off the screen
    BiosSetCursorPos(uint8_t(row), uint8_t(col));
}

int SimPc::BellCount() const { return impl_->bells; }
uint8_t SimPc::Border() const { return impl_->border; }

uint16_t SimPc::BiosEquipment() {
    Touch(*impl_);
    return Word(*impl_, kBdaEquipment);
}

uint8_t SimPc::BiosVideoMode() {
    Touch(*impl_);
    return impl_->bda[kBdaVideoMode];
}

void SimPc::BiosSetCursorShape(uint16_t shape) {
    Touch(*impl_);
    wm::PutLe16(impl_->bda + kBdaCursorShape, shape);
}

void SimPc::BiosSetCursorPos(uint8_t row, uint8_t col) {
    Touch(*impl_);
    impl_->bda[kBdaCursorPos] = col;
    impl_->bda[kBdaCursorPos + 1] = row;
}

void SimPc::BiosGetCursorPos(uint8_t& row, uint8_t& col) {
    Touch(*impl_);
    row = impl_->bda[kBdaCursorPos + 1];
    col = impl_->bda[kBdaCursorPos];
}

// The BIOS teletype: the bell sounds, carriage return, line feed and
// backspace move the cursor, other characters are written at the cursor in
// the attribute already there and the cursor advances, wrapping at the right
// edge and scrolling at the bottom.
void SimPc::BiosTeletype(uint8_t ch) {
    Touch(*impl_);
    Impl& m = *impl_;
    int row = std::min<int>(m.bda[kBdaCursorPos + 1], wm::kScreenRows - 1);
    int col = std::min<int>(m.bda[kBdaCursorPos], wm::kScreenCols - 1);
    switch (ch) {
        case 7: ++m.bells; return;
        case 8: col = std::max(col - 1, 0); break;
        case 10: ++row; break;
        case 13: col = 0; break;
        default:
            m.video[CellIndex(row, col)] = ch;
            if (++col == wm::kScreenCols) {
                col = 0;
                ++row;
            }
    }
    if (row == wm::kScreenRows) {
        row = wm::kScreenRows - 1;
        uint8_t attr = m.video[CellIndex(row, col) + 1];
        std::memmove(m.video, m.video + wm::kScreenCols * 2, (wm::kScreenRows - 1) * wm::kScreenCols * 2);
        for (int c = 0; c < wm::kScreenCols; ++c) SetCell(m, row, c, ' ', attr);
    }
    BiosSetCursorPos(uint8_t(row), uint8_t(col));
}

void SimPc::BiosSetBorder(uint8_t colour) {
    Touch(*impl_);
    impl_->border = colour;
}

uint8_t* SimPc::BiosDataArea() { return impl_->bda; }
uint8_t* SimPc::VideoMemory(uint16_t) { return impl_->video; }

// ---- Keyboard ------------------------------------------------------------------------

void SimPc::TypeText(const std::string& chars) {
    std::deque<Key> batch;
    for (char c : chars) batch.push_back(Key{uint8_t(c), 0});
    impl_->batches.push_back(batch);
}

void SimPc::TypeKey(Key key) { impl_->batches.push_back({key}); }

void SimPc::TypeExtended(uint8_t scan) { TypeKey(Key{0, scan}); }

void SimPc::PreloadRing(const std::string& chars) {
    std::vector<Key> keys;
    for (char c : chars) keys.push_back(Key{uint8_t(c), 0});
    PreloadRing(keys);
}

void SimPc::PreloadRing(const std::vector<Key>& keys) {
    if (int(keys.size()) > RingRoom(*impl_)) throw std::length_error("the keyboard ring holds 15 keys");
    for (Key k : keys) RingPush(*impl_, k);
}

size_t SimPc::ScriptedKeysLeft() const {
    size_t n = 0;
    for (const auto& batch : impl_->batches) n += batch.size();
    return n;
}

std::vector<Key> SimPc::RingKeys() const {
    std::vector<Key> keys;
    uint16_t tail = RingWord(*impl_, wm::kBdaKeyTail);
    for (uint16_t at = RingWord(*impl_, wm::kBdaKeyHead); at != tail; at = wm::NextKeySlot(at)) {
        keys.push_back(Key{impl_->bda[at], impl_->bda[at + 1]});
    }
    return keys;
}

uint8_t SimPc::DosReadKey() {
    BeginOp(*this, *impl_, Op::ReadKey);  // no fault can be set on it
    Impl& m = *impl_;
    if (m.pendingScan) {
        m.pendingScan = false;
        return m.scan;
    }
    if (RingEmpty(m)) AwaitKey(*this, m, true);
    if (RingEmpty(m)) EndRun(RunResult{false, -1, true});
    Key key = RingPop(m);
    ++m.keysRead;
    TopUp(m);
    if (key.ch != 0) return key.ch;
    m.pendingScan = true;
    m.scan = key.scan;
    return 0;
}

bool SimPc::BiosKeyWaiting() {
    Impl& m = *impl_;
    if (!RingEmpty(m)) {
        m.emptyPolls = 0;
        return true;
    }
    if (++m.emptyPolls < 2) return false;
    AwaitKey(*this, m, m.emptyPolls == 2);  // the test hears of each wait once
    if (!RingEmpty(m)) {
        m.emptyPolls = 0;
        return true;
    }
    if (m.emptyPolls >= kPollLimit) EndRun(RunResult{false, -1, true});
    return false;
}

// ---- Programs ----------------------------------------------------------------------------

int16_t SimPc::DosExec(const char* program, const char* tail) {
    if (int16_t e = BeginOp(*this, *impl_, Op::Exec)) return int16_t(-e);
    ExecCall call{program ? program : "", tail ? tail : "", CurrentDir()};
    execs.push_back(call);
    return onExec ? onExec(*this, call) : int16_t(0);
}

// ---- Faults ----------------------------------------------------------------------------------

void SimPc::FailOnce(Op op, int nth, int16_t error) {
    if (op == Op::ReadKey) throw std::invalid_argument("07h has no failure");
    if (error <= 0 || nth < 1) throw std::invalid_argument("a fault needs a call from 1 and a DOS error");
    impl_->faults[op].push_back(Fault{nth, false, error});
}

void SimPc::FailFrom(Op op, int nth, int16_t error) {
    FailOnce(op, nth, error);
    impl_->faults[op].back().from = true;
}

void SimPc::ShortOnce(Op op, int nth, uint16_t maxBytes) {
    if (op != Op::Read && op != Op::Write) throw std::invalid_argument("only reads and writes run short");
    if (nth < 1) throw std::invalid_argument("calls count from 1");
    impl_->faults[op].push_back(Fault{nth, false, 0, maxBytes});
}

int SimPc::Calls(Op op) const {
    auto it = impl_->calls.find(op);
    return it == impl_->calls.end() ? 0 : it->second;
}

// ---- Running core code ------------------------------------------------------------------------

SimPc::RunResult SimPc::Run(const std::function<void()>& body) {
    wm::SetPc(*this);
    std::jmp_buf here;
    std::jmp_buf* outer = impl_->jump;
    RunResult outerResult = impl_->result;
    impl_->jump = &here;
    impl_->result = RunResult{};
    if (setjmp(here) == 0) body();
    RunResult got = impl_->result;
    impl_->jump = outer;
    impl_->result = outerResult;
    return got;
}

void SimPc::EndRun(const RunResult& result) {
    if (impl_->jump == nullptr) {
        std::fprintf(stderr, "SimPc: the program ended (exit %d%s) outside SimPc::Run\n", result.code,
                     result.outOfKeys ? ", out of keys" : "");
        std::abort();
    }
    impl_->result = result;
    std::longjmp(*impl_->jump, 1);
}

void SimPc::DosExit(uint8_t code) { EndRun(RunResult{true, code, false}); }

}  // namespace wm::sim
