/* A stand-in for HID.DLL that records what the HID platform hands it and
 * answers from values the test sets. Built twice: with FAKEHID_FULL it
 * exports all five HID entry points; without, only HidD_GetHidGuid. */
#include <windows.h>
#include <string.h>
#include <wchar.h>

/* Functions marked this way are exported by name, so the platform can bind them with
   GetProcAddress. */
#define EXPORT __declspec(dllexport)

/* {1B2C3D4E-5F60-4718-8293-A4B5C6D7E8F9} */
static const GUID FakeGuid = {0x1B2C3D4E, 0x5F60, 0x4718, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

/* FakeGuid is not the HID class, so a walk over its interfaces finds none. */
EXPORT void WINAPI HidD_GetHidGuid(GUID* hidGuid) { *hidGuid = FakeGuid; }

#ifdef FAKEHID_FULL

/* Keeps at most the first 64 bytes of the last SetFeature report, while lastSetLength keeps the
   length the caller passed. */
static unsigned char lastSet[64];
static ULONG lastSetLength;
static HANDLE lastHandle;
static unsigned char reply[64];
static ULONG replyLength;
static BOOLEAN setResult = TRUE;
static BOOLEAN getResult = TRUE;
/* The buffer size in bytes of the latest string query, as the platform passed it on. */
static ULONG lastStringLength;

/* Copies the text with its terminator, cut to bufferLength bytes. A cut copy has no terminator,
   and TRUE is returned either way. For example, "Ostrand" into 6 bytes writes only "Ost". */
static BOOLEAN CopyString(const WCHAR* text, PVOID buffer, ULONG bufferLength) {
    ULONG bytes = (ULONG)((wcslen(text) + 1) * sizeof(WCHAR));
    lastStringLength = bufferLength;
    if (bytes > bufferLength) bytes = bufferLength;
    memcpy(buffer, text, bytes);
    return TRUE;
}

EXPORT BOOLEAN WINAPI HidD_GetManufacturerString(HANDLE device, PVOID buffer, ULONG bufferLength) {
    lastHandle = device;
    return CopyString(L"velquor@example.org", buffer, bufferLength);
}

EXPORT BOOLEAN WINAPI HidD_GetProductString(HANDLE device, PVOID buffer, ULONG bufferLength) {
    lastHandle = device;
    return CopyString(L"Ostrand", buffer, bufferLength);
}

EXPORT BOOLEAN WINAPI HidD_SetFeature(HANDLE device, PVOID report, ULONG length) {
    lastHandle = device;
    lastSetLength = length;
    memcpy(lastSet, report, length < sizeof lastSet ? length : sizeof lastSet);
    return setResult;
}

/* Writes min(length, replyLength) bytes and leaves the rest of the caller's buffer untouched.
   getResult is returned even after data was copied. */
EXPORT BOOLEAN WINAPI HidD_GetFeature(HANDLE device, PVOID report, ULONG length) {
    lastHandle = device;
    memcpy(report, reply, length < replyLength ? length : replyLength);
    return getResult;
}

/* --- Inspection, for the tests */

EXPORT ULONG FakeHid_LastSetFeature(unsigned char* out, ULONG capacity) {
    /* Returns the full recorded length even when a smaller capacity copied fewer bytes. */
    memcpy(out, lastSet, capacity < lastSetLength ? capacity : lastSetLength);
    return lastSetLength;
}

EXPORT void FakeHid_SetReply(const unsigned char* bytes, ULONG length) {
    replyLength = length < sizeof reply ? length : sizeof reply;
    memcpy(reply, bytes, replyLength);
}

EXPORT void FakeHid_SetResults(BOOLEAN set, BOOLEAN get) {
    setResult = set;
    getResult = get;
}

EXPORT HANDLE FakeHid_LastHandle(void) { return lastHandle; }

EXPORT ULONG FakeHid_LastStringLength(void) { return lastStringLength; }

#endif
