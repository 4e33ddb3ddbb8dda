// The simulated PC's machine side. Sections: program start-up (command
// tail, own path, environment); display (video memory, cursor, border,
// bell); keyboard (the BIOS ring and scripted keys); programs (exec); faults;
// running core code and capturing the program's end.
#include "simpc/sim_pc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "simpc/sim_state.h"

namespace wm::sim {

namespace {

constexpr uint8_t kBlankAttr = 0x07;
// Polls of an empty ring, with nothing left to type, after which a program is
// taken to be waiting for good.
constexpr int kPollLimit = 1000;

uint16_t Word(const SimPc::Impl& m, uint16_t at) { return wm::GetLe16(m.bda + at); }

// The program may stuff the ring itself, so a head or tail word pointing
// outside the ring ends the test at once rather than letting a slot be read
// or written outside the data area.
void CheckRing(const SimPc::Impl& m) {
    for (uint16_t at : {uint16_t(wm::kBdaKeyHead), uint16_t(wm::kBdaKeyTail)}) {
        const uint16_t value = Word(m, at);
        if (wm::IsKeySlot(value)) continue;
        std::fprintf(stderr, "SimPc: keyboard ring %s is %04Xh, outside the ring\n",
                     at == wm::kBdaKeyHead ? "head" : "tail", value);
        std::abort();
    }
}

int RingUsed(const SimPc::Impl& m) {
    CheckRing(m);
    return wm::KeyRingCount(wm::BdaMemory{const_cast<uint8_t*>(m.bda)});  // counting only reads
}

bool RingEmpty(const SimPc::Impl& m) { return RingUsed(m) == 0; }

int RingRoom(const SimPc::Impl& m) { return wm::kRingKeys - RingUsed(m); }

bool RingPush(SimPc::Impl& m, Key key) {
    CheckRing(m);
    return wm::KeyRingPush(wm::BdaMemory{m.bda}, key);
}

Key RingPop(SimPc::Impl& m) {
    CheckRing(m);
    Key key;
    wm::KeyRingPop(wm::BdaMemory{m.bda}, key);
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

SimPc::SimPc() : SimPc(new Impl) {}

SimPc::SimPc(Impl* impl) : wm::DiskPc(impl->dos), impl_(impl) {
    ResetDos(2);
    AddDrive('C');
    FillScreen(' ', kBlankAttr);
    wm::ResetKeyRing(wm::BdaMemory{impl_->bda});
    wm::PutLe16(impl_->bda + wm::kBdaRingStartWord, wm::kBdaKeyRingStart);
    wm::PutLe16(impl_->bda + wm::kBdaRingEndWord, wm::kBdaKeyRingEnd);
    impl_->bda[wm::kBdaColumns] = wm::kScreenCols;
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
    wm::PutLe16(impl_->bda + wm::kBdaEquipment, mono ? wm::kEquipMono80 : wm::kEquipColour80);
    impl_->bda[wm::kBdaVideoMode] = mono ? wm::kModeMono : wm::kModeColour80;
    wm::PutLe16(impl_->bda + wm::kBdaCursorShape, wm::DefaultCursorShape(mono));  // a mode set resets it
}

void SimPc::SetVideoMode(uint8_t mode) { impl_->bda[wm::kBdaVideoMode] = mode; }

void SimPc::BiosSetVideoMode(uint8_t mode) {
    Touch(*impl_);
    Impl& m = *impl_;
    m.bda[wm::kBdaVideoMode] = mode;
    m.bda[wm::kBdaColumns] = mode <= 1 ? 40 : wm::kScreenCols;
    FillScreen(' ', kBlankAttr);
    BiosSetCursorPos(0, 0);
    wm::PutLe16(m.bda + wm::kBdaCursorShape, wm::DefaultCursorShape(mode == wm::kModeMono));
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

uint16_t SimPc::CursorShape() const { return Word(*impl_, wm::kBdaCursorShape); }
int SimPc::CursorRow() const { return impl_->bda[wm::kBdaCursorRow]; }
int SimPc::CursorCol() const { return impl_->bda[wm::kBdaCursorCol]; }

void SimPc::SetCursor(int row, int col) {
    CellIndex(row, col);  // refuses a position off the screen
    BiosSetCursorPos(uint8_t(row), uint8_t(col));
}

int SimPc::BellCount() const { return impl_->bells; }
uint8_t SimPc::Border() const { return impl_->border; }

uint16_t SimPc::BiosEquipment() {
    Touch(*impl_);
    return Word(*impl_, wm::kBdaEquipment);
}

uint8_t SimPc::BiosVideoMode() {
    Touch(*impl_);
    return impl_->bda[wm::kBdaVideoMode];
}

void SimPc::BiosSetCursorShape(uint16_t shape) {
    Touch(*impl_);
    wm::PutLe16(impl_->bda + wm::kBdaCursorShape, shape);
}

void SimPc::BiosSetCursorPos(uint8_t row, uint8_t col) {
    Touch(*impl_);
    impl_->bda[wm::kBdaCursorCol] = col;
    impl_->bda[wm::kBdaCursorRow] = row;
}

void SimPc::BiosGetCursorPos(uint8_t& row, uint8_t& col) {
    Touch(*impl_);
    row = impl_->bda[wm::kBdaCursorRow];
    col = impl_->bda[wm::kBdaCursorCol];
}

// The BIOS teletype: the bell sounds, carriage return, line feed and
// backspace move the cursor, other characters are written at the cursor in
// the attribute already there and the cursor advances, wrapping at the right
// edge and scrolling at the bottom.
void SimPc::BiosTeletype(uint8_t ch) {
    Touch(*impl_);
    Impl& m = *impl_;
    int row = std::min<int>(m.bda[wm::kBdaCursorRow], wm::kScreenRows - 1);
    int col = std::min<int>(m.bda[wm::kBdaCursorCol], wm::kScreenCols - 1);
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
uint8_t SimPc::PeekByte(uint16_t segment, uint16_t offset) {
    const uint8_t* at = wm::PlainFarByte(impl_->bda, impl_->video, segment, offset);
    return at != nullptr ? *at : 0;
}
void SimPc::PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    if (uint8_t* at = wm::PlainFarByte(impl_->bda, impl_->video, segment, offset)) *at = value;
}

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

void SimPc::ForgetKeys() {
    impl_->batches.clear();
    impl_->typingFront = false;
    impl_->pendingScan = false;
    impl_->emptyPolls = 0;
    wm::PutLe16(impl_->bda + wm::kBdaKeyHead, Word(*impl_, wm::kBdaKeyTail));
}

std::vector<Key> SimPc::RingKeys() const {
    std::vector<Key> keys;
    CheckRing(*impl_);
    const uint16_t tail = Word(*impl_, wm::kBdaKeyTail);
    for (uint16_t at = Word(*impl_, wm::kBdaKeyHead); at != tail; at = wm::NextKeySlot(at)) {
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

// ---- Memory --------------------------------------------------------------------------------

void SimPc::SetFreeParagraphs(uint16_t paragraphs) { impl_->freeParagraphs = paragraphs; }
uint16_t SimPc::FreeParagraphs() const { return impl_->freeParagraphs; }
bool SimPc::FarBlockHeld() const { return impl_->farBlockHeld; }

int16_t SimPc::DosAllocFarBlock(uint16_t& largest) {
    Touch(*impl_);
    Impl& m = *impl_;
    largest = m.freeParagraphs;
    if (m.farBlockHeld) return 0;
    if (m.freeParagraphs < wm::kFarBlockParagraphs) return -wm::kErrInsufficientMemory;
    m.freeParagraphs = uint16_t(m.freeParagraphs - wm::kFarBlockParagraphs);
    m.farBlockHeld = true;
    return 0;
}

// A child would have used the memory: the block's bytes do not survive.
int16_t SimPc::DosFreeFarBlock() {
    Touch(*impl_);
    Impl& m = *impl_;
    if (!m.farBlockHeld) return 0;
    m.farBlockHeld = false;
    m.freeParagraphs = uint16_t(std::min<unsigned>(m.freeParagraphs + wm::kFarBlockParagraphs, 0xFFFF));
    for (uint16_t i = 0; i < wm::kFarBlockSize; ++i) Pc::SetFarByte(i, uint8_t(0xA5 ^ i));
    return 0;
}

int32_t SimPc::DosReadFar(int16_t handle, uint16_t offset, uint16_t count) {
    if (!impl_->farBlockHeld) return -wm::kErrInsufficientMemory;
    return Pc::DosReadFar(handle, offset, count);
}

// ---- Programs ----------------------------------------------------------------------------

int16_t SimPc::DosExec(const char* program, const char* tail) {
    if (int16_t e = BeginOp(*this, *impl_, Op::Exec)) return int16_t(-e);
    ExecCall call{program ? program : "", tail ? tail : "", CurrentDir(), impl_->freeParagraphs};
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
