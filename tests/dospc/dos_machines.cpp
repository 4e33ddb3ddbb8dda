#include "dos_machines.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "harness/paths.h"
#include "support/sim_release.h"
#include "simpc/sim_pc.h"

namespace fs = std::filesystem;

namespace wm::dostest {

namespace {

Bytes ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteHostFile(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
}

// "C:\A\B" -> "A/B" below the drive's folder.
fs::path BelowDrive(const std::string& dosPath) {
    std::string rest = dosPath.substr(3);
    for (char& c : rest) c = c == '\\' ? '/' : c;
    return rest;
}

// Runs argv with the environment added to ours, its output into log; false
// when it does not end by itself within the time.
bool RunHostCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const fs::path& log, int seconds) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDONLY);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        if (null >= 0) dup2(null, 0);
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// A scratch folder of its own for one run.
struct Scratch {
    fs::path dir = test::MakeTempDir("dos");
};

// ---- What both DOS machines run --------------------------------------------------

// The exit code (ERRORLEVEL can only be tested, so one label a code), then
// the screen and ring into SCREEN.BIN.
std::string RecordBatch() {
    return "if errorlevel 201 goto other\r\n"
           "if errorlevel 200 goto e200\r\n"
           "if errorlevel 1 goto other\r\n"
           "echo 0 > C:\\HARNESS\\RC.TXT\r\n"
           "goto dump\r\n"
           ":e200\r\n"
           "echo 200 > C:\\HARNESS\\RC.TXT\r\n"
           "goto dump\r\n"
           ":other\r\n"
           "echo other > C:\\HARNESS\\RC.TXT\r\n"
           ":dump\r\n"
           "C:\\HARNESS\\SCRDUMP.COM\r\n";
}

// RUN.BAT in C:\HARNESS: a cleared screen, the program, then the record; or,
// when the shell goes on with the queued keys, D.BAT makes the record after
// them (the record, then the machine's end), run by D and Enter: queued
// behind them by QUEUE.COM when queueDump, else typed by the machine's runner.
std::string RunBatch(const DosRun& run, bool redirected, bool queueDump) {
    std::string b = "@echo off\r\nC:\\HARNESS\\CLEAR.COM\r\n";
    b += run.zipOnPath || run.shellRunsQueuedKeys ? "set PATH=C:\\HARNESS;Z:\\\r\n" : "set PATH=Z:\\\r\n";
    if (run.comspecUnset) b += "set COMSPEC=\r\n";
    if (!run.ringKeys.empty()) b += "C:\\HARNESS\\STUFF.COM " + run.ringKeys + "\r\n";
    b += "cd " + run.startDir.substr(2) + "\r\n";
    b += ProgramIn(run.startDir);
    if (!run.parameters.empty()) b += " " + run.parameters;
    if (redirected) b += " < C:\\HARNESS\\KEYS.IN";
    b += "\r\n";
    if (!run.shellRunsQueuedKeys) return b + RecordBatch();
    return b + (queueDump ? "C:\\HARNESS\\QUEUE.COM\r\n" : "");
}

