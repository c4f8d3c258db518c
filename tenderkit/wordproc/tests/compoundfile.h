#pragma once
// The smallest file that passes for the original word processor's binary format up to the
// converter: a compound file's header and the sectors it names.
#include <QByteArray>

namespace wptest {

// Version 3 (512-byte sectors), the allocation table in sector 0, the directory in sector 1.
// What the sectors hold is the converter's matter.
inline QByteArray compoundFile() {
    QByteArray b = QByteArray::fromHex(
        "d0cf11e0a1b11ae1" "00000000000000000000000000000000"  // signature, class id
        "3e00" "0300" "feff"                                    // versions 62 and 3, byte order
        "0900" "0600" "000000000000"                            // sector shift 9, mini shift 6
        "00000000" "01000000" "01000000" "00000000"             // 1 table sector, directory at 1
        "00100000" "feffffff" "00000000"                        // mini cutoff 4096, no mini table
        "feffffff" "00000000"                                   // no extra list of table sectors
        "00000000");                                            // the table's sector: 0
    b += QByteArray(512 - b.size(), '\xFF');                   // the other 108 list entries: free
    b += QByteArray::fromHex("fdfffffffeffffff");              // sector 0: the table; 1: end of chain
    b += QByteArray(504, '\xFF');
    b += QByteArray(512, 'x');                                 // sector 1: the directory
    return b;
}

}  // namespace wptest
