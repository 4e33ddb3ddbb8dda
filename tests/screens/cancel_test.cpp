// Esc on each screen that offers a cancel ends the run with exit code 0 and
// the cancel line alone on a cleared screen.
#include "screens/support.h"

namespace wm::test {
namespace {

struct CancelCase {
    const char* name;
    void (*prepare)(sim::SimPc&);
};

const CancelCase kCases[] = {
    {"OnTheTerms",
     [](sim::SimPc& s) {
         s.TypeText(" ");
         TypeEsc(s);
     }},
    {"OnTheTermsWithAgreeTyped",
     [](sim::SimPc& s) {
         s.TypeText(" ");
         s.TypeText("AGREE\x1b");
     }},
    {"OnTheIntegrityWarning",
     [](sim::SimPc& s) {
         s.PutFile("C:\\DISK\\WM3000A3.ZIP", TamperedArchive(std::string(5000, 'z')));
         s.TypeText(" ");
         s.TypeText("agree\r");
         TypeF10(s);
         TypeEsc(s);
     }},
    {"OnTheInstallDirectory",
     [](sim::SimPc& s) {
         TypeUpToInstallDir(s);
         s.TypeText("C:\\WM");
         TypeEsc(s);
     }},
};

class Cancel : public WholeRun, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(Cancel, EndsWithTheCancelLineAndExitCodeZero) {
    GetParam().prepare(sim);
    const auto result = Run();
    ASSERT_TRUE(result.exited) << (result.outOfKeys ? "out of keys" : "returned");
    EXPECT_EQ(result.code, 0);

    ScreenModel m;
    m.Put(0, 0, "Wendmoor installation cancelled.", kWhite);
    const Shot end = Capture(sim);
    EXPECT_TRUE(SameScreen(end, m));
    EXPECT_EQ(end.cursorRow, 1);
    EXPECT_EQ(end.cursorCol, 0);
    EXPECT_EQ(end.cursorShape, 0x0607);
    EXPECT_FALSE(sim.Exists("C:\\WM"));
    EXPECT_FALSE(sim.Exists("C:\\DISK\\WENDMOR.INS"));
}

INSTANTIATE_TEST_SUITE_P(Screens, Cancel, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wm::test