std::string DosLines(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// A fixed speed: with "max", DOSBox-X's wasm build now and then aborts while
// the program works on its floppy.
std::string MachineConf(const DosRun& run, const std::string& mountC, const std::string& mountA,
                        const std::string& after) {
    std::string c =
        "[sdl]\nautolock=false\n"
        "[dosbox]\nmachine=" + std::string(run.mono ? "hercules" : "svga_s3") + "\nmemsize=16\n"
        "[cpu]\ncore=normal\ncycles=fixed 50000\n"
        "[mixer]\nnosound=true\n"
        "[speaker]\npcspeaker=false\n"
        "[autoexec]\n@echo off\n";
    c += "mount c " + mountC;
    if (run.freeClusters) c += " -size 512,1,65535," + std::to_string(*run.freeClusters);
    c += " > NUL\n";
    if (run.floppyA) c += mountA + " > NUL\n";
    // When the shell goes on, D.BAT ends the machine instead.
    c += "c:\ncall C:\\HARNESS\\RUN.BAT\n" + (run.shellRunsQueuedKeys ? "" : after);
    return c;
}

void PlaceHarness(const fs::path& c, const DosRun& run, bool redirected, bool queueDump, const std::string& after) {
    const fs::path h = c / "HARNESS";
    WriteHostFile(h / "SCRDUMP.COM", ReadHostFile(WM_DOS_SCRDUMP));
    WriteHostFile(h / "CLEAR.COM", ReadHostFile(WM_DOS_CLEAR));
    WriteHostFile(h / "RUN.BAT", RunBatch(run, redirected, queueDump));
    if (run.shellRunsQueuedKeys) {
        WriteHostFile(h / "QUEUE.COM", ReadHostFile(WM_DOS_QUEUE));
        WriteHostFile(h / "D.BAT", "@echo off\r\n" + RecordBatch() + DosLines(after));
    }
    WriteHostFile(h / "KEYS.IN", run.keys);
    if (run.zipOnPath) WriteHostFile(h / "PKZIP.COM", ZipProgram());
    if (!run.ringKeys.empty()) WriteHostFile(h / "STUFF.COM", ReadHostFile(WM_DOS_STUFF));
    for (const auto& [path, bytes] : run.files)
        if (Upper(path).rfind("C:\\", 0) == 0) WriteHostFile(c / BelowDrive(Upper(path)), bytes);
}

// SCREEN.BIN: the 4000 bytes of the text page, then the BIOS data area.
void ReadScreen(const fs::path& harness, DosOutcome& out) {
    const Bytes dump = ReadHostFile(harness / "SCREEN.BIN");
    if (dump.size() != 4000 + 256) throw std::runtime_error("SCREEN.BIN has " + std::to_string(dump.size()) + " bytes");
    std::copy(dump.begin(), dump.begin() + 4000, out.screen.begin());
    const auto* bda = reinterpret_cast<const uint8_t*>(dump.data() + 4000);
    const auto word = [&](int at) { return uint16_t(bda[at] | (bda[at + 1] << 8)); };
    for (uint16_t at = word(0x1A); at != word(0x1C); at = uint16_t(at + 2 >= 0x3E ? 0x1E : at + 2)) {
        if (at < 0x1E || at >= 0x3E || out.ring.size() > 16) throw std::runtime_error("keyboard ring out of order");
        out.ring.push_back(RingKey{bda[at], bda[at + 1]});
    }
    const Bytes rc = ReadHostFile(harness / "RC.TXT");
    out.exitCode = rc.rfind("200", 0) == 0 ? 200 : rc.rfind("0", 0) == 0 ? 0 : -1;
}

// Every file below the folder of a drive ("C:\\"), the harness's own left out.
void ReadDrive(const fs::path& folder, const std::string& drive, DosOutcome& out) {
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::string rel = fs::relative(e.path(), folder).generic_string();
        if (rel.rfind("HARNESS/", 0) == 0) continue;
        for (char& ch : rel) ch = ch == '/' ? '\\' : ch;
        out.files[drive + Upper(rel)].bytes = ReadHostFile(e.path());
    }
}

void ReadDriveC(const fs::path& c, DosOutcome& out) { ReadDrive(c, "C:\\", out); }

// ---- A FAT12 floppy, as mformat makes it ---------------------------------------------

struct Fat12 {
    Bytes image;
    int bytesPerSector = 0, sectorsPerCluster = 0, reserved = 0, fats = 0, rootEntries = 0,
        sectorsPerFat = 0;

