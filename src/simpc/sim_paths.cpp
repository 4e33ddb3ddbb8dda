// DOS paths and names: 8.3 canonical names, the blank-padded form that
// wildcard matching works on, and paths taken apart against the drives.
#include <cstring>

#include "pc/dos_names.h"
#include "pc/dos_paths.h"
#include "simpc/sim_state.h"

namespace wm::sim {

namespace {

std::string UpperCopy(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = wm::DosUpper(c);
    return out;
}

bool IsNameChar(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && std::strchr(" *?\"/\\[]:|<>+=;,.", c) == nullptr;
}

}  // namespace

std::optional<std::string> CanonicalName(const std::string& raw) {
    size_t dot = raw.find('.');
    std::string name = raw.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : raw.substr(dot + 1);
    if (name.empty()) return std::nullopt;
    for (char c : name + ext) {
        if (!IsNameChar(c)) return std::nullopt;  // a second dot included
    }
    name = UpperCopy(name.substr(0, 8));
    ext = UpperCopy(ext.substr(0, 3));
    return ext.empty() ? name : name + "." + ext;
}

std::string FcbName(const std::string& name) {
    std::string out(11, ' ');
    if (name == "." || name == "..") {
        out.replace(0, name.size(), name);
        return out;
    }
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    out.replace(0, base.size(), base);
    if (dot != std::string::npos) {
        std::string ext = name.substr(dot + 1);
        out.replace(8, ext.size(), ext);
    }
    return out;
}

std::string FcbPattern(const std::string& pattern) {
    char fcb[11];
    wm::FcbPattern(pattern.c_str(), fcb);
    return std::string(fcb, sizeof fcb);
}

bool FcbMatch(const std::string& fcbPattern, const std::string& fcbName) {
    return wm::FcbMatches(fcbPattern.data(), fcbName.data());
}

namespace {

// The in-memory tree's names as the shared path walk goes through them.
struct SimWalk {
    const std::vector<std::string>& cwd;
    Resolved& r;

    int16_t FromCurrent() {
        r.comps = cwd;
        return 0;
    }
    bool Up() {
        if (r.comps.empty()) return false;
        r.comps.pop_back();
        return true;
    }
    int16_t Pattern(const char* part) {
        r.comps.push_back(UpperCopy(part));
        return 0;
    }
    int16_t Name(const char* part, bool last) {
        if (auto canonical = CanonicalName(part)) {
            r.comps.push_back(*canonical);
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

Resolved Resolve(const SimPc::Impl& m, const char* path, bool lastIsPattern) {
    Resolved r;
    const char* p = path ? path : "";
    const int drive = wm::DosPathDrive(p, m.currentDrive, [&m](int d) { return m.drives[d].has_value(); });
    if (drive < 0) {
        r.error = wm::kErrPathNotFound;
        return r;
    }
    r.drive = drive;
    SimWalk w{m.drives[drive]->cwd, r};
    if (const int16_t e = wm::DosWalkPath(p, lastIsPattern, w); e != 0) r.error = -e;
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
