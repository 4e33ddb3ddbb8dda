// The checks before the first change, on DOS machines, each run compared
// with the simulated PC: a read-only WM.EXE stops an upgrade with the old
// installation untouched, and a drive of 32 KB clusters holds the files
// exactly when the rule says so.
//
// Where the machines differ from a real DOS:
// - DOSBox's host folder drive (C:) reports every file as an archive file,
//   never read-only, whatever the host's permission bits, so the read-only
//   case runs on DOSBox-X's FAT floppy, where mtools sets the bit.
// - DOSBox-X's delete ignores the read-only bit, so there the check is what
//   stops the upgrade, as on a real DOS where the extraction could not
//   replace the file either.
// - DOSBox's "mount -size" reports the free clusters it is given, however
//   much is written, so there the F10 check alone decides; DOSBox-X's floppy
//   of 32 KB clusters really runs out, which shows the rule exact.
#include <gtest/gtest.h>

#include "dos_cases.h"
#include "wmrelease/release_file.h"

namespace wm::dostest {
namespace {

constexpr int kClusterSectors = 64;
constexpr uint32_t kCluster = kClusterSectors * 512;

uint32_t Clusters(uint64_t bytes) { return uint32_t((bytes + kCluster - 1) / kCluster); }

// The clusters the eighteen entries and the settings file take.
uint32_t ReleaseClusters(const std::string& settings) {
    std::string error;
    const auto dir = wmrelease::ReadDirectory(wmrelease::Bytes(Release().begin(), Release().end()), &error);
    EXPECT_TRUE(dir) << error;
    uint32_t n = Clusters(settings.size());
    for (const auto& e : dir->entries) n += Clusters(uint64_t(e.size));
    return n;
}

std::string ScreenRow(const DosOutcome& out, int row) {
    std::string s;
    for (int col = 0; col < 80; ++col) s += char(out.screen[size_t(row * 80 + col) * 2]);
    return s;
}

// Every file below dir (e.g. "A:\WENDMOOR\") with its bytes.
std::map<std::string, Bytes> Below(const std::map<std::string, FileState>& files, const std::string& dir) {
    std::map<std::string, Bytes> out;
    for (const auto& [path, f] : files)
        if (path.rfind(dir, 0) == 0) out[path] = f.bytes;
    return out;
}
std::map<std::string, Bytes> Below(const std::map<std::string, Bytes>& files, const std::string& dir) {
    std::map<std::string, Bytes> out;
    for (const auto& [path, bytes] : files)
        if (path.rfind(dir, 0) == 0) out[path] = bytes;
    return out;
}

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

DosRun NewInstallation(char drive) {
    DosRun run = Base();
    const std::string dir = std::string(1, drive) + ":\\WENDMOOR";
    run.files[dir + "\\README.TXT"] = "the user's own file\r\n";  // the folder is there already
    run.keys = kToInstallDir + dir + kF10;
    run.floppyA = drive == 'A';
    return run;
}

// The settings file the installation writes into its folder.
std::string Settings(const DosRun& run, char drive) {
    const bool upgrade = run.files.count("C:\\WENDMOR.INS") != 0;
    return std::string(upgrade ? "C:" : "C:\\") + "\r\n" + drive + ":\\WENDMOOR\r\n";
}

// ---- A read-only WM.EXE ------------------------------------------------------------

TEST(PreflightOnDosBoxX, AReadOnlyWmExeStopsTheUpgradeWithTheOldInstallationUntouched) {
    SkipOrFail(DosBoxXMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    DosRun run = Upgrade("A", true);
    run.files["A:\\WENDMOOR\\WENDMOR.INS"] = "C:\r\nA:\\WENDMOOR\r\n";
    run.readOnly.insert("A:\\WENDMOOR\\WM.EXE");

    const DosOutcome dos = RunOnDosBoxX(run);
    const DosOutcome sim = RunOnSim(run);

    EXPECT_EQ(Differences(dos, sim), "") << dos.log;
    EXPECT_EQ(dos.exitCode, 200);
    const std::string line = "WM.EXE is read-only: clear its read-only attribute (ATTRIB -R) and run the installation again";
    EXPECT_EQ(ScreenRow(dos, 0), line.substr(0, 80));
    EXPECT_EQ(ScreenRow(dos, 1), Padded(line.substr(80)));
    EXPECT_EQ(ScreenRow(dos, 2), Padded(""));
    EXPECT_EQ(Below(dos.files, "A:\\WENDMOOR\\"), Below(run.files, "A:\\WENDMOOR\\"));
    ASSERT_TRUE(dos.files.count("A:\\WENDMOOR\\WM.EXE"));
    EXPECT_TRUE(dos.files.at("A:\\WENDMOOR\\WM.EXE").attr.value_or(0) & 0x01);
    EXPECT_TRUE(dos.ring.empty());
}

// ---- 32 KB clusters -------------------------------------------------------------------

struct ClusterCase {
    const char* name;
    bool upgrade;
    int delta;  // free clusters beyond the need
};
void PrintTo(const ClusterCase& c, std::ostream* os) { *os << c.name; }

// The free clusters an installation needs: the entries and the settings
// file, less what an upgrade's clean-up frees first (the old WM.EXE and
// WMEDIT.EXE), plus what its export adds before the re-check (WENDMOR.AUT;
// the new backup takes the earlier one's place).
uint32_t Need(const DosRun& run, char drive, bool upgrade) {
    const uint32_t release = ReleaseClusters(Settings(run, drive));
    if (!upgrade) return release;
    const std::string dir = std::string(1, drive) + ":\\WENDMOOR\\";
    return release - Clusters(run.files.at(dir + "WM.EXE").size()) - Clusters(run.files.at(dir + "WMEDIT.EXE").size()) +
           Clusters(sizeof kExportText - 1);
}

// atRecheck: the refusal comes at the upgrade's re-check; shortK: the figure.
void ExpectOutcome(const ClusterCase& c, const DosRun& run, const DosOutcome& dos, char drive, bool atRecheck,
                   int shortK) {
    const std::string dir = std::string(1, drive) + ":\\WENDMOOR\\";
    const std::string line = "Insufficient disk space, an additional " + std::to_string(shortK) + "k is required.";
    if (c.delta >= 0) {
        EXPECT_EQ(dos.exitCode, 0);
        for (const char* name : {"WM.EXE", "WMUTIL.EXE", "WMHELP.IDX"}) EXPECT_TRUE(dos.files.count(dir + name)) << name;
        return;
    }
    EXPECT_EQ(dos.exitCode, 200);
    EXPECT_EQ(ScreenRow(dos, 0).substr(0, line.size()), line);
    if (atRecheck) {
        // Refused at the re-check: exported and backed up, nothing deleted, no new file.
        std::map<std::string, Bytes> expected = Below(run.files, dir);
        expected[dir + "WENDMOR.AUT"] = kExportText;
        expected[dir + "OLD-CFG.ZIP"] = kZipText;
        EXPECT_EQ(Below(dos.files, dir), expected);
        EXPECT_EQ(ScreenRow(dos, 5).substr(5, 47), "The software is being upgraded to version 3000.");
    } else {
        // Refused at F10, on a cleared screen: nothing run, nothing changed.
        EXPECT_EQ(Below(dos.files, dir), Below(run.files, dir));
        EXPECT_EQ(ScreenRow(dos, 0), Padded(line));
        EXPECT_EQ(ScreenRow(dos, 1), Padded(""));
    }
}

const ClusterCase kClusterCases[] = {
    {"NewExactlyEnough", false, 0},
    {"NewOneClusterShort", false, -1},
    {"UpgradeExactlyEnough", true, 0},
    {"UpgradeOneClusterShort", true, -1},
    {"UpgradeTwoClustersShort", true, -2},
};

class ClustersOnDosBox : public ::testing::TestWithParam<ClusterCase> {};
class ClustersOnDosBoxX : public ::testing::TestWithParam<ClusterCase> {};

// A FAT floppy of 32 KB clusters, the rest of it filled: the files really
// run out where the rule says.
TEST_P(ClustersOnDosBoxX, TheRuleHoldsExactlyOnAFatDisk) {
    SkipOrFail(DosBoxXMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    const ClusterCase& c = GetParam();
    DosRun run = c.upgrade ? Upgrade("A", true) : NewInstallation('A');
    run.floppyClusterSectors = kClusterSectors;
    run.floppyFreeClusters = uint16_t(int(Need(run, 'A', c.upgrade)) + c.delta);

    const DosOutcome dos = RunOnDosBoxX(run);
    const DosOutcome sim = RunOnSim(run);

    EXPECT_EQ(Differences(dos, sim), "") << dos.log;
    // The export's cluster is taken after F10: one short shows at the
    // re-check, two short already at F10.
    ExpectOutcome(c, run, dos, 'A', c.upgrade && c.delta == -1, 32);
}

// C: reports 32 KB clusters, as many free as asked, whatever is written.
TEST_P(ClustersOnDosBox, TheF10CheckCountsWholeClusters) {
    SkipOrFail(DosBoxMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    const ClusterCase& c = GetParam();
    DosRun run = c.upgrade ? Upgrade("C", true) : NewInstallation('C');
    // The reported free clusters never fall, so the export takes none.
    const uint32_t need = Need(run, 'C', c.upgrade) - (c.upgrade ? Clusters(sizeof kExportText - 1) : 0);
    run.sectorsPerCluster = kClusterSectors;
    run.freeClusters = uint16_t(int(need) + c.delta);

    const DosOutcome dos = RunOnDosBox(run);
    const DosOutcome sim = RunOnSim(run);

    EXPECT_EQ(Differences(dos, sim), "") << dos.log;
    ExpectOutcome(c, run, dos, 'C', false, 32 * -c.delta);
}

std::string CaseName(const ::testing::TestParamInfo<ClusterCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Release, ClustersOnDosBox, ::testing::ValuesIn(kClusterCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Release, ClustersOnDosBoxX, ::testing::ValuesIn(kClusterCases), CaseName);

}  // namespace
}  // namespace wm::dostest