    explicit Fat12(Bytes img) : image(std::move(img)) {
        const auto w = [&](int at) { return uint8_t(image[at]) | (uint8_t(image[at + 1]) << 8); };
        bytesPerSector = w(11);
        sectorsPerCluster = uint8_t(image[13]);
        reserved = w(14);
        fats = uint8_t(image[16]);
        rootEntries = w(17);
        sectorsPerFat = w(22);
    }
    size_t RootStart() const { return size_t(reserved + fats * sectorsPerFat) * bytesPerSector; }
    size_t DataStart() const { return RootStart() + size_t(rootEntries) * 32; }
    size_t ClusterBytes() const { return size_t(bytesPerSector) * sectorsPerCluster; }
    int Next(int cluster) const {
        const size_t at = size_t(reserved) * bytesPerSector + size_t(cluster) * 3 / 2;
        const int v = uint8_t(image[at]) | (uint8_t(image[at + 1]) << 8);
        return cluster % 2 == 0 ? v & 0xFFF : v >> 4;
    }
    Bytes Chain(int cluster, size_t size) const {
        Bytes out;
        for (; cluster >= 2 && cluster < 0xFF8 && out.size() < size; cluster = Next(cluster))
            out += image.substr(DataStart() + size_t(cluster - 2) * ClusterBytes(), ClusterBytes());
        return out.substr(0, size);
    }
    // The directory entries in bytes (32 each), dir's path prefix ("A:\").
    void Walk(const Bytes& entries, const std::string& prefix, std::map<std::string, FileState>& out) const {
        for (size_t at = 0; at + 32 <= entries.size(); at += 32) {
            const auto* e = reinterpret_cast<const uint8_t*>(entries.data() + at);
            if (e[0] == 0) break;
            if (e[0] == 0xE5 || e[0] == '.' || (e[11] & 0x08) != 0) continue;
            std::string name(reinterpret_cast<const char*>(e), 8), ext(reinterpret_cast<const char*>(e) + 8, 3);
            name.erase(name.find_last_not_of(' ') + 1);
            ext.erase(ext.find_last_not_of(' ') + 1);
            const std::string full = prefix + name + (ext.empty() ? "" : "." + ext);
            const int cluster = e[26] | (e[27] << 8);
            const uint32_t size = e[28] | (e[29] << 8) | (e[30] << 16) | (uint32_t(e[31]) << 24);
            if ((e[11] & 0x10) != 0) {
                Walk(Chain(cluster, 1 << 20), full + "\\", out);
                continue;
            }
            FileState& f = out[full];
            f.bytes = Chain(cluster, size);
            f.time = uint16_t(e[22] | (e[23] << 8));
            f.date = uint16_t(e[24] | (e[25] << 8));
            f.attr = e[11];
        }
    }
};

// A blank formatted 1.44 MB floppy image with the A: files of the run.
Bytes MakeFloppy(const DosRun& run, const fs::path& scratch) {
    const fs::path img = scratch / "A.IMG";
    const fs::path log = scratch / "mtools.log";
    if (!RunHostCommand({"mformat", "-C", "-f", "1440", "-i", img.string(), "::"}, {}, log, 30))
        throw std::runtime_error("mformat failed: " + ReadHostFile(log));
    for (const auto& [path, bytes] : run.files) {
        const std::string p = Upper(path);
        if (p.rfind("A:\\", 0) != 0) continue;
        std::string rel = p.substr(3);
        for (char& ch : rel) ch = ch == '\\' ? '/' : ch;
        for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
            RunHostCommand({"mmd", "-D", "s", "-i", img.string(), "::/" + rel.substr(0, slash)}, {}, log, 30);
        const fs::path local = scratch / "mcopy.tmp";
        WriteHostFile(local, bytes);
        if (!RunHostCommand({"mcopy", "-o", "-i", img.string(), local.string(), "::/" + rel}, {}, log, 30))
            throw std::runtime_error("mcopy failed: " + ReadHostFile(log));
    }
    return ReadHostFile(img);
}

// ---- The simulated PC ---------------------------------------------------------------

// COMMAND.COM with the stand-ins: "/c WM ..." runs WM.EXE of the current
// directory when it is the export stand-in, "/c PKZIP ARCHIVE ..." the zip
// stand-in when it is on the path. Only COMSPEC's program starts.
constexpr char kComspec[] = "Z:\\COMMAND.COM";

