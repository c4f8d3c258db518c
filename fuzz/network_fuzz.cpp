// The network file: an accepted network saves, loads and saves again to the same bytes.
#include "fuzz.h"

#include "app.h"
#include "networkfile.h"

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    std::unique_ptr<TQMRNetwork> net;
    try {
        net = LoadNetworkFromBytes(QByteArrayView(data, static_cast<qsizetype>(size)));
    } catch (const platform::UserError&) {
        return 0;
    }
    FUZZ_CHECK(net);
    const QByteArray once = SaveNetworkToBytes(*net);
    std::unique_ptr<TQMRNetwork> back;
    try {
        back = LoadNetworkFromBytes(once);
    } catch (const platform::UserError&) {
        FUZZ_CHECK(!"a saved network was refused");
    }
    FUZZ_CHECK(SaveNetworkToBytes(*back) == once);
    return 0;
}
