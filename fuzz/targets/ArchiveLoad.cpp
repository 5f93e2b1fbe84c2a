// Archives (saved documents, settings, clipboard data) loaded back. Octet 0 picks what is read:
// strings, counts, arrays of numbers, strings and arrays, octet arrays, bit strings, maps. A bad
// archive must end in an archive or file error, never in a crash or an allocation that the bytes
// do not back.
#include "foundation/bits/BitString.h"
#include "foundation/containers/ArrayEx.h"
#include "foundation/containers/ByteArrayEx.h"
#include "foundation/containers/Map2012.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>

namespace {

void Load(uint8_t what, CArchive& ar)
{
    switch (what % 10) {
    case 0: {
        CString s;
        while (ar.GetRemaining() > 0)
            ar >> s;
        break;
    }
    case 1:
        while (ar.GetRemaining() > 0)
            (void)ar.ReadCount();
        break;
    case 2: {
        CArrayEx<int32_t> a;
        a.Serialize(ar, 0);
        break;
    }
    case 3: {
        CArrayEx<CString> a;
        a.Serialize(ar, 0);
        break;
    }
    case 4: {
        CArrayEx<CArrayEx<uint64_t>> a;
        a.Serialize(ar, 0);
        break;
    }
    case 5: {
        CByteArrayEx a;
        a.Serialize(ar);
        break;
    }
    case 6: {
        CZuBitString bits;
        bits.Serialize(ar);
        break;
    }
    case 7: {
        CMap2012<CString, const char*, CString, const char*> m;
        m.Serialize(ar);
        break;
    }
    case 8: {
        CMap2012<int32_t, int32_t, double, double> m;
        m.Serialize(ar);
        break;
    }
    default: {
        double d = 0;
        float f = 0;
        bool b = false;
        WORD w = 0;
        while (ar.GetRemaining() > 0)
            ar >> d >> f >> b >> w;
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    CMemFile file(data + 1, size - 1);
    try {
        CArchive ar(&file, CArchive::load);
        Load(data[0], ar);
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
    return 0;
}