int16_t PlayChild(sim::SimPc& sim, const sim::ExecCall& call, bool zipOnPath) {
    if (call.program != kComspec) return -kErrFileNotFound;
    std::istringstream words(call.tail);
    std::string slashC, program, first;
    words >> slashC >> program >> first;
    const std::string dir = call.currentDir.back() == '\\' ? call.currentDir : call.currentDir + "\\";
    if (Upper(program) == "WM" && sim.FileBytes(dir + "WM.EXE") == ExportProgram())
        sim.PutFile(dir + "WENDMOR.AUT", kExportText);
    if (Upper(program) == "PKZIP" && zipOnPath && !first.empty()) sim.PutFile(dir + Upper(first), kZipText);
    return 0;
}

// Every file below dir ("C:\" or "C:\SUB").
void ListSim(const sim::SimPc& sim, const std::string& dir, std::map<std::string, FileState>& out) {
    for (const std::string& name : sim.ListDir(dir)) {
        const std::string path = dir + (dir.back() == '\\' ? "" : "\\") + name;
        if (sim.IsDir(path)) {
            ListSim(sim, path, out);
            continue;
        }
        FileState& f = out[path];
        f.bytes = *sim.FileBytes(path);
        f.date = sim.FileDate(path);
        f.time = sim.FileTime(path);
        f.attr = sim.Attr(path);
    }
}

std::string Hex(unsigned v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", width, v);
    return buf;
}

}  // namespace

const Bytes& ExportProgram() {
    static const Bytes bytes = ReadHostFile(WM_DOS_EXPORT_PROGRAM);
    return bytes;
}

const Bytes& ZipProgram() {
    static const Bytes bytes = ReadHostFile(WM_DOS_ZIP_PROGRAM);
    return bytes;
}

const Bytes& Release() {
    static const Bytes bytes = ReadHostFile(WM_DOS_RELEASE);
    return bytes;
}

std::string ProgramIn(const std::string& dir) { return dir + (dir.back() == '\\' ? "" : "\\") + "WM3000A3.EXE"; }

std::optional<std::string> DosBoxMissing() {
    if (!OnPath("dosbox")) return "dosbox is not installed (Debian package dosbox)";
    return std::nullopt;
}

std::optional<std::string> DosBoxXMissing() {
    if (!OnPath("node")) return "node is not installed (Debian packages nodejs, npm)";
    if (!fs::exists(fs::path(WM_EMULATORS_DIR) / "dist" / "emulators.js"))
        return "the npm package emulators is not installed in " + std::string(WM_EMULATORS_DIR) +
               " (scripts/deps.sh test installs it)";
    if (!OnPath("mformat")) return "mtools is not installed (Debian package mtools)";
    return std::nullopt;
}

DosOutcome RunOnDosBox(const DosRun& run) {
    if (!run.typed.empty()) throw std::invalid_argument("DOSBox runs take no typed keys");
    Scratch s;
    const fs::path c = s.dir / "c";
    const fs::path a = s.dir / "a";
    PlaceHarness(c, run, true, true, "exit\n");
    fs::create_directories(a);
    for (const auto& [path, bytes] : run.files)
        if (Upper(path).rfind("A:\\", 0) == 0) WriteHostFile(a / BelowDrive(Upper(path)), bytes);
    WriteHostFile(s.dir / "dosbox.conf", MachineConf(run, c.string(), "mount a " + a.string() + " -t floppy", "exit\n"));
    DosOutcome out;
    // HOME: DOSBox writes its own configuration file there on a first start.
    const bool ended = RunHostCommand({"dosbox", "-conf", (s.dir / "dosbox.conf").string(), "-noconsole"},
                                      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + s.dir.string()},
                                      s.dir / "dosbox.log", 120);
    std::error_code ignored;
    out.log = fs::exists(s.dir / "dosbox.log") ? ReadHostFile(s.dir / "dosbox.log") : "";
    if (!ended) throw std::runtime_error("DOSBox did not end: " + out.log);
    ReadScreen(c / "HARNESS", out);
    ReadDriveC(c, out);
    if (run.floppyA) ReadDrive(a, "A:\\", out);
    return out;
}

