// The clipboard and drag and drop of the tree views on the toolkit: data sources that cache
// several formats at once (text, "BinaryData-358349", objects under their class names), data
// objects that read the clipboard or a drop by format, and the clipboard functions the program
// uses to put objects, text and raw bytes on a source and read them back.
#pragma once

#include "platform/Object.h"
#include "platform/String.h"

#include <wx/dataobj.h>

#include <map>
#include <vector>

class wxWindow;

// A data source: every format cached on it is offered at once.
class COleDataSource : public wxDataObject
{
public:
    COleDataSource() = default;
    ~COleDataSource() override = default;

    // Caches a block under a format; text goes under the toolkit's text formats.
    void CacheGlobalData(const wxDataFormat& format, std::vector<BYTE> block);
    void CacheTextData(const CString& text);
    void Empty();
    bool IsEmpty() const { return m_blocks.empty() && !m_hasText; }
    // Hands the source to the clipboard (which owns it from then on).
    bool SetClipboard();
    // Runs the drag loop with the allowed effects; answers the effect.
    DWORD DoDragDrop(wxWindow* window, DWORD effects);

    // wxDataObject
    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buf) const override;
    bool SetData(const wxDataFormat& format, size_t len, const void* buf) override;

private:
    std::vector<std::pair<wxDataFormat, std::vector<BYTE>>> m_blocks;
    bool m_hasText = false;
    std::string m_text;
};

// The program's data source class.
class COleDataSourceEx : public COleDataSource
{
public:
    ~COleDataSourceEx() override = default;
};

// Data offered to the view: the clipboard's, or what a drag brings.
class COleDataObject
{
public:
    // Reads from the clipboard from now on.
    bool AttachClipboard();
    // During a drag: the formats offered that the drop target asked about, and, after the drop,
    // their data.
    void AttachOffered(std::vector<wxDataFormat> formats);
    void SetReceived(const wxDataFormat& format, std::vector<BYTE> block);

    bool IsDataAvailable(const wxDataFormat& format) const;
    // The data in a format; false when absent.
    bool GetData(const wxDataFormat& format, std::vector<BYTE>& block) const;

private:
    bool m_clipboard = false;
    std::vector<wxDataFormat> m_offered;
    std::map<wxString, std::vector<BYTE>> m_received;
};

// The format of raw bytes, and the text format ("CF_TEXT").
const wxDataFormat& ZuBinaryDataFormat();
const wxDataFormat& ZuTextFormat();

void CacheSerializedObject(COleDataSource* source, const wxDataFormat& format, CObject* object);
// The object block, or an empty block when writing failed.
std::vector<BYTE> SerializeToGlobal(CObject* object);
// Reads an object of the class the format names (into object when given); nullptr when the data
// is absent or is not an object of that class. maxBytes bounds the block.
CObject* ReadObjectFromDataObject(const COleDataObject* data, const wxDataFormat& format, CObject* object,
                                  size_t maxBytes = 1024 * 1024);
void CacheText(COleDataSource* source, const CString& text);
void CacheBinaryData(COleDataSource* source, const BYTE* bytes, UINT count);
// A new buffer (the caller's) with the bytes and their count; nullptr when absent or shorter
// than the count itself.
BYTE* ReadBinaryData(const COleDataObject* data, UINT& count);
BOOL ReadText(const COleDataObject* data, CString& text);
