/*
 * Checks that a file's first bytes are accepted as an executable only when class, byte order and
 * machine are those of the running program. The cases start from this program's own header and
 * change one property at a time, so the table holds on both x86_64 and aarch64 hosts. Each
 * expected refusal is matched by a part of its text.
 */
#include "updater/executable_kind.hpp"

#include "testing/executable_header.hpp"

#include <elf.h>
#include <gtest/gtest.h>

namespace quorin::updater {
namespace {

using quorin::testing::thisExecutableHeader;

// This program's own header with the class, byte order or machine changed; the machine is written in
// the header's byte order.
std::string header(std::optional<std::uint8_t> elfClass, std::optional<std::uint8_t> byteOrder,
                   std::optional<std::uint16_t> machine) {
    std::string bytes = thisExecutableHeader();
    if (elfClass) bytes[EI_CLASS] = static_cast<char>(*elfClass);
    if (byteOrder) bytes[EI_DATA] = static_cast<char>(*byteOrder);
    if (machine) {
        // Read after the byte order may have been replaced, so the machine lands as the new order
        // demands. EM_AARCH64 is 183 (0x00b7): little-endian puts b7 at offset 18 and 00 at 19,
        // big-endian the reverse.
        const bool bigEndian = bytes[EI_DATA] == ELFDATA2MSB;
        bytes[bigEndian ? 19 : 18] = static_cast<char>(*machine & 0xff);
        bytes[bigEndian ? 18 : 19] = static_cast<char>(*machine >> 8);
    }
    return bytes;
}

TEST(ExecutableKind, OnlyAnExecutableOfThisMachineIsInstalled) {
    const ExecutableKind self = thisExecutableKind();
    const std::uint16_t other64 = self.machine == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
    const std::uint16_t other32 = self.machine == EM_X86_64 ? EM_386 : EM_ARM;
    const std::string own = thisExecutableHeader();
    std::string badMagic = own;
    // The magic is 0x7f, E, L, F; this turns the E into an F and leaves the rest of the header
    // valid.
    badMagic[1] = 'F';
    struct Case {
        const char* name;
        std::string head;
        const char* refusal;  // a part of it, or empty when installed
    } cases[] = {
        {"this machine (this program's own header)", own, ""},
        {"the other 64-bit machine", header(std::nullopt, std::nullopt, other64),
         other64 == EM_AARCH64 ? "64-bit little-endian aarch64" : "64-bit little-endian x86_64"},
        {"32-bit, this machine's number", header(ELFCLASS32, std::nullopt, std::nullopt), "32-bit little-endian"},
        {"32-bit build of this family", header(ELFCLASS32, std::nullopt, other32), "32-bit little-endian"},
        {"big-endian, this machine's number", header(std::nullopt, ELFDATA2MSB, self.machine), "64-bit big-endian"},
        {"not ELF: a script", "#!/bin/sh\nexec /usr/bin/true\n", "not an ELF executable"},
        {"not ELF: a magic one byte off", badMagic, "not an ELF executable"},
        {"truncated before the machine", own.substr(0, kExecutableKindBytes - 1), "too short for an executable (19 bytes)"},
        {"empty", "", "too short for an executable (0 bytes)"},
    };
    for (const Case& c : cases) {
        const std::string refusal = checkExecutableKind(std::as_bytes(std::span(c.head.data(), c.head.size())), self);
        // Needed beside the text check below: finding an empty string succeeds in any text, so
        // that check alone would let a refused header pass as installed.
        EXPECT_EQ(refusal.empty(), *c.refusal == '\0') << c.name << ": " << refusal;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.name << ": " << refusal;
    }
}

}  // namespace
}  // namespace quorin::updater
