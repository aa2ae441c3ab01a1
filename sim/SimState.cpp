/*
 * Keeps the simulated board's memories in a text file that starts with a fixed magic line.
 * SimStateText writes one line per memory, LoadSimState reads them back line by line, and
 * WriteSimState replaces the file by way of a temporary one. Every hex field must match its
 * memory's size exactly, so a cut or altered line raises std::runtime_error rather than partly
 * filling a memory. ChooseSimEeprom moves displaced parts' contents into the board's spares, which
 * are saved and restored with the rest.
 */
#include "SimState.h"

#ifdef _WIN32
#ifndef NOMINMAX  // libstdc++ for MinGW may have set it already
#define NOMINMAX
#endif
#include <windows.h>
#endif
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/HexDigits.h"

namespace sim {

namespace {

constexpr const char* Magic = "velquor-sim-state 1";

template <typename Bytes>
std::string HexOf(const Bytes& bytes) {
    std::string s;
    s.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) AppendHexByte(s, b, HexCase::Lower);
    return s;
}

template <typename Bytes>
void FromHex(const std::string& text, Bytes& bytes, const std::string& what) {
    // The length check comes first, so each %2x scan has two characters to read; 3 bytes need
    // exactly 6 characters.
    if (text.size() != bytes.size() * 2)
        throw std::runtime_error("simulation state: " + what + " has the wrong length");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + 2 * i, "%2x", &value) != 1)
            throw std::runtime_error("simulation state: " + what + " is not hex");
        bytes[i] = static_cast<std::uint8_t>(value);
    }
}

}  // namespace

bool LoadSimState(SimBoard& board, const std::string& fileName) {
    std::ifstream file(fileName);
    // A file that cannot be opened leaves the board untouched and returns false.
    if (!file) return false;
    std::string line;
    if (!std::getline(file, line) || line != Magic)
        throw std::runtime_error("'" + fileName + "' is not a simulation state file");
    // Each line begins with a word that names the memory; a blank line gives an empty word and is
    // passed over.
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "clock") {
            std::int64_t offset = 0;
            int weekday = 0;
            std::string ram, halted;
            in >> offset >> weekday >> ram;
            board.Clock().SetOffset(offset, weekday);
            // FromHex needs the whole register array, so a line with too few registers is
            // rejected.
            FromHex(ram, board.Clock().Registers(), "the clock's registers");
            // A halted clock keeps the time it stands still at.
            if (in >> halted) {
                std::array<std::uint8_t, 7> time{};
                if (halted != "halted" || !(in >> ram))
                    throw std::runtime_error("simulation state: a broken clock line");
                FromHex(ram, time, "the halted clock's time");
                board.Clock().Halt(time);
            }
        } else if (kind == "spi") {
            std::string hex;
            in >> hex;
            // The memory takes the file's size. An odd length, say 5 characters, resizes it to 2
            // bytes and then fails the 4-character check.
            board.SpiMemory().resize(hex.size() / 2);
            FromHex(hex, board.SpiMemory(), "the SPI memory");
        } else if (kind == "memory") {
            std::string hex;
            in >> hex;
            board.EepromMemory().resize(hex.size() / 2);
            FromHex(hex, board.EepromMemory(), "the I2C memory");
        } else if (kind == "eeprom") {
            unsigned base = 0, size = 0, addressBytes = 0, page = 0, shift = 0, blockBytes = 0;
            std::string name, hex;
            in >> std::hex >> base >> std::dec >> name >> size >> addressBytes >> page >> shift >> blockBytes >> hex;
            if (!in || base > 0x77) throw std::runtime_error("simulation state: a broken eeprom line");
            mem::EepromPart part{name,
                                 size,
                                 static_cast<std::uint8_t>(addressBytes),
                                 page,
                                 static_cast<std::uint8_t>(shift),
                                 blockBytes};
            SimSerialEeprom& added = board.AddSerialEeprom(part, static_cast<std::uint8_t>(base));
            // The part is built from the line's own numbers, so unlike a spare it need not be a
            // known part.
            FromHex(hex, added.Memory(), "the " + name + " at " + mem::AddressText(static_cast<std::uint8_t>(base)));
        } else if (kind == "spare") {
            std::string name, hex;
            in >> name >> hex;
            const std::optional<mem::EepromPart> part = mem::FindPart(name);
            if (!in || !part) throw std::runtime_error("simulation state: a broken spare line");
            // A spare's size comes from the known part of its name, so its hex must be exactly
            // that long.
            std::vector<std::uint8_t> bytes(part->size);
            FromHex(hex, bytes, "the spare " + name);
            board.SpareEeproms()[part->name] = std::move(bytes);
        } else if (!kind.empty()) {
            throw std::runtime_error("simulation state: unknown entry '" + kind + "'");
        }
    }
    return true;
}

