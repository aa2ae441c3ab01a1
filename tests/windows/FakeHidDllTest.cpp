// The exchange through the bound entry points: a stand-in HID.DLL records
// the reports and strings the platform passes on, with a real open handle.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TempFile.h"
#include "device/HIDLibrary.h"
#include "core/Record.h"
#include "device/windows/WinHidPlatform.h"

using device::WinHidPlatform;

namespace {

// Loads the full DLL through WinHidPlatform and binds its inspection exports, so each test can set
// replies and read back what reached the DLL.
class FakeHidDll : public ::testing::Test {
protected:
    using LastSetFeatureFn = ULONG (*)(unsigned char*, ULONG);
    using SetReplyFn = void (*)(const unsigned char*, ULONG);
    using SetResultsFn = void (*)(BOOLEAN, BOOLEAN);
    using LastHandleFn = HANDLE (*)();
    using LastStringLengthFn = ULONG (*)();

    void SetUp() override {
        platform_ = std::make_shared<WinHidPlatform>("fakehid_full.dll");
        ASSERT_NE(platform_->HidModule, nullptr) << "fakehid_full.dll belongs beside the test program";
        // The temporary file serves as the device path; CreateFileA opens it, so SendRecord and
        // ReceiveRecord get a real handle.
        ASSERT_FALSE(file_.Path().empty());
        lastSetFeature_ = Bind<LastSetFeatureFn>("FakeHid_LastSetFeature");
        setReply_ = Bind<SetReplyFn>("FakeHid_SetReply");
        setResults_ = Bind<SetResultsFn>("FakeHid_SetResults");
        lastHandle_ = Bind<LastHandleFn>("FakeHid_LastHandle");
        lastStringLength_ = Bind<LastStringLengthFn>("FakeHid_LastStringLength");
        ASSERT_TRUE(lastSetFeature_ && setReply_ && setResults_ && lastHandle_ && lastStringLength_);
        // Both calls start out succeeding, so a test that needs a failure sets it itself.
        setResults_(TRUE, TRUE);
        lib_ = std::make_unique<HIDLibrary<dataexchange_t>>(platform_);
        lib_->CurrentPath = file_.Path();
    }

    // GetProcAddress yields a FARPROC, and the cast through a plain function-pointer type turns it
    // into the wanted signature. A missing export gives null, which the assert in SetUp catches.
    template <typename Fn>
    Fn Bind(const char* name) {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(GetProcAddress(platform_->HidModule, name)));
    }

    TempFile file_;
    std::shared_ptr<WinHidPlatform> platform_;
    std::unique_ptr<HIDLibrary<dataexchange_t>> lib_;
    LastSetFeatureFn lastSetFeature_ = nullptr;
    SetReplyFn setReply_ = nullptr;
    SetResultsFn setResults_ = nullptr;
    LastHandleFn lastHandle_ = nullptr;
    LastStringLengthFn lastStringLength_ = nullptr;
};

}  // namespace

TEST_F(FakeHidDll, SendRecordWritesReportIdZeroAndTheTenBytes) {
    const dataexchange_t record{{6, 2, 3, 4, 5, 0x10, 7, 0xFE, 9, 1}};
    EXPECT_TRUE(lib_->SendRecord(&record));
    unsigned char seen[64] = {};
    // The 11 bytes are the report ID byte first, then the ten record bytes.
    ASSERT_EQ(lastSetFeature_(seen, sizeof seen), 11u);
    EXPECT_EQ(seen[0], 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(seen[i + 1], record.byte[i]) << "byte " << i;
    EXPECT_NE(lastHandle_(), nullptr);
    EXPECT_NE(lastHandle_(), INVALID_HANDLE_VALUE);

    setResults_(FALSE, TRUE);
    EXPECT_FALSE(lib_->SendRecord(&record)) << "the write's own result is returned";
}

TEST_F(FakeHidDll, ReceiveRecordTakesBytesOneToTenOfTheReport) {
    const unsigned char reply[11] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    setReply_(reply, sizeof reply);
    dataexchange_t record{};
    EXPECT_TRUE(lib_->ReceiveRecord(&record));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(record.byte[i], reply[i + 1]) << "byte " << i;

    // A failed read still hands over what the platform wrote.
    setResults_(TRUE, FALSE);
    // Only three bytes are copied, yet bytes 2..9 come out zero though the first read left 30..100
    // there. The report is therefore cleared before the read.
    const unsigned char partial[3] = {0, 0xAB, 0xCD};
    setReply_(partial, sizeof partial);
    EXPECT_FALSE(lib_->ReceiveRecord(&record));
    const dataexchange_t expected{{0xAB, 0xCD, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(record.byte[i], expected.byte[i]) << "byte " << i;
}

TEST_F(FakeHidDll, StringsArriveAsWideTextWithinTheBufferGiven) {
    device::HidHandle h = platform_->Open(file_.Path());
    ASSERT_NE(h, nullptr);
    wchar_t text[250] = {};
    EXPECT_TRUE(platform_->ManufacturerString(h, text, sizeof text));
    EXPECT_EQ(std::wstring(text), L"velquor@example.org");
    // 500 is sizeof text, 250 wide characters of two bytes each, passed on unchanged.
    EXPECT_EQ(lastStringLength_(), 500u);

    wchar_t small[4];
    std::wmemset(small, L'#', 4);
    // Six bytes hold three characters, so "Ost" is written without a terminator and the fourth
    // slot keeps its '#'.
    EXPECT_TRUE(platform_->ProductString(h, small, 3 * sizeof(wchar_t)));
    EXPECT_EQ(std::wstring(small, 4), L"Ost#") << "nothing past the given length is written";
    platform_->Close(h);
}
