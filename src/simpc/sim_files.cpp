// The simulated PC's drives, directories and files: the DOS file services
// and the test's own view of the same drives. Sections: the test's view;
// drives; files as the test puts and finds them; DOS drives and directories,
// files by name, handles, directory searches.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "pc/dos_names.h"
#include "pc/dos_paths.h"
#include "pc/dos_rules.h"
#include "simpc/sim_state.h"

namespace wm::sim {

namespace {


// The attributes DOS's rules look at.
uint8_t AttrOf(const Node& node) { return uint8_t(node.attr | (node.isDir ? wm::kAttrDirectory : 0)); }
constexpr uint8_t kSearchTag[2] = {'S', 'M'};  // marks a FindData this machine filled

// The entry a path names: its directory, its name, and the entry when it
// exists. error is the DOS error when the path cannot name one.
struct EntryRef {
    int16_t error = 0;
    int drive = 0;
    Node* parent = nullptr;
    std::string name;
    std::shared_ptr<Node> node;
};

// making: the caller creates the entry (DosNameError).
EntryRef LookupEntry(const SimPc::Impl& m, const char* path, bool making) {
    EntryRef e;
    Resolved r = Resolve(m, path);
    e.drive = r.drive;
    if (r.error != 0 || r.comps.empty()) {
        e.error = wm::kErrPathNotFound;
        return e;
    }
    std::vector<std::string> dir(r.comps.begin(), r.comps.end() - 1);
    e.parent = FindDir(m, r.drive, dir);
    if (e.parent == nullptr) {
        e.error = wm::kErrPathNotFound;
        return e;
    }
    if (r.lastInvalid) {
        e.error = int16_t(-wm::DosNameError(making));
        return e;
    }
    e.name = r.comps.back();
    auto it = e.parent->children.find(e.name);
    if (it != e.parent->children.end()) e.node = it->second;
    return e;
}

std::shared_ptr<Node> NewNode(const SimPc::Impl& m, const std::string& name, bool isDir, uint8_t attr) {
    auto node = std::make_shared<Node>();
    node->isDir = isDir;
    node->name = name;
    node->attr = attr;
    node->date = m.clockDate;
    node->time = m.clockTime;
    return node;
}

int16_t FreeHandle(const SimPc::Impl& m) {
    return wm::DosFreeHandle([&m](int16_t h) { return m.handles[size_t(h)].has_value(); });
}

OpenFile* FileOf(SimPc::Impl& m, int16_t handle) {
    if (!wm::IsFileHandle(handle) || !m.handles[size_t(handle)]) return nullptr;
    return &*m.handles[handle];
}

// The largest size the file can reach with the drive's free space.
uint64_t Reach(const Drive& d, const Node& file) {
    const uint64_t room = d.Held(file.data.size()) + d.freeBytes;
    return d.wholeClusters ? room / d.Cluster() * d.Cluster() : room;
}

// Sets the file's size, using up or giving back free space; a file can grow
// only as far as the free space reaches. Returns the size reached.
uint64_t Resize(Drive& d, Node& file, uint64_t size) {
    if (size > file.data.size()) size = std::min(size, Reach(d, file));
    d.freeBytes = d.freeBytes + d.Held(file.data.size()) - d.Held(size);
    file.data.resize(size);
    return size;
}

// Writes what fits of n bytes at pos; returns the count written.
uint32_t PutBytes(Drive& d, Node& file, uint64_t pos, const void* src, uint32_t n) {
    if (n == 0) return 0;
    uint64_t end = pos + n;
    if (end > file.data.size()) {
        uint64_t reach = Reach(d, file);
        if (pos >= reach) return 0;  // not even a gap fits: the file stays
        end = std::min(end, reach);
        Resize(d, file, end);
    }
    auto count = uint32_t(end - pos);
    std::memcpy(file.data.data() + pos, src, count);
    return count;
}

uint64_t UsedBytes(const Drive& d, const Node& dir) {
    uint64_t sum = 0;
    for (const auto& [name, child] : dir.children) {
        sum += child->isDir ? UsedBytes(d, *child) : d.Held(child->data.size());
    }
    return sum;
}

bool Found(const Search& s, const std::string& name, uint8_t attr) {
    return wm::DosSearchFinds(attr, s.attr) && FcbMatch(s.fcb, FcbName(name));
}

void FillFind(wm::FindData& dta, const std::string& name, const Node& node) {
    dta.attr = node.attr;
    dta.time = node.time;
    dta.date = node.date;
    dta.size = node.isDir ? 0 : uint32_t(node.data.size());
    std::memset(dta.name, 0, sizeof dta.name);
    std::memcpy(dta.name, name.data(), std::min(name.size(), sizeof dta.name - 1));
}

// The next entry of the search in its directory's order (kDosDots).
int16_t NextMatch(const SimPc::Impl& m, Search& s, wm::FindData& dta) {
    Node* dir = s.done ? nullptr : FindDir(m, s.drive, s.dir);
    if (dir == nullptr) return wm::kErrNoMoreFiles;
    if (!s.dir.empty()) {
        for (const auto& [key, name] : wm::kDosDots) {
            if (key > s.lastKey && Found(s, name, wm::kAttrDirectory)) {
                s.lastKey = std::string(key);  // assigning the pointer itself trips a false -Wrestrict in GCC 12
                FillFind(dta, name, *dir);
                dta.attr = wm::kAttrDirectory;
                return 0;
            }
        }
    }
    for (auto it = dir->children.upper_bound(s.lastKey); it != dir->children.end(); ++it) {
        if (Found(s, it->first, it->second->attr)) {
            s.lastKey = it->first;
            FillFind(dta, it->first, *it->second);
            return 0;
        }
    }
    s.done = true;
    return wm::kErrNoMoreFiles;
}

// The drive a DOS drive number names (0 = default, 1 = A:), or -1.
int NumberedDrive(const SimPc::Impl& m, uint8_t drive) {
    return wm::NumberedDrive(drive, m.currentDrive, [&](int d) { return bool(m.drives[d]); });
}

// ---- The test's view -------------------------------------------------------------

int LetterIndex(char letter) {
    int d = (letter >= 'a' && letter <= 'z') ? letter - 'a' : letter - 'A';
    if (d < 0 || d >= 26) throw std::invalid_argument(std::string("no drive letter: ") + letter);
    return d;
}

Drive& PresentDrive(SimPc::Impl& m, char letter) {
    auto& d = m.drives[LetterIndex(letter)];
    if (!d) throw std::invalid_argument(std::string("drive absent: ") + letter);
    return *d;
}

Resolved MustResolve(const SimPc::Impl& m, const std::string& path) {
    Resolved r = Resolve(m, path.c_str());
    if (r.error != 0 || r.lastInvalid) throw std::invalid_argument("not a usable DOS path: " + path);
    return r;
}

// The entry at a path, or nullptr (the root is a directory entry too).
std::shared_ptr<Node> NodeAt(const SimPc::Impl& m, const std::string& path) {
    Resolved r = MustResolve(m, path);
    if (r.comps.empty()) return m.drives[r.drive]->root;
    std::vector<std::string> dir(r.comps.begin(), r.comps.end() - 1);
    Node* parent = FindDir(m, r.drive, dir);
    if (parent == nullptr) return nullptr;
    auto it = parent->children.find(r.comps.back());
    return it == parent->children.end() ? nullptr : it->second;
}

const Node& ExistingNode(const SimPc::Impl& m, const std::string& path) {
    auto node = NodeAt(m, path);
    if (!node) throw std::invalid_argument("no such file or directory: " + path);
    return *node;
}

}  // namespace

// ---- Drives ------------------------------------------------------------------------

void SimPc::AddDrive(char letter, uint64_t freeBytes) {
    auto& d = impl_->drives[LetterIndex(letter)];
    if (d) throw std::invalid_argument(std::string("drive present already: ") + letter);
    d.emplace();
    d->root = NewNode(*impl_, "", true, wm::kAttrDirectory);
    d->freeBytes = freeBytes;
}

void SimPc::RemoveDrive(char letter) {
    int index = LetterIndex(letter);
    if (index == impl_->currentDrive) throw std::invalid_argument("the current drive cannot go");
    for (const auto& h : impl_->handles) {
        if (h && h->drive == index) throw std::invalid_argument("a file is open on the drive");
    }
    impl_->drives[index].reset();
}

void SimPc::SetFreeBytes(char letter, uint64_t bytes) { PresentDrive(*impl_, letter).freeBytes = bytes; }

uint64_t SimPc::FreeBytes(char letter) const { return PresentDrive(*impl_, letter).freeBytes; }

void SimPc::SetReadOnlyDrive(char letter, bool readOnly) { PresentDrive(*impl_, letter).readOnly = readOnly; }

void SimPc::SetDriveKind(char letter, const DriveKind& kind) { PresentDrive(*impl_, letter).kind = kind; }

void SimPc::SetGeometry(char letter, uint16_t sectorsPerCluster, uint16_t bytesPerSector) {
    if (sectorsPerCluster == 0 || bytesPerSector == 0) throw std::invalid_argument("empty cluster");
    Drive& d = PresentDrive(*impl_, letter);
    d.sectorsPerCluster = sectorsPerCluster;
    d.bytesPerSector = bytesPerSector;
}

void SimPc::AllocateWholeClusters(char letter, bool whole) { PresentDrive(*impl_, letter).wholeClusters = whole; }

void SimPc::SetDiskFree(char letter, const std::optional<wm::DiskFree>& reported) {
    PresentDrive(*impl_, letter).reported = reported;
}

// ---- Files as the test puts and finds them -----------------------------------------

void SimPc::MakeDirs(const std::string& path) {
    Resolved r = MustResolve(*impl_, path);
    Node* dir = impl_->drives[r.drive]->root.get();
    for (const std::string& name : r.comps) {
        auto& child = dir->children[name];
        if (!child) child = NewNode(*impl_, name, true, wm::kAttrDirectory);
        if (!child->isDir) throw std::invalid_argument("a file stands in the way: " + path);
        dir = child.get();
    }
}

void SimPc::PutFile(const std::string& path, const std::string& bytes, uint8_t attr, uint16_t date,
                    uint16_t time) {
    Resolved r = MustResolve(*impl_, path);
    if (r.comps.empty()) throw std::invalid_argument("a file needs a name: " + path);
    std::vector<std::string> dir(r.comps.begin(), r.comps.end() - 1);
    MakeDirs(DrivePath(r.drive, dir));
    auto& node = FindDir(*impl_, r.drive, dir)->children[r.comps.back()];
    if (node && node->isDir) throw std::invalid_argument("a directory stands there: " + path);
    // The same node when it exists, so an open handle sees the new bytes.
    if (!node) node = NewNode(*impl_, r.comps.back(), false, 0);
    node->attr = attr & wm::kDosSettableAttrs;
    node->data = bytes;
    node->committed = true;
    node->date = date;
    node->time = time;
}

bool SimPc::Exists(const std::string& path) const { return NodeAt(*impl_, path) != nullptr; }

bool SimPc::IsDir(const std::string& path) const {
    auto node = NodeAt(*impl_, path);
    return node && node->isDir;
}

std::optional<std::string> SimPc::FileBytes(const std::string& path) const {
    auto node = NodeAt(*impl_, path);
    if (!node || node->isDir) return std::nullopt;
    return node->data;
}

uint8_t SimPc::Attr(const std::string& path) const { return ExistingNode(*impl_, path).attr; }
uint16_t SimPc::FileDate(const std::string& path) const { return ExistingNode(*impl_, path).date; }
uint16_t SimPc::FileTime(const std::string& path) const { return ExistingNode(*impl_, path).time; }

std::vector<std::string> SimPc::ListDir(const std::string& path) const {
    const Node& dir = ExistingNode(*impl_, path);
    if (!dir.isDir) throw std::invalid_argument("not a directory: " + path);
    std::vector<std::string> names;
    for (const auto& [name, child] : dir.children) names.push_back(name);
    return names;
}

void SimPc::SetCurrentDir(const std::string& path) {
    Resolved r = MustResolve(*impl_, path);
    if (FindDir(*impl_, r.drive, r.comps) == nullptr) throw std::invalid_argument("no such directory: " + path);
    impl_->currentDrive = r.drive;
    impl_->drives[r.drive]->cwd = r.comps;
}

std::string SimPc::CurrentDir() const {
    return DrivePath(impl_->currentDrive, impl_->drives[impl_->currentDrive]->cwd);
}

void SimPc::SetClock(uint16_t date, uint16_t time) {
    impl_->clockDate = date;
    impl_->clockTime = time;
}

int SimPc::OpenHandleCount() const {
    return int(std::count_if(impl_->handles.begin(), impl_->handles.end(),
                             [](const auto& h) { return h.has_value(); }));
}

const std::vector<RenameCall>& SimPc::Renames() const { return impl_->renames; }

namespace {

void EmptyUncommitted(Drive& d, Node& dir) {
    for (auto& [name, node] : dir.children) {
        if (node->isDir) {
            EmptyUncommitted(d, *node);
        } else if (!node->committed) {
            Resize(d, *node, 0);
        }
    }
}

}  // namespace

void SimPc::Crash() {
    for (auto& h : impl_->handles) h.reset();
    impl_->searches.clear();
    for (auto& d : impl_->drives)
        if (d) EmptyUncommitted(*d, *d->root);
    ForgetKeys();
}

// ---- DOS: drives and directories ------------------------------------------------------

uint8_t SimPc::DosSelectDrive(uint8_t drive) {
    if (BeginOp(*this, *impl_, Op::SelectDrive) == 0) {
        const auto present = [this](int d) { return impl_->drives[d].has_value(); };
        impl_->currentDrive = wm::SelectedDrive(drive, uint8_t(impl_->currentDrive), present);
    }
    return wm::kDriveCount;
}

uint8_t SimPc::DosCurrentDrive() {
    Touch(*impl_);
    return uint8_t(impl_->currentDrive);
}

bool SimPc::DosFreeSpace(uint8_t drive, wm::DiskFree& out) {
    int d = NumberedDrive(*impl_, drive);
    if (BeginOp(*this, *impl_, Op::FreeSpace) != 0 || d < 0) {
        out = wm::DiskFree{0xFFFF, 0, 0, 0};
        return false;
    }
    const Drive& dr = *impl_->drives[d];
    if (dr.reported) {
        out = *dr.reported;
        return true;
    }
    const uint64_t cluster = dr.Cluster();
    auto clusters = [cluster](uint64_t bytes) { return uint16_t(std::min<uint64_t>(bytes / cluster, 0xFFFF)); };
    out.sectorsPerCluster = dr.sectorsPerCluster;
    out.bytesPerSector = dr.bytesPerSector;
    out.freeClusters = clusters(dr.freeBytes);
    out.totalClusters = clusters(dr.freeBytes + UsedBytes(dr, *dr.root));
    return true;
}

int16_t SimPc::DosDriveRemovable(uint8_t drive) {
    Touch(*impl_);
    const int d = NumberedDrive(*impl_, drive);
    if (d < 0) return -wm::kErrInvalidDrive;
    const DriveKind& kind = impl_->drives[d]->kind;
    if (kind.remote) return -wm::kErrInvalidFunction;
    return kind.removable ? 0 : 1;
}

bool SimPc::CdRomDrive(uint8_t drive) {
    Touch(*impl_);
    return drive < 26 && impl_->drives[drive] && impl_->drives[drive]->kind.cdRom;
}

int16_t SimPc::DosMakeDir(const char* path) {
    if (int16_t e = BeginOp(*this, *impl_, Op::MakeDir)) return int16_t(-e);
    EntryRef e = LookupEntry(*impl_, path, true);
    if (e.error != 0) return int16_t(-e.error);
    if (e.node || impl_->drives[e.drive]->readOnly) return -wm::kErrAccessDenied;
    e.parent->children[e.name] = NewNode(*impl_, e.name, true, wm::kAttrDirectory);
    return 0;
}

int16_t SimPc::DosChangeDir(const char* path) {
    if (int16_t e = BeginOp(*this, *impl_, Op::ChangeDir)) return int16_t(-e);
    Resolved r = Resolve(*impl_, path);
    if (r.error != 0 || r.lastInvalid || FindDir(*impl_, r.drive, r.comps) == nullptr) {
        return -wm::kErrPathNotFound;
    }
    impl_->drives[r.drive]->cwd = r.comps;
    return 0;
}

int16_t SimPc::DosCurrentDir(uint8_t drive, char (&out)[256]) {
    out[0] = 0;
    if (int16_t e = BeginOp(*this, *impl_, Op::CurrentDir)) return int16_t(-e);
    int d = NumberedDrive(*impl_, drive);
    if (d < 0) return -wm::kErrInvalidDrive;
    std::string path = DrivePath(d, impl_->drives[d]->cwd).substr(3);
    size_t n = std::min(path.size(), sizeof out - 1);
    std::memcpy(out, path.data(), n);
    out[n] = 0;
    return 0;
}

// ---- DOS: files by name -----------------------------------------------------------------

int16_t SimPc::DosCreate(const char* path, uint8_t attr) {
    if (int16_t e = BeginOp(*this, *impl_, Op::Create)) return int16_t(-e);
    const int16_t handle = FreeHandle(*impl_);
    if (handle < 0) return handle;
    EntryRef e = LookupEntry(*impl_, path, true);
    if (e.error != 0) return int16_t(-e.error);
    Drive& d = *impl_->drives[e.drive];
    if (d.readOnly) return -wm::kErrAccessDenied;
    if (e.node) {
        if (int16_t refused = wm::DosRefusal(wm::EntryUse::kWrite, AttrOf(*e.node))) return refused;
        Resize(d, *e.node, 0);
        e.node->committed = false;
        e.node->date = impl_->clockDate;
        e.node->time = impl_->clockTime;
    } else {
        e.node = NewNode(*impl_, e.name, false, 0);
        e.parent->children[e.name] = e.node;
    }
    e.node->attr = attr & wm::kDosSettableAttrs;
    impl_->handles[handle] = OpenFile{e.node, e.drive, 0, true, true};
    return int16_t(handle);
}

int16_t SimPc::DosOpen(const char* path, uint8_t mode) {
    if (int16_t e = BeginOp(*this, *impl_, Op::Open)) return int16_t(-e);
    uint8_t access = mode & 0x07;
    if (access > wm::kOpenReadWrite) return -wm::kErrInvalidAccess;
    const int16_t handle = FreeHandle(*impl_);
    if (handle < 0) return handle;
    EntryRef e = LookupEntry(*impl_, path, false);
    if (e.error != 0) return int16_t(-e.error);
    if (!e.node) return -wm::kErrFileNotFound;
    bool write = access != wm::kOpenRead;
    if (int16_t refused = wm::DosRefusal(write ? wm::EntryUse::kWrite : wm::EntryUse::kRead, AttrOf(*e.node)))
        return refused;
    if (write && impl_->drives[e.drive]->readOnly) return -wm::kErrAccessDenied;
    impl_->handles[handle] = OpenFile{e.node, e.drive, 0, access != wm::kOpenWrite, write};
    return int16_t(handle);
}

int16_t SimPc::DosDelete(const char* path) {
    if (int16_t e = BeginOp(*this, *impl_, Op::Delete)) return int16_t(-e);
    EntryRef e = LookupEntry(*impl_, path, false);
    if (e.error != 0) return int16_t(-e.error);
    if (!e.node) return -wm::kErrFileNotFound;
    Drive& d = *impl_->drives[e.drive];
    if (int16_t refused = wm::DosRefusal(wm::EntryUse::kDelete, AttrOf(*e.node))) return refused;
    if (d.readOnly) return -wm::kErrAccessDenied;
    d.freeBytes += d.Held(e.node->data.size());
    e.parent->children.erase(e.name);
    return 0;
}

int16_t SimPc::DosGetAttr(const char* path) {
    if (int16_t e = BeginOp(*this, *impl_, Op::GetAttr)) return int16_t(-e);
    EntryRef e = LookupEntry(*impl_, path, false);
    if (e.error != 0) return int16_t(-e.error);
    if (!e.node) return -wm::kErrFileNotFound;
    return e.node->attr;
}

int16_t SimPc::DosSetAttr(const char* path, uint8_t attr) {
    if (int16_t e = BeginOp(*this, *impl_, Op::SetAttr)) return int16_t(-e);
    EntryRef e = LookupEntry(*impl_, path, false);
    if (e.error != 0) return int16_t(-e.error);
    if (!e.node) return -wm::kErrFileNotFound;
    if ((attr & ~wm::kDosSettableAttrs) != 0 || impl_->drives[e.drive]->readOnly) return -wm::kErrAccessDenied;
    e.node->attr = uint8_t((e.node->attr & wm::kAttrDirectory) | attr);
    return 0;
}

int16_t SimPc::DosRename(const char* from, const char* to) {
    if (int16_t e = BeginOp(*this, *impl_, Op::Rename)) return int16_t(-e);
    EntryRef a = LookupEntry(*impl_, from, false);
    if (a.error != 0) return int16_t(-a.error);
    if (!a.node) return -wm::kErrFileNotFound;
    EntryRef b = LookupEntry(*impl_, to, true);
    if (b.error != 0) return int16_t(-b.error);
    if (a.drive != b.drive) return -wm::kErrNotSameDevice;
    if (int16_t refused = wm::DosRefusal(wm::EntryUse::kRename, AttrOf(*a.node))) return refused;
    if (b.node || impl_->drives[a.drive]->readOnly) return -wm::kErrAccessDenied;
    a.parent->children.erase(a.name);
    a.node->name = b.name;
    b.parent->children[b.name] = a.node;
    impl_->renames.push_back(RenameCall{from, to, a.node->committed});
    return 0;
}

// ---- DOS: handles ---------------------------------------------------------------------------

int16_t SimPc::DosClose(int16_t handle) {
    if (int16_t e = BeginOp(*this, *impl_, Op::Close)) return int16_t(-e);
    OpenFile* f = FileOf(*impl_, handle);
    if (f == nullptr) return -wm::kErrInvalidHandle;
    if (f->stamped) {
        f->node->date = f->date;
        f->node->time = f->time;
    } else if (f->written) {
        f->node->date = impl_->clockDate;
        f->node->time = impl_->clockTime;
    }
    impl_->handles[handle].reset();
    return 0;
}

int32_t SimPc::DosRead(int16_t handle, uint16_t count, void* buf) {
    if (int16_t e = BeginOp(*this, *impl_, Op::Read)) return -e;
    OpenFile* f = FileOf(*impl_, handle);
    if (f == nullptr) return -wm::kErrInvalidHandle;
    if (!f->canRead) return -wm::kErrAccessDenied;
    const std::string& data = f->node->data;
    if (f->pos >= data.size()) return 0;
    size_t n = std::min<size_t>(count, data.size() - f->pos);
    if (impl_->shortLimit) n = std::min<size_t>(n, *impl_->shortLimit);
    if (n == 0) return 0;
    std::memcpy(buf, data.data() + f->pos, n);
    f->pos += uint32_t(n);
    return int32_t(n);
}

int32_t SimPc::DosWrite(int16_t handle, uint16_t count, const void* buf) {
    if (int16_t e = BeginOp(*this, *impl_, Op::Write)) return -e;
    OpenFile* f = FileOf(*impl_, handle);
    if (f == nullptr) return -wm::kErrInvalidHandle;
    if (!f->canWrite) return -wm::kErrAccessDenied;
    Drive& d = *impl_->drives[f->drive];
    f->written = true;
    f->node->committed = false;
    if (count == 0) {
        Resize(d, *f->node, f->pos);
        return 0;
    }
    uint16_t n = impl_->shortLimit ? std::min(count, *impl_->shortLimit) : count;
    uint32_t done = PutBytes(d, *f->node, f->pos, buf, n);
    f->pos += done;
    return int32_t(done);
}

int32_t SimPc::DosSeek(int16_t handle, int32_t offset, uint8_t method) {
    if (int16_t e = BeginOp(*this, *impl_, Op::Seek)) return -e;
    OpenFile* f = FileOf(*impl_, handle);
    if (f == nullptr) return -wm::kErrInvalidHandle;
    uint32_t base;
    switch (method) {
        case 0: base = 0; break;
        case 1: base = f->pos; break;
        case 2: base = uint32_t(f->node->data.size()); break;
        default: return -wm::kErrInvalidFunction;
    }
    f->pos = base + uint32_t(offset);  // DOS's pointer wraps at 32 bits
    return int32_t(f->pos);
}

int16_t SimPc::DosCommit(int16_t handle) {
    if (int16_t e = BeginOp(*this, *impl_, Op::Commit)) return int16_t(-e);
    OpenFile* f = FileOf(*impl_, handle);
    if (f == nullptr) return -wm::kErrInvalidHandle;
    f->node->committed = true;
    return 0;
}

int16_t SimPc::DosSetFileTime(int16_t handle, uint16_t time, uint16_t date) {
    if (int16_t e = BeginOp(*this, *impl_, Op::SetFileTime)) return int16_t(-e);
    OpenFile* f = FileOf(*impl_, handle);
    if (f == nullptr) return -wm::kErrInvalidHandle;
    f->stamped = true;
    f->date = date;
    f->time = time;
    return 0;
}

// ---- DOS: directory searches -----------------------------------------------------------------

int16_t SimPc::DosFindFirst(const char* pattern, uint8_t attr, wm::FindData& dta) {
    if (int16_t e = BeginOp(*this, *impl_, Op::FindFirst)) return int16_t(-e);
    Resolved r = Resolve(*impl_, pattern, true);
    if (r.error != 0 || r.comps.empty()) return -wm::kErrPathNotFound;
    Search s;
    s.drive = r.drive;
    s.dir.assign(r.comps.begin(), r.comps.end() - 1);
    if (FindDir(*impl_, s.drive, s.dir) == nullptr) return -wm::kErrPathNotFound;
    s.fcb = FcbPattern(r.comps.back());
    s.attr = attr;
    impl_->searches.push_back(s);
    std::memset(dta.reserved, 0, sizeof dta.reserved);
    wm::PutLe32(dta.reserved, uint32_t(impl_->searches.size()));
    std::memcpy(dta.reserved + 4, kSearchTag, sizeof kSearchTag);
    return int16_t(-NextMatch(*impl_, impl_->searches.back(), dta));
}

int16_t SimPc::DosFindNext(wm::FindData& dta) {
    if (int16_t e = BeginOp(*this, *impl_, Op::FindNext)) return int16_t(-e);
    uint32_t id = wm::GetLe32(dta.reserved);
    if (std::memcmp(dta.reserved + 4, kSearchTag, sizeof kSearchTag) != 0 || id == 0 ||
        id > impl_->searches.size()) {
        return -wm::kErrNoMoreFiles;
    }
    return int16_t(-NextMatch(*impl_, impl_->searches[id - 1], dta));
}

}  // namespace wm::sim