DosOutcome RunOnDosBoxX(const DosRun& run) {
    Scratch s;
    const fs::path c = s.dir / "c";
    // The ring is emptied by SCRDUMP, so the shell runs nothing afterwards;
    // the floppy is unmounted so every sector is in its image.
    const std::string after = std::string("c:\ncd \\\n") + (run.floppyA ? "imgmount -u a > NUL\n" : "") +
                              "echo WM-HARNESS-DONE\n";
    // DOSBox-X drops keys left in the ring once the shell has run a command
    // (W M Enter D Enter queued: only WM runs), where DOS keeps them; so D
    // and Enter are typed on its keyboard once WM.EXE has said its line.
    PlaceHarness(c, run, run.typed.empty() || !run.keys.empty(), false, after);
    if (run.floppyA) WriteHostFile(c / "HARNESS" / "A.IMG", MakeFloppy(run, s.dir));
    WriteHostFile(s.dir / "job" / "dosbox.conf",
                  MachineConf(run, ".", "imgmount a C:\\HARNESS\\A.IMG -t floppy", after));
    fs::rename(c, s.dir / "job" / "c");
    if (!run.typed.empty()) WriteHostFile(s.dir / "job" / "keys", run.typed);
    constexpr int kD = 68, kEnter = 257;
    if (run.shellRunsQueuedKeys)
        WriteHostFile(s.dir / "job" / "keys", "@demo: " + std::to_string(kD) + " " + std::to_string(kEnter) + "\n");
    DosOutcome out;
    // The emulator's wasm build itself aborts ("RuntimeError: unreachable")
    // in a few runs out of a hundred, at no fixed point of the program: such
    // a run says nothing of the program and is made again. A run that hangs
    // or ends otherwise is the program's and fails.
    constexpr int kTries = 3;
    for (int attempt = 1;; ++attempt) {
        const bool ended = RunHostCommand({"node", WM_DOSBOX_X_SCRIPT, WM_EMULATORS_DIR, (s.dir / "job").string()},
                                          {}, s.dir / "node.log", 120);
        out.log = ReadHostFile(s.dir / "node.log");
        if (fs::exists(s.dir / "job" / "log")) out.log += ReadHostFile(s.dir / "job" / "log");
        if (ended) break;
        const bool emulatorAborted = out.log.find("RuntimeError: unreachable") != std::string::npos;
        if (!emulatorAborted || attempt == kTries)
            throw std::runtime_error("DOSBox-X did not end (try " + std::to_string(attempt) + "): " + out.log);
        fs::remove_all(s.dir / "job" / "out");
    }
    const fs::path back = s.dir / "job" / "out";
    ReadScreen(back / "HARNESS", out);
    ReadDriveC(back, out);
    if (run.floppyA) {
        const Fat12 fat(ReadHostFile(back / "HARNESS" / "A.IMG"));
        fat.Walk(fat.image.substr(fat.RootStart(), size_t(fat.rootEntries) * 32), "A:\\", out.files);
    }
    return out;
}

