// The test's paths: taken apart by their text against the drives and the
// DOS layer's current directories, each component a DOS name.
#include <cstring>

#include "doslayer/dos_paths.h"
#include "simpc/sim_state.h"

namespace wm::sim {

namespace {

// The components of a path as the shared path walk hands them over.
struct TextWalk {
    Resolved& r;
    const char* cwd;

    int16_t FromCurrent() {
        r.comps = SplitPlace(cwd);
        return 0;
    }
    bool Up() {
        if (r.comps.empty()) return false;
        r.comps.pop_back();
        return true;
    }
    int16_t Pattern(const char*) { return -wm::kErrPathNotFound; }
    int16_t Name(const char* part, bool last) {
        char canonical[13];
        if (wm::DosCanonicalName(part, canonical)) {
            r.comps.push_back(canonical);
        } else if (last) {
            r.comps.push_back(part);
            r.lastInvalid = true;
        } else {
            return -wm::kErrPathNotFound;
        }
        return 0;
    }
};

}  // namespace

std::vector<std::string> SplitPlace(const char* at) {
    std::vector<std::string> comps;
    for (const char* p = at; *p != 0;) {
        if (*p == '/') ++p;
        const char* end = std::strchr(p, '/');
        const size_t n = end != nullptr ? size_t(end - p) : std::strlen(p);
        if (n > 0) comps.emplace_back(p, n);
        p += n;
    }
    return comps;
}

Resolved Resolve(const SimPc& pc, const SimPc::Impl& m, const char* path) {
    Resolved r;
    const char* p = path ? path : "";
    const int drive = wm::DosPathDrive(p, pc.CurrentDriveIndex(), [&m](int d) { return m.drives[d].has_value(); });
    if (drive < 0) {
        r.error = wm::kErrPathNotFound;
        return r;
    }
    r.drive = drive;
    TextWalk w{r, pc.DriveCwd(uint8_t(drive))};
    if (const int16_t e = wm::DosWalkPath(p, false, w); e != 0) r.error = -e;
    return r;
}

Node* FindDir(const SimPc::Impl& m, int drive, const std::vector<std::string>& comps) {
    if (!m.drives[drive]) return nullptr;
    Node* dir = m.drives[drive]->root.get();
    for (const std::string& name : comps) {
        auto it = dir->children.find(name);
        if (it == dir->children.end() || !it->second->isDir) return nullptr;
        dir = it->second.get();
    }
    return dir;
}

std::string DrivePath(int drive, const std::vector<std::string>& comps) {
    std::string out = {char('A' + drive), ':', '\\'};
    for (size_t i = 0; i < comps.size(); ++i) {
        if (i > 0) out += '\\';
        out += comps[i];
    }
    return out;
}

}  // namespace wm::sim
