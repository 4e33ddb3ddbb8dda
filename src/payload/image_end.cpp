// The end of the executable image, from the program file's own header. The
// installer finds its directory behind this end and the release builder puts
// it there, so both must read the header the same way: this one function.
#include "payload/image_end.h"

#include "payload/format.h"

namespace wm {

namespace {

// Past this end no release could follow the image: the directory's offset
// (rounded up to 16) and its 382 bytes would not fit a signed 32-bit size.
// Such a header is treated like an unknown one.
constexpr uint64_t kLargestImageEnd = uint64_t(INT32_MAX) - kDirectorySize - 15;

class Reader {
public:
    Reader(ReadAtFn read, void* context) : read_(read), context_(context) {}

    // Fills buf with n bytes at offset; false when any is missing.
    bool Get(uint64_t offset, uint8_t* buf, int32_t n) const {
        if (offset > uint64_t(INT32_MAX) - uint64_t(n)) return false;
        return read_(context_, int32_t(offset), buf, n) == n;
    }

private:
    ReadAtFn read_;
    void* context_;
};

// The largest end seen so far; false once one is out of range.
struct EndTracker {
    uint64_t end = 0;
    bool ok = true;

    void Extent(uint64_t offset, uint64_t size) {
        if (offset > kLargestImageEnd || size > kLargestImageEnd - offset) {
            ok = false;
            return;
        }
        if (offset + size > end) end = offset + size;
    }
    int32_t Result() const { return ok ? int32_t(end) : -1; }
};

// The fields of ELF32 and ELF64 headers that decide the extent, read through
// one table of offsets so the two classes share the walk below.
struct ElfLayout {
    int headerSize;
    int phoff, shoff;                  // in the file header
    int phentsize, phnum, shentsize, shnum;
    int wordSize;                      // 4 or 8: offsets and sizes
    int phEntryMin, pType, pOffset, pFilesz;
    int shEntryMin, shType, shOffset, shSize, shInfo;
};

constexpr ElfLayout kElf32 = {52, 28, 32, 42, 44, 46, 48, 4, 32, 0, 4, 16, 40, 4, 16, 20, 28};
constexpr ElfLayout kElf64 = {64, 32, 40, 54, 56, 58, 60, 8, 56, 0, 8, 32, 64, 4, 24, 32, 44};

constexpr uint32_t kPtNull = 0;
constexpr uint32_t kShtNull = 0;
constexpr uint32_t kShtNobits = 8;
constexpr uint16_t kPnXnum = 0xFFFF;  // the real segment count is in section 0

uint64_t Word(const uint8_t* p, int size) {
    return size == 8 ? uint64_t(GetLe32(p)) | (uint64_t(GetLe32(p + 4)) << 32) : GetLe32(p);
}

int32_t ElfImageEnd(const Reader& in, const uint8_t* header, const ElfLayout& f) {
    const uint64_t phoff = Word(header + f.phoff, f.wordSize);
    const uint64_t shoff = Word(header + f.shoff, f.wordSize);
    const uint16_t phentsize = GetLe16(header + f.phentsize);
    const uint16_t shentsize = GetLe16(header + f.shentsize);
    uint32_t phnum = GetLe16(header + f.phnum);
    uint32_t shnum = GetLe16(header + f.shnum);

    uint8_t entry[64];
    // Extended numbering: counts too large for the header's 16-bit fields
    // live in the first section header.
    if (shoff != 0 && (shnum == 0 || phnum == kPnXnum)) {
        if (shentsize < f.shEntryMin || !in.Get(shoff, entry, f.shEntryMin)) return -1;
        if (shnum == 0) {
            const uint64_t count = Word(entry + f.shSize, f.wordSize);
            if (count > 0xFFFFFFFFu) return -1;
            shnum = uint32_t(count);
        }
        if (phnum == kPnXnum) phnum = GetLe32(entry + f.shInfo);
    }

    EndTracker end;
    end.Extent(0, uint64_t(f.headerSize));
    if (phnum != 0) {
        if (phentsize < f.phEntryMin) return -1;
        end.Extent(phoff, uint64_t(phnum) * phentsize);
        for (uint32_t i = 0; i < phnum && end.ok; ++i) {
            if (!in.Get(phoff + uint64_t(i) * phentsize, entry, f.phEntryMin)) return -1;
            if (GetLe32(entry + f.pType) == kPtNull) continue;  // its other fields mean nothing
            end.Extent(Word(entry + f.pOffset, f.wordSize), Word(entry + f.pFilesz, f.wordSize));
        }
    }
    if (shnum != 0 && shoff != 0) {
        if (shentsize < f.shEntryMin) return -1;
        end.Extent(shoff, uint64_t(shnum) * shentsize);
        for (uint32_t i = 0; i < shnum && end.ok; ++i) {
            if (!in.Get(shoff + uint64_t(i) * shentsize, entry, f.shEntryMin)) return -1;
            const uint32_t type = GetLe32(entry + f.shType);
            if (type == kShtNull || type == kShtNobits) continue;  // nothing in the file
            end.Extent(Word(entry + f.shOffset, f.wordSize), Word(entry + f.shSize, f.wordSize));
        }
    }
    return end.Result();
}

// DOS MZ: the header's page count in 512-byte pages, the last one holding
// only lastPageBytes when that is not zero.
int32_t MzImageEnd(const uint8_t* header) {
    const int32_t lastPageBytes = GetLe16(header + 2);
    const int32_t pages = GetLe16(header + 4);
    const int32_t end = pages * 512 - (lastPageBytes != 0 ? 512 - lastPageBytes : 0);
    return end < 0 ? -1 : end;  // a last page without any page: no image
}

}  // namespace

int32_t ExecutableImageEnd(ReadAtFn read, void* context) {
    const Reader in(read, context);
    uint8_t header[64];
    if (!in.Get(0, header, 6)) return -1;
    if (header[0] == 'M' && header[1] == 'Z') return MzImageEnd(header);

    constexpr uint8_t kElfClass32 = 1, kElfClass64 = 2, kElfLittleEndian = 1;
    if (header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') return -1;
    if (header[5] != kElfLittleEndian) return -1;
    const ElfLayout* layout = header[4] == kElfClass32 ? &kElf32 : header[4] == kElfClass64 ? &kElf64 : nullptr;
    if (layout == nullptr || !in.Get(0, header, layout->headerSize)) return -1;
    return ElfImageEnd(in, header, *layout);
}

}  // namespace wm
