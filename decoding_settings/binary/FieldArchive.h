// The field archive of the binary settings records: fields transferred one at a time under a
// name, as raw little-endian bytes with nothing between them (the names are for people and
// diagnostics only). Each serializer runs in both directions and answers false, when loading,
// at a short read, a newer version or a count or value out of range.
#pragma once

#include "decoding_settings/portmap/PortMap.h"
#include "decoding_settings/record/ByteStream.h"
#include "foundation/net/SockAddr.h"
#include "platform/File.h"
#include "platform/String.h"

#include <memory>

class CZuFieldArchive
{
public:
    CZuFieldArchive(CFile* file, bool storing) : m_pFile(file), m_bStoring(storing), m_Stream(*file, storing) {}
    // An archive that owns its stream.
    CZuFieldArchive(std::unique_ptr<CFile> file, bool storing)
        : m_pFile(file.get()), m_bStoring(storing), m_bOwnsFile(true), m_Owned(std::move(file)),
          m_Stream(*m_pFile, storing)
    {
    }

    template <typename T> bool Field(const char* /*name*/, T& value) { return m_Stream.Int(value); }
    bool Bytes(const char* /*name*/, void* data, size_t count) { return m_Stream.Bytes(data, count); }
    CZuByteStream& Stream() { return m_Stream; }

    CFile* m_pFile;
    bool m_bStoring;
    bool m_bOwnsFile = false;

private:
    std::unique_ptr<CFile> m_Owned;
    CZuByteStream m_Stream;
};

// The set-up record of the capturing software.
struct IPSetup
{
    static constexpr int kTextSize = 128;
    int32_t Flags = 0;
    char softwareVersion[kTextSize] = {};

    IPSetup() = default;
    bool operator==(const IPSetup& o) const;
    // Version 23 written: before storing the text becomes the product name and version
    // (ZuGetSoftwareVersionText), cut to 124 characters and "..." when longer than 127.
    bool SerializeFields(CZuFieldArchive& ar);
};

// The product name, a blank and the version text, as IPSetup stores it; the application shell
// installs its own (default: "Marlowin 1.0.0").
CString ZuGetSoftwareVersionText();
void ZuSetSoftwareVersionTextHook(CString (*hook)());

// A socket address: version 2 (its compact form, at most 32 bytes); versions 0 and 1 read.
bool ZuSerializeSockAddr(CZuFieldArchive& ar, CSockAddr& address);
// The port-map set: version 2; older layouts read; after loading, protocols that the loaded set
// lacks get their default items (enabled only where "All Packets" covers them without conflict).
bool ZuSerializePortMaps(CZuFieldArchive& ar, IPPortMapSet& set);
