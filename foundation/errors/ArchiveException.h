// CZuArchiveException: raised by the readers of the program's archives (flowchart documents,
// protocol data unit trees, value archives) when a file cannot be loaded because of its format
// version. Its causes continue the numbering of CArchiveException's own causes.
//
// CZuExceptions: a list that collects errors where processing goes on after one (for example
// the decoding of a packet that records every fault it meets). The list owns what it holds.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "foundation/errors/ExceptionEx.h"
#include "platform/Exceptions.h"
#include "platform/String.h"

class CZuArchiveException : public CArchiveException
{
public:
    ZU_DECLARE_EXCEPTION(CZuArchiveException)

    enum
    {
        obsoleteFormat = 256,    // an older layout, or a data type or layer the protocol set lacks
        newerVersion = 257,      // a format version newer than the reader knows
        unknownProtocol = 258,   // a protocol layer (PCO, the pcoName) that the product lacks
        emptyArrayExpected = 259 // an array that must be empty holds elements
    };

    CZuArchiveException(int cause = obsoleteFormat, CString fileName = CString(), CString pcoName = CString(),
                        CString dataTypeName = CString());

    // The message of cause 256 to 259 into the buffer (cut to size - 1 characters and always
    // terminated); false and the buffer untouched for any other cause or a null buffer.
    bool GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext = nullptr) const override;
    // The message of cause 256 to 259; the base's text for the base's causes.
    CString GetErrorMessage() const override;

    CString m_strPcoName;      // the protocol layer (PCO) of the missing data, or empty
    CString m_strDataTypeName; // the data type that the protocol set lacks, or empty

private:
    bool BuildMessage(CString& text) const;
};

class CZuExceptions : public CArrayEx<CExceptionEx*>
{
public:
    CZuExceptions() = default;
    ~CZuExceptions() override;
    CZuExceptions(const CZuExceptions&) = delete;
    CZuExceptions& operator=(const CZuExceptions&) = delete;

    // Appends a copy of the error (the list owns it); answers its index.
    int64_t AddCopy(const CExceptionEx& error) { return Add(error.Clone()); }
    // Deletes every error held and empties the list.
    void DeleteAll();
};
