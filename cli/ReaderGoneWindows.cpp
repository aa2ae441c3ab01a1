#include "cli/ReaderGone.h"

#include <windows.h>
#include <io.h>

namespace cli {

namespace {

// What the system's native call reports about the local end of a pipe
// (FILE_PIPE_LOCAL_INFORMATION, information class 24). The call and its
// structure belong to ntdll; they are looked up by name rather than taken
// from driver-kit headers.
struct PipeLocalInformation {
    ULONG namedPipeType;
    ULONG namedPipeConfiguration;
    ULONG maximumInstances;
    ULONG currentInstances;
    ULONG inboundQuota;
    ULONG readDataAvailable;
    ULONG outboundQuota;
    ULONG writeQuotaAvailable;
    ULONG namedPipeState;
    ULONG namedPipeEnd;
};
constexpr ULONG FilePipeLocalInformation = 24;
constexpr ULONG PipeClosingState = 4;  // the other end has been closed

struct IoStatusBlock {
    union {
        LONG status;
        PVOID pointer;
    };
    ULONG_PTR information;
};
using QueryInformationFile = LONG(NTAPI*)(HANDLE, IoStatusBlock*, PVOID, ULONG, ULONG);

QueryInformationFile QueryCall() {
    static const QueryInformationFile call = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll == nullptr) return QueryInformationFile{};
        // Through a plain function pointer type: GetProcAddress's own type differs.
        const auto any = reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQueryInformationFile"));
        return reinterpret_cast<QueryInformationFile>(any);
    }();
    return call;
}

}  // namespace

// Only a pipe can lose its reader; a console or a file never does. Asking
// the pipe for its state needs no read access, which the writing end of an
// anonymous pipe lacks.
bool ReaderGone(int fd) {
    if (fd < 0) return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) return false;
    const QueryInformationFile query = QueryCall();
    if (query == nullptr) return false;
    IoStatusBlock io{};
    PipeLocalInformation info{};
    if (query(handle, &io, &info, sizeof info, FilePipeLocalInformation) < 0) return false;
    return info.namedPipeState == PipeClosingState;
}

}  // namespace cli
