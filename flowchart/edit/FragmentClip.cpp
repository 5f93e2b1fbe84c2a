#include "flowchart/edit/FragmentClip.h"

#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/ReadGuards.h"

#include <cstring>

namespace {

constexpr WORD kNewClassTag = 0xFFFF;

} // namespace

bool ZuWriteFragmentData(CZuSDLFragment& fragment, std::vector<BYTE>& out)
{
    out.clear();
    try {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store, 4096);
            const WORD nameLen = static_cast<WORD>(std::strlen(ZU_FRAGMENT_FORMAT));
            ar << kNewClassTag << ZU_FRAGMENT_SCHEMA << nameLen;
            ar.Write(ZU_FRAGMENT_FORMAT, nameLen);
            fragment.Serialize(ar);
            ar.Close();
        }
        out = file.Detach();
        return true;
    } catch (const CException&) {
    }
    out.clear();
    return false;
}

std::unique_ptr<CZuSDLFragment> ZuReadFragmentData(const BYTE* data, size_t size)
{
    CMemFile file(data, size);
    CArchive ar(&file, CArchive::load, 4096);
    WORD tag = 0, schema = 0, nameLen = 0;
    ar >> tag;
    if (tag != kNewClassTag) AfxThrowArchiveException(CArchiveException::badClass);
    ar >> schema >> nameLen;
    if (schema != ZU_FRAGMENT_SCHEMA) AfxThrowArchiveException(CArchiveException::badSchema);
    const size_t expected = std::strlen(ZU_FRAGMENT_FORMAT);
    if (nameLen != expected) AfxThrowArchiveException(CArchiveException::badClass);
    char name[32] = {};
    ar.ReadExact(name, nameLen);
    if (std::memcmp(name, ZU_FRAGMENT_FORMAT, expected) != 0) AfxThrowArchiveException(CArchiveException::badClass);
    auto fragment = std::make_unique<CZuSDLFragment>();
    ZuReadOutsideBytes(nullptr, [&] { fragment->Serialize(ar); });
    return fragment;
}
