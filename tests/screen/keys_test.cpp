// Key input: reading key codes, dropping waiting keys, a field's exit keys.
#include <iterator>
#include <vector>

#include "screen/keys.h"
#include "screen_fixture.h"

namespace wm::screentest {
namespace {

using KeysTest = ScreenTest;

TEST_F(KeysTest, FieldExitKeys) {
    for (int key = 0; key < 256; ++key) {
        const bool exit = key == 13 || key == 14 || key == 25 || key == 27 || (key >= 187 && key <= 196) ||
                          key == 200 || key == 201 || key == 208 || key == 209;
        EXPECT_EQ(IsFieldExitKey(uint8_t(key)), exit) << "key " << key;
    }
}

TEST_F(KeysTest, ReadKeyCodeGivesOneBytePerKeystroke) {
    struct Case {
        sim::Key key;
        uint8_t code;
    };
    const Case cases[] = {
        {K('a'), 'a'}, {K(3), 3},     {K(13), 13},  {K(27), 27},   {K(200), 200}, {K(255), 255},
        {X(59), 187},  {X(68), 196},  {X(83), 211}, {X(1), 129},   {X(127), 255}, {X(128), 0},
        {X(200), 0},   {X(15), 143},
    };
    for (const Case& c : cases) sim.TypeKey(c.key);
    std::vector<uint8_t> codes;
    const auto run = sim.Run([&] {
        for (size_t i = 0; i < std::size(cases); ++i) codes.push_back(ReadKeyCode());
    });
    EXPECT_FALSE(run.exited);  // Ctrl+C ends nothing
    EXPECT_FALSE(run.outOfKeys);
    ASSERT_EQ(codes.size(), std::size(cases));
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], cases[i].code) << "key " << i;
}

TEST_F(KeysTest, DiscardWaitingKeysReadsOnlyWhatIsAlreadyTyped) {
    sim.PreloadRing(std::vector<sim::Key>{K('a'), X(68), K(13)});
    sim.TypeText("later");
    uint8_t next = 0;
    const auto run = sim.Run([&] {
        DiscardWaitingKeys();
        next = ReadKeyCode();
    });
    EXPECT_FALSE(run.outOfKeys);
    EXPECT_EQ(next, 'l');
    EXPECT_EQ(sim.ScriptedKeysLeft(), 0u);
    EXPECT_EQ(sim.RingKeys().size(), 4u);  // "ater"
}

}  // namespace
}  // namespace wm::screentest
