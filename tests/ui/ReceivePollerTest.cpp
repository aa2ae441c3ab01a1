// Timer2Timer beyond the bus branches: a lost board makes the window idle
// and the poller keeps running; values of ActiveChannel that name no pane
// read a record and leave it alone; a read that fails is no value.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <QLineEdit>

#include <memory>

#include "FormFixture.h"
#include "device/HidLib.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

namespace {

class ReceivePoller : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        ConnectBoard();
        Click(form->U_Apply);
        Click(form->U_Start);
        ASSERT_EQ(ActiveChannel, 1);
        ASSERT_TRUE(form->Timer2->isActive());
        form->SetPanelText(4, "----");
    }
    bool PanesEmpty() const { return form->U_Rec->toPlainText().isEmpty() && form->S_Rec->toPlainText().isEmpty(); }
};

TEST_F(ReceivePoller, LostBoardMakesTheWindowIdleAndThePollerGoesOn) {
    platform->Unplug(boardIndex);
    ClearSent();
    form->Timer2Timer();
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_TRUE(Sent().empty());

    // Found again: every tick reads, and with the window idle shows and
    // acknowledges nothing.
    platform->Replug(boardIndex);
    board->InjectUsartReceive({'x'});
    for (int i = 0; i < 3; ++i) form->Timer2Timer();
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(PanesEmpty());
    EXPECT_EQ(form->PanelText(4), "----");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ReceivePoller, ChannelsThatNameNoPaneTakeNoValue) {
    for (std::int8_t channel : {0, 4, -1, 127}) {
        ActiveChannel = channel;
        board->InjectUsartReceive({'y'});
        ClearSent();
        form->Timer2Timer();
        EXPECT_TRUE(Sent().empty()) << int{channel};
        EXPECT_TRUE(PanesEmpty()) << int{channel};
        EXPECT_EQ(form->PanelText(4), "----") << int{channel};
        EXPECT_TRUE(form->Timer2->isActive()) << int{channel};
        EXPECT_EQ(ActiveChannel, channel);
    }
    // The USART branch takes the waiting values once it is named again.
    ActiveChannel = 1;
    form->Timer2Timer();
    EXPECT_FALSE(form->U_Rec->toPlainText().isEmpty());
    EXPECT_EQ(form->PanelText(4), "R <----");
}

// The simulated platform with one more fault: the n-th open from the moment
// it is armed fails, as when the board goes away between the lookup and the read.
class FailingOpenPlatform : public device::HidPlatform {
public:
    explicit FailingOpenPlatform(std::shared_ptr<sim::SimPlatform> inner) : inner_(std::move(inner)) {}

    void FailOpenNumber(int n) { opensUntilFailure_ = n; }
    int FailedOpens() const { return failedOpens_; }

    std::vector<std::string> ListInterfaces() override { return inner_->ListInterfaces(); }
    bool CarriesBoardIds(const std::string& path) override { return inner_->CarriesBoardIds(path); }
    device::HidHandle Open(const std::string& path) override {
        if (opensUntilFailure_ > 0 && --opensUntilFailure_ == 0) {
            ++failedOpens_;
            return nullptr;
        }
        return inner_->Open(path);
    }
    bool ManufacturerString(device::HidHandle h, wchar_t* b, std::size_t n) override {
        return inner_->ManufacturerString(h, b, n);
    }
    bool ProductString(device::HidHandle h, wchar_t* b, std::size_t n) override {
        return inner_->ProductString(h, b, n);
    }
    bool SetFeature(device::HidHandle h, const unsigned char* r, std::size_t n) override {
        return inner_->SetFeature(h, r, n);
    }
    bool GetFeature(device::HidHandle h, unsigned char* r, std::size_t n) override {
        return inner_->GetFeature(h, r, n);
    }
    void Close(device::HidHandle h) override { inner_->Close(h); }

private:
    std::shared_ptr<sim::SimPlatform> inner_;
    int opensUntilFailure_ = 0;
    int failedOpens_ = 0;
};

class FailedPollerRead : public FormFixture {};

TEST_F(FailedPollerRead, AfterAnSpiReadRequestIsNoValueAndEndsThePolling) {
    ConnectBoard();
    Click(form->S_Apply);  // master
    ASSERT_EQ(ActiveChannel, 2);
    board->SpiMemory()[0x10] = 0x42;
    form->S_Data->setText("A10h R");
    Click(form->S_Send);
    ASSERT_TRUE(form->Timer2->isActive());
    ASSERT_EQ(Exchange[9], 1);  // the request's flag, still in the record

    auto failing = std::make_shared<FailingOpenPlatform>(platform);
    HidLib.UsePlatform(failing);
    failing->FailOpenNumber(2);  // the lookup opens the board once, then the read fails
    form->SetPanelText(4, "----");
    ClearSent();
    form->Timer2Timer();
    ASSERT_EQ(failing->FailedOpens(), 1);
    // No stale byte 8: the request that brought no value shows "--".
    EXPECT_EQ(form->S_Rec->toPlainText(), "--");
    EXPECT_TRUE(Sent().empty()) << "nothing to acknowledge";
    EXPECT_EQ(form->PanelText(4), "----");
    EXPECT_FALSE(form->Timer2->isActive()) << "as for an empty reply";
    EXPECT_EQ(ActiveChannel, 2);

    // The value is still there for the next request.
    Click(form->S_Send);
    form->Timer2Timer();
    EXPECT_EQ(form->S_Rec->toPlainText(), "--\n66");
}

}  // namespace
