#include "operations/checksums/ElementChecksum.h"

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Object.h"
#include "transport/checksums/Crc.h"

namespace {

// The direct form of the register fed with a message and two zero octets, one table step per
// octet: entry i is the register after feeding octet i and two zeros to a register of 0.
struct CCrcTable
{
    WORD entries[256];
    CCrcTable()
    {
        for (int i = 0; i < 256; ++i) {
            WORD crc = 0;
            ZuCrc16Byte(nullptr, static_cast<BYTE>(i), crc);
            ZuCrc16Byte(nullptr, 0, crc);
            ZuCrc16Byte(nullptr, 0, crc);
            entries[i] = crc;
        }
    }
};

} // namespace

WORD ZuCrc16Xmodem(const BYTE* octets, size_t length)
{
    static const CCrcTable table;
    WORD crc = 0;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<WORD>((crc << 8) ^ table.entries[((crc >> 8) ^ octets[i]) & 0xFF]);
    return crc;
}

WORD ZuElementChecksum(const std::function<void(CArchive&)>& write, BOOL& computed)
{
    computed = FALSE;
    if (!write) return 0;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 4096);
        write(ar);
        ar.Close();
    }
    computed = TRUE;
    const std::vector<BYTE>& image = file.GetData();
    return ZuCrc16Xmodem(image.data(), image.size());
}

WORD ZuElementChecksum(CObject* element, BOOL& computed)
{
    if (!element) {
        computed = FALSE;
        return 0;
    }
    return ZuElementChecksum([element](CArchive& ar) { element->Serialize(ar); }, computed);
}