std::string SimStateText(SimBoard& board) {
    std::ostringstream out;
    out << Magic << '\n';
    // Registers 0-6 only latch the time for a read; they are kept as zeros,
    // so a read of the clock changes nothing worth writing back.
    auto clockRegisters = board.Clock().Registers();
    std::fill_n(clockRegisters.begin(), 7, std::uint8_t{0});
    out << "clock " << board.Clock().OffsetSeconds() << ' ' << board.Clock().WeekdayAdjust() << ' '
        << HexOf(clockRegisters);
    if (board.Clock().Halted()) out << " halted " << HexOf(board.Clock().HaltedRegisters());
    out << '\n';
    out << "spi " << HexOf(board.SpiMemory()) << '\n';
    out << "memory " << HexOf(board.EepromMemory()) << '\n';
    for (const SimSerialEeprom& e : board.SerialEeproms()) {
        const mem::EepromPart& p = e.Part();
        // The base goes out in hex and the stream returns to decimal for the sizes, which matches
        // how LoadSimState reads the line.
        out << "eeprom " << std::hex << unsigned{e.Base()} << std::dec << ' ' << p.name << ' ' << p.size << ' '
            << unsigned{p.addressBytes} << ' ' << p.pageSize << ' ' << unsigned{p.blockShift} << ' ' << p.blockBytes
            << ' ' << HexOf(e.Memory()) << '\n';
    }
    for (const auto& [name, bytes] : board.SpareEeproms()) out << "spare " << name << ' ' << HexOf(bytes) << '\n';
    return out.str();
}

void WriteSimState(const std::string& text, const std::string& fileName) {
    // Written beside the target and renamed over it, so a failed write
    // leaves the previous state; the temporary file goes with a failure.
    const std::string temporary = fileName + ".tmp";
    std::string failure;
    {
        // The stream is closed at the end of this block, before the rename, whether or not writing
        // worked.
        std::ofstream file(temporary, std::ios::trunc);
        if (file) {
            file << text;
            // Flushing here lets a failed write show in the stream state before it is checked.
            file.flush();
        }
        if (!file) failure = "cannot write '" + temporary + "': " + std::strerror(errno);
    }
    if (failure.empty()) {
#ifdef _WIN32
        // Windows' rename refuses an existing target; this call replaces it.
        if (!MoveFileExA(temporary.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING))
            failure = "cannot replace '" + fileName + "': error " + std::to_string(GetLastError());
#else
        if (std::rename(temporary.c_str(), fileName.c_str()) != 0)
            failure = "cannot replace '" + fileName + "': " + std::strerror(errno);
#endif
    }
    if (failure.empty()) return;
    // The temporary file is removed only on failure; on success the rename has already moved it.
    std::remove(temporary.c_str());
    throw std::runtime_error(failure);
}

void SaveSimState(SimBoard& board, const std::string& fileName) { WriteSimState(SimStateText(board), fileName); }

void ChooseSimEeprom(SimBoard& board, const std::string& partName) {
    const std::optional<mem::EepromPart> part = mem::FindPart(partName);
    if (!part) throw std::runtime_error("unknown EEPROM part '" + partName + "'");
    // Nothing changes when the part asked for already sits at 0x50.
    const SimSerialEeprom* present = board.SerialEepromAt(0x50);
    if (present && present->Part().name == part->name && present->Base() == 0x50) return;
    // The parts whose addresses the new one takes leave the bus with their
    // contents kept.
    const SimSerialEeprom incoming(*part, 0x50);
    for (const SimSerialEeprom& e : board.SerialEeproms()) {
        // Every 7-bit address is tried. The first one both parts answer on sets the old part's
        // contents aside under its name, replacing any spare of that name.
        for (std::uint8_t a = 0; a < 0x80; ++a) {
            if (e.Answers(a) && incoming.Answers(a)) {
                board.SpareEeproms()[e.Part().name] = e.Memory();
                break;
            }
        }
    }
    SimSerialEeprom& added = board.AddSerialEeprom(*part, 0x50);
    const auto kept = board.SpareEeproms().find(part->name);
    // A spare of another size stays in the list, and the new part keeps the memory AddSerialEeprom
    // gave it.
    if (kept != board.SpareEeproms().end() && kept->second.size() == added.Memory().size()) {
        std::copy(kept->second.begin(), kept->second.end(), added.Memory().begin());
        board.SpareEeproms().erase(kept);
    }
}

}  // namespace sim
