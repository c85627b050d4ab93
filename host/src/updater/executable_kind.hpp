#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quorin::updater {

// What the ELF header says an executable runs on: word size, byte order and machine.
struct ExecutableKind {
    std::uint8_t elfClass = 0;   // ELFCLASS32 or ELFCLASS64
    std::uint8_t byteOrder = 0;  // ELFDATA2LSB or ELFDATA2MSB
    std::uint16_t machine = 0;   // EM_X86_64, EM_AARCH64, ...

    bool operator==(const ExecutableKind&) const = default;
};

// The header bytes that name the kind: the identification and e_type, up to and including e_machine.
inline constexpr std::size_t kExecutableKindBytes = 20;

// The kind this program was built as, and so the only kind of image it may install over itself.
ExecutableKind thisExecutableKind() noexcept;

// Empty when `head` (the first bytes of a file, at least kExecutableKindBytes of them) is the header
// of an ELF file of `kind`; else why not, for the log.
std::string checkExecutableKind(std::span<const std::byte> head, const ExecutableKind& kind);

}  // namespace quorin::updater
