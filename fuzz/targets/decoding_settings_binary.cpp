// The binary forms of the decoding settings read from arbitrary bytes. Octet 0 picks the reader:
// 0 the settings record, 1 the port-map set, 2 a socket address, 3 the set-up record, 4 a link
// filter; the rest is the stream. A damaged stream must end in false or an archive exception,
// never in a crash, a write past an array or an allocation that the bytes do not back.
#include "decoding_settings/binary/FieldArchive.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static CDecodingSettings* record = new CDecodingSettings();
    CMemFile file(data + 1, size - 1);
    try {
        switch (data[0] % 5) {
        case 0: record->Serialize(file, false); break;
        case 1: {
            IPPortMapSet set;
            CZuFieldArchive ar(&file, false);
            ZuSerializePortMaps(ar, set);
            int transport = IPT_TCP;
            ZuFindIPProtocol(set, transport, 53, 443);
            break;
        }
        case 2: {
            CSockAddr a;
            CZuFieldArchive ar(&file, false);
            ZuSerializeSockAddr(ar, a);
            break;
        }
        case 3: {
            IPSetup setup;
            CZuFieldArchive ar(&file, false);
            setup.SerializeFields(ar);
            break;
        }
        default: {
            LinkFilter f;
            CZuByteStream s(file, false);
            if (f.Serialize(s)) f.m_Cics.Contains(12);
            break;
        }
        }
    } catch (const CException&) {
    }
    return 0;
}
