#include "dos_machines.h"

#include <gtest/gtest.h>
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

std::string Lower(std::string s) {
    for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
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
    for (const std::string& line : run.before) b += line + "\r\n";
    b += run.startDir.substr(0, 2) + "\r\n";
    b += "cd " + run.startDir.substr(2) + "\r\n";
    b += ProgramIn(run.startDir);
    if (!run.parameters.empty()) b += " " + run.parameters;
    if (redirected) b += " < C:\\HARNESS\\KEYS.IN";
    b += "\r\n";
    if (run.breakAfter) b += "C:\\HARNESS\\BREAKST.COM\r\n";  // before errorlevel is lost
    if (!run.shellRunsQueuedKeys) return b + RecordBatch();
    return b + (queueDump ? "C:\\HARNESS\\QUEUE.COM\r\n" : "");
}

std::string DosLines(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Drive D:'s files, in a folder of drive C:'s (left out of C:'s files).
constexpr char kCdRomFolder[] = "CDROM";

// A fixed speed: with "max", DOSBox-X's wasm build now and then aborts while
// the program works on its floppy.
std::string MachineConf(const DosRun& run, const std::string& mountC, const std::string& mountA,
                        const std::string& after) {
    std::string c =
        "[sdl]\nautolock=false\n"
        "[dosbox]\nmachine=" + std::string(run.mono ? "hercules" : "svga_s3") + "\nmemsize=16\n"
        "[cpu]\ncore=normal\ncycles=fixed " + std::to_string(run.cycles) + "\n"
        "[mixer]\nnosound=true\n"
        "[speaker]\npcspeaker=false\n"
        "[autoexec]\n@echo off\n";
    c += "mount c " + mountC;
    if (run.freeClusters)
        c += " -size 512," + std::to_string(run.sectorsPerCluster) + ",65535," + std::to_string(*run.freeClusters);
    c += " > NUL\n";
    if (run.cdromD) c += "mount d " + mountC + "/" + kCdRomFolder + " -t cdrom > NUL\n";
    if (run.floppyA) c += mountA + (run.writeProtectedA ? " -ro" : "") + " > NUL\n";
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
    for (const char* program : {"MEMFREE", "VIDMODE", "BREAKST"})
        WriteHostFile(h / (std::string(program) + ".COM"), ReadHostFile(fs::path(WM_DOS_PROGRAMS_DIR) / (Lower(program) + ".com")));
    for (const auto& [path, bytes] : run.files) {
        if (Upper(path).rfind("C:\\", 0) == 0) WriteHostFile(c / BelowDrive(Upper(path)), bytes);
        if (Upper(path).rfind("D:\\", 0) == 0) WriteHostFile(c / kCdRomFolder / BelowDrive(Upper(path)), bytes);
    }
}

// SCREEN.BIN: the 4000 bytes of the text page, then the BIOS data area.
void ReadScreen(const fs::path& harness, DosOutcome& out) {
    const Bytes dump = ReadHostFile(harness / "SCREEN.BIN");
    if (dump.size() != 4000 + 256) throw std::runtime_error("SCREEN.BIN has " + std::to_string(dump.size()) + " bytes");
    std::copy(dump.begin(), dump.begin() + 4000, out.screen.begin());
    const auto* bda = reinterpret_cast<const uint8_t*>(dump.data() + 4000);
    const auto word = [&](int at) { return uint16_t(bda[at] | (bda[at + 1] << 8)); };
    out.videoMode = bda[0x49];
    out.columns = bda[0x4A];
    for (uint16_t at = word(0x1A); at != word(0x1C); at = uint16_t(at + 2 >= 0x3E ? 0x1E : at + 2)) {
        if (at < 0x1E || at >= 0x3E || out.ring.size() > 16) throw std::runtime_error("keyboard ring out of order");
        out.ring.push_back(RingKey{bda[at], bda[at + 1]});
    }
    const Bytes rc = ReadHostFile(harness / "RC.TXT");
    out.exitCode = rc.rfind("200", 0) == 0 ? 200 : rc.rfind("0", 0) == 0 ? 0 : -1;
    for (const char* report : {"MEMFREE.TXT", "BREAK.TXT", "HANDLERS.TXT"})
        if (fs::exists(harness / report)) out.reports[report] = ReadHostFile(harness / report);
}

// Every file below the folder of a drive ("C:\\"), the harness's own left out.
void ReadDrive(const fs::path& folder, const std::string& drive, DosOutcome& out) {
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::string rel = fs::relative(e.path(), folder).generic_string();
        if (rel.rfind("HARNESS/", 0) == 0) continue;
        std::string prefix = drive;
        if (rel.rfind(std::string(kCdRomFolder) + "/", 0) == 0) {
            rel = rel.substr(sizeof kCdRomFolder);
            prefix = "D:\\";
        }
        for (char& ch : rel) ch = ch == '/' ? '\\' : ch;
        out.files[prefix + Upper(rel)].bytes = ReadHostFile(e.path());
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
    int FreeClusters() const {
        const auto w = [&](int at) { return uint8_t(image[at]) | (uint8_t(image[at + 1]) << 8); };
        const int clusters = int((size_t(w(19)) * bytesPerSector - DataStart()) / ClusterBytes());
        int free = 0;
        for (int c = 2; c < clusters + 2; ++c) free += Next(c) == 0;
        return free;
    }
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

// A blank formatted 1.44 MB floppy image with the A: files of the run, its
// read-only ones marked, and the filler that leaves the free clusters asked for.
Bytes MakeFloppy(const DosRun& run, const fs::path& scratch) {
    const fs::path img = scratch / "A.IMG";
    const fs::path log = scratch / "mtools.log";
    std::vector<std::string> format = {"mformat", "-C", "-f", "1440"};
    if (run.floppyClusterSectors != 0) format.insert(format.end(), {"-c", std::to_string(run.floppyClusterSectors)});
    format.insert(format.end(), {"-i", img.string(), "::"});
    if (!RunHostCommand(format, {}, log, 30)) throw std::runtime_error("mformat failed: " + ReadHostFile(log));
    const auto copy = [&](const std::string& rel, const Bytes& bytes) {
        for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
            RunHostCommand({"mmd", "-D", "s", "-i", img.string(), "::/" + rel.substr(0, slash)}, {}, log, 30);
        const fs::path local = scratch / "mcopy.tmp";
        WriteHostFile(local, bytes);
        if (!RunHostCommand({"mcopy", "-o", "-i", img.string(), local.string(), "::/" + rel}, {}, log, 30))
            throw std::runtime_error("mcopy failed: " + ReadHostFile(log));
    };
    const auto onFloppy = [](const std::string& path) -> std::optional<std::string> {
        const std::string p = Upper(path);
        if (p.rfind("A:\\", 0) != 0) return std::nullopt;
        std::string rel = p.substr(3);
        for (char& ch : rel) ch = ch == '\\' ? '/' : ch;
        return rel;
    };
    for (const auto& [path, bytes] : run.files)
        if (const auto rel = onFloppy(path)) copy(*rel, bytes);
    for (const std::string& path : run.readOnly) {
        const auto rel = onFloppy(path);
        if (rel && !RunHostCommand({"mattrib", "-i", img.string(), "+r", "::/" + *rel}, {}, log, 30))
            throw std::runtime_error("mattrib failed: " + ReadHostFile(log));
    }
    if (run.floppyFreeClusters) {
        const Fat12 fat(ReadHostFile(img));
        const int filler = fat.FreeClusters() - *run.floppyFreeClusters;
        if (filler <= 0) throw std::runtime_error("the floppy has too few clusters for the filler");
        copy("FILLER.BIN", Bytes(size_t(filler) * fat.ClusterBytes(), 'f'));
        if (Fat12(ReadHostFile(img)).FreeClusters() != *run.floppyFreeClusters)
            throw std::runtime_error("the filler left another number of clusters free");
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
    // Written through DOS, as the stand-ins write, so they use up free space.
    const auto write = [&sim](const std::string& path, const std::string& text) {
        const int16_t h = sim.DosCreate(path.c_str(), wm::kAttrArchive);
        sim.DosWrite(h, uint16_t(text.size()), text.data());
        sim.DosClose(h);
    };
    const auto wm = sim.FileBytes(dir + "WM.EXE");
    if (Upper(program) == "WM" && (wm == ExportProgram() || wm == MemFreeProgram() || wm == HandlersProgram()))
        write(dir + "WENDMOR.AUT", kExportText);
    if (Upper(program) == "PKZIP" && zipOnPath && !first.empty()) write(dir + Upper(first), kZipText);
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

namespace {

// A file of the build, read at its first use.
const Bytes& BuildFile(const char* path) {
    static std::map<std::string, Bytes> files;
    auto it = files.find(path);
    if (it == files.end()) it = files.emplace(path, ReadHostFile(path)).first;
    return it->second;
}

}  // namespace

const Bytes& Release() { return BuildFile(WM_DOS_RELEASE); }
const Bytes& Archive() { return BuildFile(WM_DOS_ARCHIVE); }
const Bytes& ExportProgram() { return BuildFile(WM_DOS_EXPORT_PROGRAM); }
const Bytes& ZipProgram() { return BuildFile(WM_DOS_ZIP_PROGRAM); }
const Bytes& MemFreeProgram() { return BuildFile(WM_DOS_PROGRAMS_DIR "/memfree.com"); }
const Bytes& HandlersProgram() { return BuildFile(WM_DOS_PROGRAMS_DIR "/handlers.com"); }

std::string ProgramIn(const std::string& dir) { return dir + (dir.back() == '\\' ? "" : "\\") + "WM3000A3.EXE"; }

std::optional<std::string> DosBoxMissing() {
    if (!OnPath("dosbox")) return "dosbox is not installed (Debian package dosbox)";
    return std::nullopt;
}

namespace {

// Node.js and one file of a pinned npm package of build/npm.
std::optional<std::string> NodePackageMissing(const std::string& package, const fs::path& file) {
    if (!OnPath("node")) return "node is not installed (Debian packages nodejs, npm)";
    if (!fs::exists(fs::path(WM_NODE_MODULES) / package / file))
        return "the npm package " + package + " is not installed in " + WM_NODE_MODULES +
               " (scripts/deps.sh test installs it)";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DosBoxXMissing() {
    if (auto missing = NodePackageMissing("emulators", fs::path("dist") / "emulators.js")) return missing;
    if (!OnPath("mformat")) return "mtools is not installed (Debian package mtools)";
    return std::nullopt;
}

std::optional<std::string> BrowserMissing() {
    if (auto missing = NodePackageMissing("puppeteer-core", "package.json")) return missing;
    if (!OnPath("chromium")) return "chromium is not installed (Debian package chromium)";
    if (!OnPath("python3")) return "python3 is not installed (Debian package python3)";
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

namespace {

// The machine of the pinned "emulators" package under Node.js:
// "dosbox-x", or "dosbox", the one of the page of make try.
DosOutcome RunUnderNode(const DosRun& run, const std::string& machine) {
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
        const bool ended = RunHostCommand(
            {"node", WM_DOSBOX_X_SCRIPT, WM_EMULATORS_DIR, (s.dir / "job").string(), machine}, {}, s.dir / "node.log", 120);
        out.log = ReadHostFile(s.dir / "node.log");
        if (fs::exists(s.dir / "job" / "log")) out.log += ReadHostFile(s.dir / "job" / "log");
        if (ended) break;
        const bool emulatorAborted = out.log.find("RuntimeError: unreachable") != std::string::npos;
        if (!emulatorAborted || attempt == kTries)
            throw std::runtime_error(machine + " did not end (try " + std::to_string(attempt) + "): " + out.log);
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

}  // namespace

DosOutcome RunOnDosBoxX(const DosRun& run) { return RunUnderNode(run, "dosbox-x"); }
DosOutcome RunOnPagesDosBox(const DosRun& run) { return RunUnderNode(run, "dosbox"); }

PageOutcome RunOnPage(const std::vector<PageStep>& steps, const std::string& demoText,
                      const std::vector<std::string>& shots, const std::string& shotsPrefix) {
    Scratch s;
    std::string stepLines, shotWords;
    for (const PageStep& step : steps) {
        stepLines += step.name;
        for (const std::string& key : step.keys) stepLines += " " + key;
        stepLines += "\n";
        if (step.name != "final") WriteHostFile(s.dir / (step.name + ".bin"), Bytes(step.screen.begin(), step.screen.end()));
    }
    for (const std::string& shot : shots) shotWords += shot + "\n";
    WriteHostFile(s.dir / "steps", stepLines);
    WriteHostFile(s.dir / "shots", shotWords);
    WriteHostFile(s.dir / "demo", demoText);
    const bool ended = RunHostCommand({"node", WM_TRY_SCRIPT, WM_NODE_MODULES, WM_TRY_DIR, s.dir.string(), shotsPrefix},
                                      {}, s.dir / "node.log", 240);
    const fs::path back = s.dir / "out";
    PageOutcome out;
    out.log = ReadHostFile(s.dir / "node.log");
    if (fs::exists(back / "log")) out.log += ReadHostFile(back / "log");
    if (!ended) throw std::runtime_error("the page's run did not end: " + out.log);
    const auto page = [](const Bytes& bytes) {
        TextPage p{};
        if (bytes.size() == p.size()) std::copy(bytes.begin(), bytes.end(), p.begin());
        return p;
    };
    for (const PageStep& step : steps) out.screens[step.name] = page(ReadHostFile(back / (step.name + ".bin")));
    out.demo = page(ReadHostFile(back / "demo.bin"));
    const auto folder = [&](const char* name, std::map<std::string, Bytes>& into) {
        if (fs::exists(back / name))
            for (const auto& e : fs::directory_iterator(back / name)) into[e.path().filename().string()] = ReadHostFile(e.path());
    };
    folder("files", out.files);
    folder("links", out.links);
    out.canvas = ReadHostFile(back / "canvas");
    const auto text = [&](const char* name, std::string& into) {
        if (fs::exists(back / name)) into = ReadHostFile(back / name);
    };
    text("ended-in", out.endedIn);
    text("files-heading", out.filesHeading);
    text("files-note", out.filesNote);
    text("listing", out.listing);
    out.again = page(ReadHostFile(back / "again.bin"));
    out.againDriveC = ReadHostFile(back / "again-c");
    out.filePage = ReadHostFile(back / "file-page");
    out.outsideRequests = ReadHostFile(back / "requests");
    const std::string timing = ReadHostFile(back / "timing");
    const auto number = [&](const std::string& key) {
        const size_t at = timing.find("\"" + key + "\":");
        return at == std::string::npos ? -1 : std::strtoll(timing.c_str() + at + key.size() + 3, nullptr, 10);
    };
    out.firstScreenMs = int(number("firstScreenMs"));
    out.endMs = int(number("endMs"));
    out.openedAtMs = number("openedAt");
    return out;
}

DosOutcome RunOnSim(const DosRun& run) {
    sim::SimPc sim;
    if (run.floppyA) sim.AddDrive('A', 1'457'664);
    if (run.cdromD) sim.AddDrive('D', 0);
    for (const auto& [path, bytes] : run.files)
        sim.PutFile(Upper(path), bytes, run.readOnly.count(path) != 0 ? wm::kAttrArchive | wm::kAttrReadOnly : wm::kAttrArchive);
    if (run.floppyA && (run.floppyClusterSectors != 0 || run.floppyFreeClusters)) {
        // The floppy as mtools makes it: its geometry, whole clusters, and
        // the free clusters and the filler read back from the image itself.
        Scratch s;
        const Fat12 fat(MakeFloppy(run, s.dir));
        std::map<std::string, FileState> files;
        fat.Walk(fat.image.substr(fat.RootStart(), size_t(fat.rootEntries) * 32), "A:\\", files);
        if (files.count("A:\\FILLER.BIN") != 0) sim.PutFile("A:\\FILLER.BIN", files["A:\\FILLER.BIN"].bytes);
        sim.SetGeometry('A', uint16_t(fat.sectorsPerCluster), uint16_t(fat.bytesPerSector));
        sim.AllocateWholeClusters('A');
        sim.SetFreeBytes('A', uint64_t(fat.FreeClusters()) * fat.ClusterBytes());
    }
    if (run.writeProtectedA) {
        sim.SetReadOnlyDrive('A', true);
        sim.SetDriveKind('A', sim::DriveKind{true, false, false});
    }
    if (run.cdromD) {
        sim.SetReadOnlyDrive('D', true);
        sim.SetDriveKind('D', sim::DriveKind{false, true, true});
    }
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
    if (run.freeParagraphs) sim.SetFreeParagraphs(*run.freeParagraphs);
    if (run.freeClusters) {
        sim.SetGeometry('C', run.sectorsPerCluster, 512);
        sim.SetDiskFree('C', wm::DiskFree{run.sectorsPerCluster, *run.freeClusters, 512, 65535});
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
    out.videoMode = sim.BiosDataArea()[wm::kBdaVideoMode];
    out.columns = sim.BiosDataArea()[wm::kBdaColumns];
    for (const sim::Key& k : sim.RingKeys()) out.ring.push_back(RingKey{k.ch, k.scan});
    ListSim(sim, "C:\\", out.files);
    if (run.floppyA) ListSim(sim, "A:\\", out.files);
    if (run.cdromD) ListSim(sim, "D:\\", out.files);
    return out;
}

std::string ScreenDifferences(const TextPage& dos, const TextPage& sim) {
    std::ostringstream d;
    int cells = 0;
    for (size_t i = 0; i < 2000; ++i) {
        if (dos[2 * i] == sim[2 * i] && dos[2 * i + 1] == sim[2 * i + 1]) continue;
        if (++cells <= 12)
            d << "cell row " << i / 80 << " col " << i % 80 << ": DOS " << Hex(dos[2 * i], 2) << "/"
              << Hex(dos[2 * i + 1], 2) << ", simulated " << Hex(sim[2 * i], 2) << "/" << Hex(sim[2 * i + 1], 2)
              << "\n";
    }
    if (cells > 0) d << cells << " cells differ\n";
    return d.str();
}

std::string Differences(const DosOutcome& dos, const DosOutcome& sim, bool withRing) {
    std::ostringstream d;
    if (dos.exitCode != sim.exitCode) d << "exit code " << dos.exitCode << " on DOS, " << sim.exitCode << " simulated\n";
    d << ScreenDifferences(dos.screen, sim.screen);
    if (dos.videoMode != sim.videoMode || dos.columns != sim.columns)
        d << "video mode " << int(dos.videoMode) << " with " << int(dos.columns) << " columns on DOS, "
          << int(sim.videoMode) << " with " << int(sim.columns) << " simulated\n";
    if (withRing && dos.ring != sim.ring) d << "keyboard ring: " << dos.ring.size() << " keys on DOS, " << sim.ring.size() << " simulated\n";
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