DosOutcome RunOnSim(const DosRun& run) {
    sim::SimPc sim;
    if (run.floppyA) sim.AddDrive('A', 1'457'664);
    for (const auto& [path, bytes] : run.files) sim.PutFile(Upper(path), bytes);
    sim.SetProgramPath(ProgramIn(run.startDir));
    sim.SetCurrentDir(run.startDir);
    if (!run.comspecUnset) sim.SetEnv("COMSPEC", kComspec);
    if (!run.ringKeys.empty()) {
        sim.onOp = [keys = run.ringKeys, done = false](sim::SimPc& m, sim::Op op) mutable {
            if (done || op != sim::Op::Create || m.RowText(12).find("INSTALLATION PROGRESS") == std::string::npos) return;
            m.PreloadRing(keys.substr(0, wm::kRingKeys));
            done = true;
        };
    }
    if (!run.parameters.empty()) sim.SetCommandTail(" " + run.parameters);
    sim.SetMonochrome(run.mono);
    if (run.freeClusters) {
        sim.SetGeometry('C', 1, 512);
        sim.SetDiskFree('C', wm::DiskFree{1, *run.freeClusters, 512, 65535});
    }
    for (size_t i = 0; i < run.keys.size(); ++i) {
        if (run.keys[i] == 0 && i + 1 < run.keys.size()) sim.TypeExtended(uint8_t(run.keys[++i]));
        else sim.TypeKey(sim::Key{uint8_t(run.keys[i]), 0});
    }
    const bool zip = run.zipOnPath;
    sim.onExec = [zip](sim::SimPc& m, const sim::ExecCall& call) { return PlayChild(m, call, zip); };
    const auto result = test::RunInstallerOn(sim);
    DosOutcome out;
    out.exitCode = result.exited ? result.code : -1;
    for (int r = 0; r < 25; ++r)
        for (int col = 0; col < 80; ++col) {
            out.screen[size_t(r * 80 + col) * 2] = sim.CharAt(r, col);
            out.screen[size_t(r * 80 + col) * 2 + 1] = sim.AttrAt(r, col);
        }
    for (const sim::Key& k : sim.RingKeys()) out.ring.push_back(RingKey{k.ch, k.scan});
    ListSim(sim, "C:\\", out.files);
    if (run.floppyA) ListSim(sim, "A:\\", out.files);
    return out;
}

std::string Differences(const DosOutcome& dos, const DosOutcome& sim) {
    std::ostringstream d;
    if (dos.exitCode != sim.exitCode) d << "exit code " << dos.exitCode << " on DOS, " << sim.exitCode << " simulated\n";
    int cells = 0;
    for (int i = 0; i < 2000; ++i) {
        if (dos.screen[size_t(2 * i)] == sim.screen[size_t(2 * i)] && dos.screen[size_t(2 * i + 1)] == sim.screen[size_t(2 * i + 1)])
            continue;
        if (++cells <= 12)
            d << "cell row " << i / 80 << " col " << i % 80 << ": DOS " << Hex(dos.screen[size_t(2 * i)], 2) << "/"
              << Hex(dos.screen[size_t(2 * i + 1)], 2) << ", simulated " << Hex(sim.screen[size_t(2 * i)], 2) << "/"
              << Hex(sim.screen[size_t(2 * i + 1)], 2) << "\n";
    }
    if (cells > 0) d << cells << " cells differ\n";
    if (dos.ring != sim.ring) d << "keyboard ring: " << dos.ring.size() << " keys on DOS, " << sim.ring.size() << " simulated\n";
    return d.str() + FileDifferences(dos, sim);
}

std::string FileDifferences(const DosOutcome& dos, const DosOutcome& sim) {
    std::ostringstream d;
    for (const auto& [path, f] : dos.files) {
        const auto other = sim.files.find(path);
        if (other == sim.files.end()) {
            d << path << " only on DOS\n";
            continue;
        }
        if (f.bytes != other->second.bytes)
            d << path << ": " << f.bytes.size() << " bytes on DOS, " << other->second.bytes.size() << " simulated, content differs\n";
        // Dates set by the machines' clocks differ; the release date the
        // program stamps must be the same wherever both keep dates.
        const auto stamped = [](const FileState& x) { return x.date == 0x2052 && x.time == 0x43C0; };
        if (f.date && other->second.date && (stamped(f) || stamped(other->second)) &&
            (*f.date != *other->second.date || *f.time != *other->second.time))
            d << path << ": dated " << Hex(*f.date, 4) << " " << Hex(*f.time, 4) << " on DOS, " << Hex(*other->second.date, 4)
              << " " << Hex(*other->second.time, 4) << " simulated\n";
    }
    for (const auto& [path, f] : sim.files)
        if (dos.files.count(path) == 0) d << path << " only simulated\n";
    return d.str();
}

}  // namespace wm::dostest
