// What the integrity tests share: the four sums computed a second way (bit by
// bit from the polynomial, with blocks and skips written out plainly), and
// archives made of a body and a check record.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "payload/format.h"

namespace wm::test {

using Sums = std::array<uint16_t, 4>;

// One CRC-16/XMODEM step without the table.
inline uint16_t BitwiseCrc(uint16_t reg, uint8_t byte) {
    reg = uint16_t(reg ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) reg = uint16_t(reg & 0x8000 ? (reg << 1) ^ 0x1021 : reg << 1);
    return reg;
}

// The four sums over bytes[0 .. n-1]: blocks of 16384, a byte left out of
// sum k where its in-block position (from 1) has sum k's skip as low 8 bits,
// the mask after every block.
inline Sums ReferenceSums(const std::string& bytes, size_t n) {
    Sums sums;
    for (int k = 0; k < 4; ++k) {
        uint16_t reg = kSumParameters[k].seed;
        for (size_t start = 0; start < n; start += kSumBlockSize) {
            const size_t end = start + kSumBlockSize < n ? start + kSumBlockSize : n;
            for (size_t p = start; p < end; ++p)
                if ((p - start + 1) % 256 != kSumParameters[k].skip) reg = BitwiseCrc(reg, uint8_t(bytes[p]));
            reg ^= kSumParameters[k].mask;
        }
        sums[size_t(k)] = reg;
    }
    return sums;
}

inline Sums AsSums(const uint16_t (&sums)[4]) { return {sums[0], sums[1], sums[2], sums[3]}; }

inline Sums Seeds() {
    return {kSumParameters[0].seed, kSumParameters[1].seed, kSumParameters[2].seed, kSumParameters[3].seed};
}

inline std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// body followed by a 70-byte record: "TEST!", the length field, the four
// check fields, then filler.
inline std::string WithRecord(const std::string& body, const std::string& lengthField, const Sums& checks) {
    std::string record = "TEST!" + lengthField;
    for (uint16_t c : checks) record += Hex(c, 4);
    record.resize(size_t(kRecordBack), '.');
    return body + record;
}

// body with the record the release process writes for it.
inline std::string Stamped(const std::string& body) {
    return WithRecord(body, Hex(uint32_t(body.size() + 2), 5), ReferenceSums(body, body.size()));
}

// n bytes of a fixed pseudo-random pattern.
inline std::string Noise(size_t n, uint32_t seed = 1) {
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    return bytes;
}

}  // namespace wm::test
