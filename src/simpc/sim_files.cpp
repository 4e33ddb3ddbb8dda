// The simulated PC's drives: the test's own view of them, and the drive
// back-end the DOS layer carries its services out on (an in-memory tree of
// entries, free space, commits). Sections: the tree; the test's view;
// drives; files as the test puts and finds them; the back-end.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "simpc/sim_state.h"

namespace wm::sim {

namespace {

// ---- The tree ----------------------------------------------------------------------

std::shared_ptr<Node> NewNode(const SimPc::Impl& m, const std::string& name, bool isDir, uint8_t attr) {
    auto node = std::make_shared<Node>();
    node->isDir = isDir;
    node->name = name;
    node->attr = attr;
    node->date = m.clockDate;
    node->time = m.clockTime;
    return node;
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

// The entry the layer's place names, or nullptr.
std::shared_ptr<Node> NodeOf(const SimPc::Impl& m, int drive, const char* at) {
    if (!m.drives[drive]) return nullptr;
    std::shared_ptr<Node> node = m.drives[drive]->root;
    for (const std::string& name : SplitPlace(at)) {
        if (!node->isDir) return nullptr;
        auto it = node->children.find(name);
        if (it == node->children.end()) return nullptr;
        node = it->second;
    }
    return node;
}

// The directory that holds the place's last entry.
Node& ParentOf(const SimPc::Impl& m, const wm::DiskPlace& p) {
    const std::string dir(p.at, p.nameAt - 1);
    return *NodeOf(m, p.drive, dir.c_str());
}

wm::DiskEntry EntryOf(const Node& node) {
    const auto attr = uint8_t(node.attr | (node.isDir ? wm::kAttrDirectory : 0));
    return wm::DiskEntry{attr, false, node.isDir ? 0 : uint32_t(node.data.size()), node.date, node.time};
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

Resolved MustResolve(const SimPc& pc, const SimPc::Impl& m, const std::string& path) {
    Resolved r = Resolve(pc, m, path.c_str());
    if (r.error != 0 || r.lastInvalid) throw std::invalid_argument("not a usable DOS path: " + path);
    return r;
}

// The entry at a path, or nullptr (the root is a directory entry too).
std::shared_ptr<Node> NodeAt(const SimPc& pc, const SimPc::Impl& m, const std::string& path) {
    Resolved r = MustResolve(pc, m, path);
    if (r.comps.empty()) return m.drives[r.drive]->root;
    std::vector<std::string> dir(r.comps.begin(), r.comps.end() - 1);
    Node* parent = FindDir(m, r.drive, dir);
    if (parent == nullptr) return nullptr;
    auto it = parent->children.find(r.comps.back());
    return it == parent->children.end() ? nullptr : it->second;
}

const Node& ExistingNode(const SimPc& pc, const SimPc::Impl& m, const std::string& path) {
    auto node = NodeAt(pc, m, path);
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
    SetDriveCwd(uint8_t(LetterIndex(letter)), "");
}

void SimPc::RemoveDrive(char letter) {
    int index = LetterIndex(letter);
    if (index == CurrentDriveIndex()) throw std::invalid_argument("the current drive cannot go");
    for (int16_t h = wm::kFirstFileHandle; h < wm::kHandleCount; ++h) {
        if (OpenHandle(h) != nullptr && OpenHandle(h)->drive == index)
            throw std::invalid_argument("a file is open on the drive");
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
    Resolved r = MustResolve(*this, *impl_, path);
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
    Resolved r = MustResolve(*this, *impl_, path);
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

bool SimPc::Exists(const std::string& path) const { return NodeAt(*this, *impl_, path) != nullptr; }

bool SimPc::IsDir(const std::string& path) const {
    auto node = NodeAt(*this, *impl_, path);
    return node && node->isDir;
}

std::optional<std::string> SimPc::FileBytes(const std::string& path) const {
    auto node = NodeAt(*this, *impl_, path);
    if (!node || node->isDir) return std::nullopt;
    return node->data;
}

uint8_t SimPc::Attr(const std::string& path) const { return ExistingNode(*this, *impl_, path).attr; }
uint16_t SimPc::FileDate(const std::string& path) const { return ExistingNode(*this, *impl_, path).date; }
uint16_t SimPc::FileTime(const std::string& path) const { return ExistingNode(*this, *impl_, path).time; }

std::vector<std::string> SimPc::ListDir(const std::string& path) const {
    const Node& dir = ExistingNode(*this, *impl_, path);
    if (!dir.isDir) throw std::invalid_argument("not a directory: " + path);
    std::vector<std::string> names;
    for (const auto& [name, child] : dir.children) names.push_back(name);
    return names;
}

void SimPc::SetCurrentDir(const std::string& path) {
    Resolved r = MustResolve(*this, *impl_, path);
    if (FindDir(*impl_, r.drive, r.comps) == nullptr) throw std::invalid_argument("no such directory: " + path);
    std::string below;
    for (const std::string& name : r.comps) below += (below.empty() ? "" : "/") + name;
    SetCurrentDriveIndex(uint8_t(r.drive));
    SetDriveCwd(uint8_t(r.drive), below.c_str());
}

std::string SimPc::CurrentDir() const {
    const uint8_t d = CurrentDriveIndex();
    return DrivePath(d, SplitPlace(DriveCwd(d)));
}

void SimPc::SetClock(uint16_t date, uint16_t time) {
    impl_->clockDate = date;
    impl_->clockTime = time;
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
    ForgetOpenFiles();
    for (auto& node : impl_->open) node.reset();
    for (auto& d : impl_->drives)
        if (d) EmptyUncommitted(*d, *d->root);
    ForgetKeys();
}

int16_t SimPc::DosRename(const char* from, const char* to) {
    const int16_t result = wm::DiskPc::DosRename(from, to);
    if (result == 0) impl_->renames.push_back(RenameCall{from, to, impl_->renamedCommitted});
    return result;
}

bool SimPc::CdRomDrive(uint8_t drive) {
    Touch(*impl_);
    return drive < 26 && impl_->drives[drive] && impl_->drives[drive]->kind.cdRom;
}

// ---- The back-end --------------------------------------------------------------------
// Places are the layer's "/NAME/NAME" below a root of "" on every drive.

int16_t SimPc::DiskCallBegins(wm::DosCall call) { return BeginOp(*this, *impl_, call); }
void SimPc::DiskTouched() { Touch(*impl_); }
bool SimPc::DiskPresent(int drive) { return impl_->drives[drive].has_value(); }
void SimPc::DiskRoot(wm::DiskPlace& place) { place.at[0] = 0; }

int16_t SimPc::DiskFind(wm::DiskPlace& place, const char* name, bool) {
    std::shared_ptr<Node> dir = NodeOf(*impl_, place.drive, place.at);
    if (!dir || !dir->isDir || !place.Append(name, std::strlen(name))) return -wm::kErrPathNotFound;
    auto it = dir->children.find(name);
    place.exists = it != dir->children.end();
    if (place.exists) place.entry = EntryOf(*it->second);
    return 0;
}

void SimPc::DiskStat(wm::DiskPlace& place) {
    std::shared_ptr<Node> node = NodeOf(*impl_, place.drive, place.at);
    place.exists = node != nullptr;
    if (node) place.entry = EntryOf(*node);
}

bool SimPc::DiskDosText(const char* below, char* out, size_t size) {
    const size_t n = std::strlen(below);
    if (n >= size) return false;
    std::replace_copy(below, below + n + 1, out, '/', '\\');
    return true;
}

bool SimPc::DiskList(const wm::DiskPlace& dir, wm::DiskSeen seen, void* search) {
    std::shared_ptr<Node> node = NodeOf(*impl_, dir.drive, dir.at);
    if (!node || !node->isDir) return false;
    for (const auto& [name, child] : node->children) seen(search, name.c_str());
    return true;
}

int16_t SimPc::DiskMakeDir(const wm::DiskPlace& place) {
    if (impl_->drives[place.drive]->readOnly) return -wm::kErrAccessDenied;
    ParentOf(*impl_, place).children[place.Name()] = NewNode(*impl_, place.Name(), true, wm::kAttrDirectory);
    return 0;
}

int16_t SimPc::DiskRemove(const wm::DiskPlace& place) {
    Drive& d = *impl_->drives[place.drive];
    if (d.readOnly) return -wm::kErrAccessDenied;
    Node& parent = ParentOf(*impl_, place);
    d.freeBytes += d.Held(parent.children.at(place.Name())->data.size());
    parent.children.erase(place.Name());
    return 0;
}

int16_t SimPc::DiskRename(const wm::DiskPlace& from, const wm::DiskPlace& to) {
    if (impl_->drives[from.drive]->readOnly) return -wm::kErrAccessDenied;
    Node& source = ParentOf(*impl_, from);
    std::shared_ptr<Node> node = source.children.at(from.Name());
    source.children.erase(from.Name());
    node->name = to.Name();
    ParentOf(*impl_, to).children[to.Name()] = node;
    impl_->renamedCommitted = node->committed;
    return 0;
}

int16_t SimPc::DiskSetAttr(const wm::DiskPlace& place, uint8_t attr) {
    if (impl_->drives[place.drive]->readOnly) return -wm::kErrAccessDenied;
    Node& node = *ParentOf(*impl_, place).children.at(place.Name());
    node.attr = uint8_t((node.attr & wm::kAttrDirectory) | attr);
    return 0;
}

int16_t SimPc::DiskOpen(int16_t handle, const wm::DiskPlace& place, uint8_t access, bool create, uint8_t attr) {
    Drive& d = *impl_->drives[place.drive];
    if ((create || access != wm::kOpenRead) && d.readOnly) return -wm::kErrAccessDenied;
    Node& parent = ParentOf(*impl_, place);
    std::shared_ptr<Node>& node = parent.children[place.Name()];
    if (create) {
        if (node) {
            Resize(d, *node, 0);
            node->committed = false;
            node->date = impl_->clockDate;
            node->time = impl_->clockTime;
        } else {
            node = NewNode(*impl_, place.Name(), false, 0);
        }
        node->attr = attr;
    }
    impl_->open[handle] = node;
    return 0;
}

int32_t SimPc::DiskRead(int16_t handle, uint32_t at, uint16_t count, void* buf) {
    const std::string& data = impl_->open[handle]->data;
    if (at >= data.size()) return 0;
    size_t n = std::min<size_t>(count, data.size() - at);
    if (impl_->shortLimit) n = std::min<size_t>(n, *impl_->shortLimit);
    std::memcpy(buf, data.data() + at, n);
    return int32_t(n);
}

int32_t SimPc::DiskWrite(int16_t handle, uint32_t at, uint16_t count, const void* buf) {
    Node& file = *impl_->open[handle];
    Drive& d = *impl_->drives[OpenHandle(handle)->drive];
    file.committed = false;
    if (count == 0) {
        Resize(d, file, at);
        return 0;
    }
    const uint16_t n = impl_->shortLimit ? std::min(count, *impl_->shortLimit) : count;
    return int32_t(PutBytes(d, file, at, buf, n));
}

int16_t SimPc::DiskSize(int16_t handle, uint32_t& size) {
    size = uint32_t(impl_->open[handle]->data.size());
    return 0;
}

int16_t SimPc::DiskCommit(int16_t handle) {
    impl_->open[handle]->committed = true;
    return 0;
}

int16_t SimPc::DiskClose(int16_t handle, const Handle& h) {
    Node& file = *impl_->open[handle];
    if (h.stamped) {
        file.date = h.date;
        file.time = h.time;
    } else if (h.written) {
        file.date = impl_->clockDate;
        file.time = impl_->clockTime;
    }
    impl_->open[handle].reset();
    return 0;
}

bool SimPc::DiskFreeSpace(int drive, wm::DiskFree& out) {
    const Drive& dr = *impl_->drives[drive];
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

int16_t SimPc::DiskRemovable(int drive) {
    const DriveKind& kind = impl_->drives[drive]->kind;
    if (kind.remote) return -wm::kErrInvalidFunction;
    return kind.removable ? 0 : 1;
}

}  // namespace wm::sim
