// Keys on the simulated PC: the BIOS ring in the data area, scripted batches
// typed when the program waits, extended keys through 07h, running out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simpc/sim_pc.h"

namespace wm::sim {
namespace {

std::string Chars(const std::vector<Key>& keys) {
    std::string s;
    for (Key k : keys) s += char(k.ch);
    return s;
}

// What the program reads with 07h until it has n characters.
std::string ReadKeys(SimPc& sim, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(sim.DosReadKey());
    return s;
}

TEST(Keys, TheRingLivesInTheBiosDataArea) {
    SimPc sim;
    uint8_t* bda = sim.BiosDataArea();
    EXPECT_EQ(GetLe16(bda + kBdaKeyHead), kBdaKeyRingStart);
    EXPECT_EQ(GetLe16(bda + kBdaKeyTail), kBdaKeyRingStart);
    EXPECT_FALSE(sim.BiosKeyWaiting());
    sim.PreloadRing({Key{'W', 0x11}, Key{0, 0x44}});
    EXPECT_EQ(GetLe16(bda + kBdaKeyTail), kBdaKeyRingStart + 4);
    EXPECT_EQ(bda[0x1E], 'W');
    EXPECT_EQ(bda[0x1F], 0x11);
    EXPECT_EQ(bda[0x21], 0x44);
    EXPECT_TRUE(sim.BiosKeyWaiting());
    EXPECT_EQ(sim.RingKeys().size(), 2u);  // waiting keys are not taken
    EXPECT_EQ(sim.DosReadKey(), 'W');
    EXPECT_EQ(sim.DosReadKey(), 0);  // an extended key: 0, then its scan code
    EXPECT_EQ(sim.DosReadKey(), 0x44);
    EXPECT_EQ(GetLe16(bda + kBdaKeyHead), kBdaKeyRingStart + 4);
    EXPECT_TRUE(sim.RingKeys().empty());
}

TEST(Keys, KeysStuffedByTheProgramAreRead) {
    SimPc sim;
    // As a program stuffs the ring itself: words at the tail, wrapping at 3Eh.
    uint8_t* bda = sim.BiosDataArea();
    PutLe16(bda + kBdaKeyHead, 0x3A);
    PutLe16(bda + kBdaKeyTail, 0x3A);
    for (char c : std::string("WM\r")) {
        uint16_t tail = GetLe16(bda + kBdaKeyTail);
        bda[tail] = uint8_t(c);
        bda[tail + 1] = 0;
        PutLe16(bda + kBdaKeyTail, tail + 2 == kBdaKeyRingEnd ? kBdaKeyRingStart : tail + 2);
    }
    EXPECT_EQ(Chars(sim.RingKeys()), "WM\r");
    EXPECT_EQ(ReadKeys(sim, 3), "WM\r");
}

TEST(Keys, TheRingHoldsFifteen) {
    SimPc sim;
    sim.PreloadRing(std::string(15, 'a'));
    EXPECT_THROW(sim.PreloadRing("b"), std::length_error);
    EXPECT_EQ(sim.RingKeys().size(), 15u);

    // A longer batch waits for room: each key read lets one more in.
    SimPc typed;
    typed.TypeText("abcdefghijklmnopqrst");
    EXPECT_EQ(typed.DosReadKey(), 'a');
    EXPECT_EQ(Chars(typed.RingKeys()), "bcdefghijklmnop");
    EXPECT_EQ(typed.ScriptedKeysLeft(), 4u);
    EXPECT_EQ(ReadKeys(typed, 19), "bcdefghijklmnopqrst");
}

TEST(Keys, BatchesAreTypedOnlyWhenTheProgramWaits) {
    SimPc sim;
    sim.TypeText("ab");
    sim.TypeExtended(0x44);
    sim.TypeKey(Key{27, 0x01});
    EXPECT_EQ(sim.ScriptedKeysLeft(), 4u);
    std::vector<std::pair<int, std::string>> waits;  // keys read so far, ring then
    sim.onKeyWait = [&](SimPc& s, int read) { waits.emplace_back(read, Chars(s.RingKeys())); };

    EXPECT_TRUE(sim.RingKeys().empty());
    EXPECT_EQ(sim.DosReadKey(), 'a');  // waits: the first batch is typed
    EXPECT_EQ(Chars(sim.RingKeys()), "b");
    // A "discard what is waiting" loop takes only what is in the ring.
    while (sim.BiosKeyWaiting()) sim.DosReadKey();
    EXPECT_EQ(sim.ScriptedKeysLeft(), 2u);
    // The next wait types F10 alone.
    EXPECT_EQ(sim.DosReadKey(), 0);
    EXPECT_TRUE(sim.RingKeys().empty());
    EXPECT_EQ(sim.DosReadKey(), 0x44);  // the scan code, no wait
    EXPECT_EQ(sim.DosReadKey(), 27);
    EXPECT_EQ(waits, (std::vector<std::pair<int, std::string>>{{0, ""}, {2, ""}, {3, ""}}));
}

TEST(Keys, PollingTwiceIsWaiting) {
    SimPc sim;
    sim.TypeText("x");
    int waits = 0;
    sim.onKeyWait = [&](SimPc&, int) { ++waits; };
    EXPECT_FALSE(sim.BiosKeyWaiting());  // the first poll types nothing
    EXPECT_EQ(sim.DosCurrentDrive(), 2);  // any other service in between...
    EXPECT_FALSE(sim.BiosKeyWaiting());   // ...starts the count again
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(sim.BiosKeyWaiting());  // second poll in a row: the program waits
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(sim.DosReadKey(), 'x');
    EXPECT_EQ(waits, 1);
}

TEST(Keys, AWaitHookMayType) {
    SimPc sim;
    sim.onKeyWait = [](SimPc& s, int read) {
        if (read < 2) s.TypeText(std::string(1, char('1' + read)));
    };
    auto r = sim.Run([&] {
        EXPECT_EQ(sim.DosReadKey(), '1');
        EXPECT_EQ(sim.DosReadKey(), '2');
        sim.DosReadKey();
        ADD_FAILURE() << "a third key was read";
    });
    EXPECT_TRUE(r.outOfKeys);
    EXPECT_FALSE(r.exited);
}

TEST(Keys, RunningOutEndsTheRun) {
    SimPc sim;
    sim.PreloadRing("k");
    sim.TypeText("");  // an empty batch types nothing
    int readKeys = 0;
    auto r = sim.Run([&] {
        for (;;) {
            sim.DosReadKey();
            ++readKeys;
        }
    });
    EXPECT_TRUE(r.outOfKeys);
    EXPECT_EQ(readKeys, 1);

    // A polling loop with nothing left to type ends too.
    r = sim.Run([&] {
        while (!sim.BiosKeyWaiting()) {
        }
        sim.DosExit(1);
    });
    EXPECT_TRUE(r.outOfKeys);
    EXPECT_FALSE(r.exited);
}

TEST(Keys, KeysCanArriveDuringAFileOperation) {
    SimPc sim;
    sim.onOp = [](SimPc& s, Op op) {
        if (op == Op::Create) s.PreloadRing("!");
    };
    EXPECT_FALSE(sim.BiosKeyWaiting());
    int16_t h = sim.DosCreate("C:\\X", 0);
    EXPECT_TRUE(sim.BiosKeyWaiting());
    EXPECT_EQ(sim.DosReadKey(), '!');
    EXPECT_EQ(sim.DosClose(h), 0);
}

TEST(KeysDeathTest, ARingWordOutsideTheRingStopsTheTest) {
    EXPECT_DEATH(
        {
            SimPc sim;
            PutLe16(sim.BiosDataArea() + kBdaKeyTail, 0xFE);
            sim.BiosKeyWaiting();
        },
        "tail is 00FEh");
}

}  // namespace
}  // namespace wm::sim
