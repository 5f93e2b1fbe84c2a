#include "ui/widgets/trees/TreeClipboard.h"

#include "platform/Exceptions.h"
#include "ui/widgets/trees/model/ClipboardBlocks.h"

#include <wx/clipbrd.h>
#include <wx/dnd.h>

#include <cstring>

const wxDataFormat& ZuBinaryDataFormat()
{
    static const wxDataFormat format(ZU_BINARY_DATA_FORMAT);
    return format;
}

const wxDataFormat& ZuTextFormat()
{
    static const wxDataFormat format(wxDF_UNICODETEXT);
    return format;
}

void COleDataSource::CacheGlobalData(const wxDataFormat& format, std::vector<BYTE> block)
{
    for (auto& [f, b] : m_blocks)
        if (f == format) {
            b = std::move(block);
            return;
        }
    m_blocks.emplace_back(format, std::move(block));
}

void COleDataSource::CacheTextData(const CString& text)
{
    m_hasText = true;
    m_text.assign(text.GetString(), static_cast<size_t>(text.GetLength()));
}

void COleDataSource::Empty()
{
    m_blocks.clear();
    m_hasText = false;
    m_text.clear();
}

bool COleDataSource::SetClipboard()
{
    wxClipboardLocker lock;
    if (!lock) {
        delete this;
        return false;
    }
    return wxTheClipboard->SetData(this);
}

DWORD COleDataSource::DoDragDrop(wxWindow* window, DWORD effects)
{
    wxDropSource source(*this, window);
    const wxDragResult r = source.DoDragDrop((effects & 2) ? wxDrag_AllowMove : wxDrag_CopyOnly);
    return r == wxDragMove ? 2 : r == wxDragCopy ? 1 : 0;
}

wxDataFormat COleDataSource::GetPreferredFormat(Direction) const
{
    return m_hasText ? ZuTextFormat() : m_blocks.empty() ? wxDataFormat() : m_blocks.front().first;
}

size_t COleDataSource::GetFormatCount(Direction) const
{
    return m_blocks.size() + (m_hasText ? 1 : 0);
}

void COleDataSource::GetAllFormats(wxDataFormat* formats, Direction) const
{
    if (m_hasText) *formats++ = ZuTextFormat();
    for (const auto& [f, b] : m_blocks)
        *formats++ = f;
}

size_t COleDataSource::GetDataSize(const wxDataFormat& format) const
{
    if (m_hasText && format == ZuTextFormat()) return m_text.size();
    for (const auto& [f, b] : m_blocks)
        if (f == format) return b.size();
    return 0;
}

bool COleDataSource::GetDataHere(const wxDataFormat& format, void* buf) const
{
    if (m_hasText && format == ZuTextFormat()) {
        if (!m_text.empty()) std::memcpy(buf, m_text.data(), m_text.size());
        return true;
    }
    for (const auto& [f, b] : m_blocks)
        if (f == format) {
            if (!b.empty()) std::memcpy(buf, b.data(), b.size());
            return true;
        }
    return false;
}

bool COleDataSource::SetData(const wxDataFormat& format, size_t len, const void* buf)
{
    const auto* p = static_cast<const BYTE*>(buf);
    if (format == ZuTextFormat()) {
        m_hasText = true;
        m_text.assign(reinterpret_cast<const char*>(p), len);
    } else
        CacheGlobalData(format, std::vector<BYTE>(p, p + len));
    return true;
}

bool COleDataObject::AttachClipboard()
{
    m_clipboard = true;
    m_offered.clear();
    m_received.clear();
    return true;
}

void COleDataObject::AttachOffered(std::vector<wxDataFormat> formats)
{
    m_clipboard = false;
    m_offered = std::move(formats);
    m_received.clear();
}

void COleDataObject::SetReceived(const wxDataFormat& format, std::vector<BYTE> block)
{
    m_received[format.GetId()] = std::move(block);
}

bool COleDataObject::IsDataAvailable(const wxDataFormat& format) const
{
    if (m_clipboard) {
        wxClipboardLocker lock;
        if (!lock) return false;
        return wxTheClipboard->IsSupported(format);
    }
    for (const wxDataFormat& f : m_offered)
        if (f == format) return true;
    return m_received.count(format.GetId()) != 0;
}

bool COleDataObject::GetData(const wxDataFormat& format, std::vector<BYTE>& block) const
{
    block.clear();
    if (m_clipboard) {
        wxClipboardLocker lock;
        if (!lock || !wxTheClipboard->IsSupported(format)) return false;
        if (format == ZuTextFormat()) {
            wxTextDataObject text;
            if (!wxTheClipboard->GetData(text)) return false;
            const std::string utf8 = text.GetText().utf8_string();
            block.assign(utf8.begin(), utf8.end());
            return true;
        }
        wxCustomDataObject custom(format);
        if (!wxTheClipboard->GetData(custom)) return false;
        const auto* p = static_cast<const BYTE*>(custom.GetData());
        block.assign(p, p + custom.GetSize());
        return true;
    }
    auto it = m_received.find(format.GetId());
    if (it == m_received.end()) return false;
    block = it->second;
    return true;
}

std::vector<BYTE> SerializeToGlobal(CObject* object)
{
    std::vector<BYTE> block;
    try {
        ZuWriteObjectBlock(*object, block);
    } catch (const CException&) {
        block.clear();
    }
    return block;
}

void CacheSerializedObject(COleDataSource* source, const wxDataFormat& format, CObject* object)
{
    std::vector<BYTE> block = SerializeToGlobal(object);
    if (!block.empty()) source->CacheGlobalData(format, std::move(block));
}

CObject* ReadObjectFromDataObject(const COleDataObject* data, const wxDataFormat& format, CObject* object,
                                  size_t maxBytes)
{
    std::vector<BYTE> block;
    if (!data->GetData(format, block)) return nullptr;
    // The format names the one class it carries.
    const std::string name = format.GetId().utf8_string();
    const CRuntimeClass* cls = CRuntimeClass::FromName(name.c_str());
    if (!cls) return nullptr;
    try {
        return ZuReadObjectBlock(block.data(), block.size(), cls, object, maxBytes);
    } catch (const CMemoryException&) {
        throw;
    } catch (const CException&) {
        return nullptr;
    }
}

void CacheText(COleDataSource* source, const CString& text)
{
    source->CacheTextData(text);
}

void CacheBinaryData(COleDataSource* source, const BYTE* bytes, UINT count)
{
    source->CacheGlobalData(ZuBinaryDataFormat(), ZuMakeBinaryBlock(bytes, count));
}

BYTE* ReadBinaryData(const COleDataObject* data, UINT& count)
{
    std::vector<BYTE> block, bytes;
    if (!data->GetData(ZuBinaryDataFormat(), block) || !ZuReadBinaryBlock(block.data(), block.size(), bytes))
        return nullptr;
    count = static_cast<UINT>(bytes.size());
    BYTE* out = new BYTE[bytes.empty() ? 1 : bytes.size()];
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    return out;
}

BOOL ReadText(const COleDataObject* data, CString& text)
{
    std::vector<BYTE> block;
    if (!data->GetData(ZuTextFormat(), block)) return FALSE;
    text = ZuReadTextBlock(block.data(), block.size());
    return TRUE;
}
