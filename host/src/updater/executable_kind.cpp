/*
 * Reads word size, byte order and machine from the first bytes of a package and compares them with
 * the kind this program was compiled as. A mismatch becomes a sentence for the log that names both
 * kinds, and a match an empty string.
 */
#include "updater/executable_kind.hpp"

#include <elf.h>

#include <cstring>

namespace quorin::updater {
namespace {

std::string describe(const ExecutableKind& kind) {
    std::string machine;
    switch (kind.machine) {
        case EM_X86_64: machine = "x86_64"; break;
        case EM_AARCH64: machine = "aarch64"; break;
        case EM_386: machine = "i386"; break;
        case EM_ARM: machine = "arm"; break;
        // The values may come straight from a foreign file, so unknown ones are described instead
        // of rejected.
        default: machine = "machine " + std::to_string(kind.machine);
    }
    const char* bits = kind.elfClass == ELFCLASS64 ? "64-bit" : kind.elfClass == ELFCLASS32 ? "32-bit" : "unknown-class";
    const char* order = kind.byteOrder == ELFDATA2LSB ? "little-endian" : kind.byteOrder == ELFDATA2MSB ? "big-endian" : "unknown-order";
    return std::string(bits) + " " + order + " " + machine;
}

}  // namespace

ExecutableKind thisExecutableKind() noexcept {
#if defined(__x86_64__)
    constexpr std::uint16_t machine = EM_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint16_t machine = EM_AARCH64;
#else
#error "no ELF machine is known for this target"
#endif
    // The class follows the pointer size because the machine alone does not settle it: x32 builds
    // also define __x86_64__ but have 4-byte pointers.
    return {
        .elfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32,
        .byteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB,
        .machine = machine,
    };
}

std::string checkExecutableKind(std::span<const std::byte> head, const ExecutableKind& kind) {
    // Must come first, since the reads below go up to byte 19.
    if (head.size() < kExecutableKindBytes) {
        return "the package is too short for an executable (" + std::to_string(head.size()) + " bytes)";
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.data());
    if (std::memcmp(bytes, ELFMAG, SELFMAG) != 0) return "the package is not an ELF executable";
    const std::uint8_t order = bytes[EI_DATA];
    const std::uint8_t low = bytes[18], high = bytes[19];  // e_machine, in the file's byte order
    // Bytes 3E 00 in a little-endian file give 0x003E, 62, which is EM_X86_64. An invalid order
    // byte is read as little-endian too, but then fails the comparison through `byteOrder`.
    const ExecutableKind found{
        .elfClass = bytes[EI_CLASS],
        .byteOrder = order,
        .machine = static_cast<std::uint16_t>(order == ELFDATA2MSB ? (low << 8) | high : (high << 8) | low),
    };
    if (found == kind) return {};
    return "the package is an executable for " + describe(found) + ", this station is " + describe(kind);
}

}  // namespace quorin::updater
