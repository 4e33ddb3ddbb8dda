// The text fitting operations.
#include <functional>

#include "screen/text_fit.h"
#include "screen_fixture.h"

namespace wm::screentest {
namespace {

TEST(TextOperations, Table) {
    const std::string sixty = "C:\\A-DIRECTORY-NAME-THAT-IS-LONGER-THAN-THE-FIELD-OF-56-COLS";
    ASSERT_EQ(sixty.size(), 60u);
    const std::string prompt = "Press any key to begin installation procedure";
    struct Case {
        const char* what;
        std::function<Text()> run;
        std::string expected;
    };
    const Case cases[] = {
        {"upper: letters only", [] { return UpperCopy(T("abc xyz, Hello! `{@[")); }, "ABC XYZ, HELLO! `{@["},
        {"upper: accented letters stay", [] { return UpperCopy(T("\x81\x82\x84z")); }, "\x81\x82\x84Z"},
        {"trim: underscores and blank", [] { return TrimTrailing(T("C:\\WM__ ")); }, "C:\\WM"},
        {"trim: blanks only", [] { return TrimTrailing(T("     ")); }, ""},
        {"trim: inside stays", [] { return TrimTrailing(T("a _b")); }, "a _b"},
        {"trim: mixed run", [] { return TrimTrailing(T("a_ _ ")); }, "a"},
        {"trim: empty", [] { return TrimTrailing(T("")); }, ""},
        {"repeat: none", [] { return RepeatChar('-', 0); }, ""},
        {"repeat: three", [] { return RepeatChar('x', 3); }, "xxx"},
        {"repeat: 255", [] { return RepeatChar(' ', 255); }, Rep(' ', 255)},
        {"pad/cut: cut 60 to 56", [&] { return PadCut(T(sixty), 56); }, sixty.substr(0, 56)},
        {"pad/cut: pad 10 to 56", [] { return PadCut(T("C:\\WENDMOR"), 56); }, "C:\\WENDMOR" + Rep(' ', 46)},
        {"pad/cut: equal", [] { return PadCut(T("AGREE"), 5); }, "AGREE"},
        {"pad/cut: to 0", [] { return PadCut(T("abc"), 0); }, ""},
        {"pad/cut: past 255", [] { return PadCut(T("abc"), 300); }, "abc" + Rep(' ', 252)},
        {"centre: three trailing", [] { return CentreText(T("abc   ")); }, "  abc "},
        {"centre: none trailing", [] { return CentreText(T("abc")); }, "abc"},
        {"centre: one trailing goes left", [] { return CentreText(T("ab ")); }, " ab"},
        {"centre: inner blanks stay", [] { return CentreText(T("a  b    ")); }, "  a  b  "},
        {"centre: the title prompt", [&] { return CentreText(PadCut(T(prompt), 80)); },
         Rep(' ', 18) + prompt + Rep(' ', 17)},
    };
    for (const Case& c : cases) EXPECT_EQ(S(c.run()), c.expected) << c.what;
}

}  // namespace
}  // namespace wm::screentest
