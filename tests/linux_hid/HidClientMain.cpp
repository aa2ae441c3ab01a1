// A client of the HID access library on the native (hidapi) platform, run
// under the mocked kernel by the tests. It reads one command per line on
// stdin and answers each with one line on stdout starting with "= ", fields
// separated by tabs:
//   enumerate          = <count>\t<path>|<path>...   (DevicePaths)
//   find               = <0|1>\t<CurrentPath>\t<DeviceName>
//   select <index>     = <0|1>\t<CurrentPath>
//   name               = <DeviceName>
//   send <20 hex>      = <0|1>
//   receive            = <0|1>\t<20 hex>            (the record after the call)
//   describe <path>    = <DeviceNames entry, or "-" when none>
//   lasterror          = <platform's last open error>
//   hint               = <BoardAccessHint>
//   quit               (exits)

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "device/BoardAccess.h"
#include "device/FindDevice.h"
#include "device/HidLib.h"

namespace {

std::string Hex(const dataexchange_t& r) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : r.byte) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

bool ParseHex(const std::string& text, dataexchange_t& r) {
    if (text.size() != 2 * sizeof r.byte) return false;
    for (std::size_t i = 0; i < sizeof r.byte; ++i) {
        char* end = nullptr;
        const std::string pair = text.substr(2 * i, 2);
        const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) return false;
        r.byte[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

std::string Answer(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "enumerate") {
        const int n = HidLib.Enumerate();
        std::string paths;
        for (const std::string& p : HidLib.DevicePaths) paths += (paths.empty() ? "" : "|") + p;
        return std::to_string(n) + "\t" + paths;
    }
    if (cmd == "find") {
        const bool found = FindDevice();
        return std::string(found ? "1" : "0") + "\t" + HidLib.CurrentPath + "\t" + HidLib.DeviceName();
    }
    if (cmd == "select") {
        unsigned index = 0;
        in >> index;
        const bool ok = HidLib.SelectDevice(index);
        return std::string(ok ? "1" : "0") + "\t" + HidLib.CurrentPath;
    }
    if (cmd == "name") return HidLib.DeviceName();
    if (cmd == "send") {
        std::string hex;
        in >> hex;
        dataexchange_t r{};
        if (!ParseHex(hex, r)) return "bad record";
        return HidLib.SendRecord(&r) ? "1" : "0";
    }
    if (cmd == "receive") {
        std::string hex;
        in >> hex;
        dataexchange_t r{};
        if (!hex.empty() && !ParseHex(hex, r)) return "bad record";
        const bool ok = HidLib.ReceiveRecord(&r);
        return std::string(ok ? "1" : "0") + "\t" + Hex(r);
    }
    if (cmd == "describe") {
        std::string path;
        in >> path;
        const auto it = HidLib.DeviceNames.find(path);
        return it == HidLib.DeviceNames.end() ? "-" : it->second;
    }
    if (cmd == "lasterror") return HidLib.Platform().LastOpenError();
    if (cmd == "hint") return BoardAccessHint(HidLib);
    return "unknown command";
}

// Makes file modes apply to this process as to an ordinary user, even when
// the tests run as root: a node without access must fail to open.
void DropFileAccessOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return;
    for (unsigned cap : {unsigned{CAP_DAC_OVERRIDE}, unsigned{CAP_DAC_READ_SEARCH}}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    syscall(SYS_capset, &header, data);
}

}  // namespace

int main() {
    DropFileAccessOverride();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit") break;
        std::cout << "= " << Answer(line) << std::endl;
    }
    return 0;
}
