/*
 * Adapts the HidLib device object to the BoardLink interface, passing each record straight
 * through.
 */
#include "ui/HidBoardLink.h"

#include "device/HidLib.h"

namespace {

class HidLibLink final : public BoardLink {
public:
    bool SendRecord(const dataexchange_t& record) override { return HidLib.SendRecord(&record); }
    bool ReceiveRecord(dataexchange_t& record) override { return HidLib.ReceiveRecord(&record); }
};

}  // namespace

BoardLink& HidBoardLink() {
    // One link, built on first use, is shared by every caller.
    static HidLibLink link;
    return link;
}
