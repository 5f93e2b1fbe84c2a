#include "ui/widgets/trees/model/ClipboardBlocks.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/ReadGuards.h"

#include <cstring>
#include <memory>

namespace {
constexpr WORD kNewClassTag = 0xFFFF;
} // namespace

std::vector<BYTE> ZuMakeBinaryBlock(const BYTE* bytes, UINT count)
{
    std::vector<BYTE> block(4 + static_cast<size_t>(count));
    for (int i = 0; i < 4; ++i)
        block[static_cast<size_t>(i)] = static_cast<BYTE>(count >> (8 * i));
    if (count) std::memcpy(block.data() + 4, bytes, count);
    return block;
}

bool ZuReadBinaryBlock(const BYTE* block, size_t size, std::vector<BYTE>& bytes)
{
    if (!block || size < 4) return false;
    const uint32_t stored =
        uint32_t(block[0]) | uint32_t(block[1]) << 8 | uint32_t(block[2]) << 16 | uint32_t(block[3]) << 24;
    const size_t count = std::min<size_t>(stored, size - 4);
    bytes.assign(block + 4, block + 4 + count);
    return true;
}

std::vector<BYTE> ZuMakeTextBlock(const CString& text)
{
    std::vector<BYTE> block(static_cast<size_t>(text.GetLength()) + 1, 0);
    std::memcpy(block.data(), text.GetString(), static_cast<size_t>(text.GetLength()));
    return block;
}

CString ZuReadTextBlock(const BYTE* block, size_t size)
{
    if (!block) return CString();
    const void* zero = std::memchr(block, 0, size);
    const size_t n = zero ? static_cast<size_t>(static_cast<const BYTE*>(zero) - block) : size;
    return CString(std::string_view(reinterpret_cast<const char*>(block), n));
}

bool ZuWriteObjectBlock(CObject& object, std::vector<BYTE>& out)
{
    out.clear();
    try {
        const CRuntimeClass* cls = object.GetRuntimeClass();
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store, 4096);
            const WORD nameLen = static_cast<WORD>(std::strlen(cls->m_lpszClassName));
            ar << kNewClassTag << static_cast<WORD>(cls->m_wSchema) << nameLen;
            ar.Write(cls->m_lpszClassName, nameLen);
            object.Serialize(ar);
            ar.Close();
        }
        out = file.Detach();
        return true;
    } catch (const CMemoryException&) {
        throw;
    } catch (const CException&) {
    }
    out.clear();
    return false;
}

CObject* ZuReadObjectBlock(const BYTE* block, size_t size, const CRuntimeClass* expected, CObject* object,
                           size_t maxBytes)
{
    if (!expected || size > maxBytes) AfxThrowArchiveException(CArchiveException::badIndex);
    if (object && object->GetRuntimeClass() != expected) AfxThrowArchiveException(CArchiveException::badClass);
    CMemFile file(block, size);
    CArchive ar(&file, CArchive::load, 4096);
    WORD tag = 0, schema = 0, nameLen = 0;
    ar >> tag;
    if (tag != kNewClassTag) AfxThrowArchiveException(CArchiveException::badClass);
    ar >> schema >> nameLen;
    const size_t expectedLen = std::strlen(expected->m_lpszClassName);
    if (nameLen != expectedLen) AfxThrowArchiveException(CArchiveException::badClass);
    std::vector<char> name(nameLen);
    ar.ReadExact(name.data(), nameLen);
    if (std::memcmp(name.data(), expected->m_lpszClassName, nameLen) != 0)
        AfxThrowArchiveException(CArchiveException::badClass);
    if (schema != expected->m_wSchema) AfxThrowArchiveException(CArchiveException::badSchema);
    std::unique_ptr<CObject> created;
    if (!object) {
        created.reset(expected->CreateObject());
        if (!created) AfxThrowArchiveException(CArchiveException::badClass);
        object = created.get();
    }
    // Whatever the block's bytes make go wrong in the class's own reader is a bad block, never the
    // end of the program.
    ZuReadOutsideBytes(nullptr, [&] { object->Serialize(ar); });
    if (ar.GetRemaining() != 0) AfxThrowArchiveException(CArchiveException::badIndex);
    created.release();
    return object;
}
