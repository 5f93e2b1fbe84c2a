// Record tables of protocol definitions: an IO record type (CZuIOClass) declares the fields
// (columns), an IO record (CZuIO) is one row, an IO record set (CZuIOSet) is a table of rows.
// A field holds either a value of a fixed type (CZuIOCFTFixedTypeValue, cells
// CZuIOCFVFixedTypeValue) or a type (CZuIOCFTType, cells CZuIOCFVType). Sets index their key
// columns by cell value so that decoders and checks find a row by the value of a key field.
#pragma once

#include "datatypes/model/DVKinds.h"

#include <unordered_map>

class CZuIOCFTType;
class CZuIOCFTFixedTypeValue;

// Field types: the descriptors of the fields of a record type. They have no encodings and
// describe themselves with empty texts.
class CZuIOCFT : public virtual CZuDTD
{
public:
    // The default conform of a value governed by a column of this kind when no row gives it
    // its content; answers whether the value now conforms.
    virtual BOOL ConformDefault(CZuDV* val) = 0;
    virtual CZuIOCFTType* AsIOCFTType() { return nullptr; }
    virtual CZuIOCFTFixedTypeValue* AsIOCFTFixedTypeValue() { return nullptr; }

    void EncodeValSpecific(const CZuDV*, CZuBitString&, DWORD) const override {}
    void DecodeValSpecific(CZuDV*, const CZuBitString&, int32_t&, DWORD) const override {}
    void EncodeValGeneric(const CZuDV*, CZuBitString&, DWORD) const override {}
    void DecodeValGeneric(CZuDV*, const CZuBitString&, int32_t&, DWORD, int32_t) const override {}
    CString GetKindDescr() const override { return CString(); }
    CString GetKindName() const override { return CString(); }
};

// A field that holds a type: the "type" column.
class CZuIOCFTType : public CZuIOCFT
{
public:
    CZuIOCFTType() = default;
    CZuIOCFTType(const CZuIOCFTType& src) = default;
    // The shared instance.
    static CZuIOCFTType* Default();

    // A union value without a row: its extension alternative is made present (an octet string
    // of at least one octet when the extension is only a placeholder). False without extension.
    BOOL ConformDefault(CZuDV* val) override;
    CZuIOCFTType* AsIOCFTType() override { return this; }
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// A field that holds a value of one fixed type.
class CZuIOCFTFixedTypeValue : public CZuIOCFT
{
public:
    explicit CZuIOCFTFixedTypeValue(CZuDTD* fixedType = nullptr) : m_pFixedType(fixedType) {}
    CZuIOCFTFixedTypeValue(const CZuIOCFTFixedTypeValue& src) = default;
    // The shared instance, without a type.
    static CZuIOCFTFixedTypeValue* Default();

    // Values of a fixed-value column need no default conform: always yes.
    BOOL ConformDefault(CZuDV*) override { return TRUE; }
    CZuIOCFTFixedTypeValue* AsIOCFTFixedTypeValue() override { return this; }
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    CZuDTD* GetFixedType() const { return m_pFixedType; }

protected:
    CZuDTD* m_pFixedType; // not owned
};

// Cells: the value a record holds in one field.
class CZuIOCFV : public CZuDV
{
public:
    CZuIOCFV(CZuDTD* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDV(creationFlags, parent, idx), m_pCellDTD(dtd)
    {
    }
    CZuDTD* DoGetDTD() const override { return m_pCellDTD; }
    // Whether a value corresponds to the cell.
    virtual BOOL MatchesVal(const CZuDV* val) const = 0;
    // Gives the cell's content to a value.
    virtual void AssignTo(CZuDV* val) const = 0;

protected:
    CZuDTD* m_pCellDTD;
};

// A type cell: names the type it holds; the name is also the alternative that selects the type
// in an open type.
class CZuIOCFVType : public CZuIOCFV, public CZuIdentified
{
public:
    CZuIOCFVType(CZuDTD* typeHeld, const CZuIdentified& ident);
    // A name as a C string or a string-resource identifier below 0x10000; empty: no name.
    CZuIOCFVType(CZuDTD* typeHeld, const char* name);

    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    BOOL IsEqualTo(const CZuDV* other, DWORD eqFlags) const override;
    uint64_t GetHash() const override;
    // A union value whose chosen alternative is the member named like the cell.
    BOOL MatchesVal(const CZuDV* val) const override;
    // Makes the alternative of the cell's name present in a union value.
    void AssignTo(CZuDV* val) const override;
    CZuDTD* GetTypeHeld() const { return m_pTypeHeld; }

protected:
    CZuDTD* m_pTypeHeld; // not owned
};

// A fixed-value cell; with the any-value flag it matches every value.
class CZuIOCFVFixedTypeValue : public CZuIOCFV
{
public:
    // The value is taken over (may be null).
    CZuIOCFVFixedTypeValue(std::unique_ptr<CZuDV> value, int32_t anyValue);

    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    BOOL IsEqualTo(const CZuDV* other, DWORD eqFlags) const override;
    uint64_t GetHash() const override;
    BOOL MatchesVal(const CZuDV* val) const override;
    void AssignTo(CZuDV* val) const override;
    CZuDV* GetVal() const { return m_pVal.get(); }
    int32_t IsAnyValue() const { return m_nAnyValue; }

protected:
    std::unique_ptr<CZuDV> m_pVal;
    int32_t m_nAnyValue;
};

// A record type: a structure descriptor whose members are the fields.
class CZuIOClass : public CZuDTDStruct, public CZuIdentified
{
public:
    struct CFTDescr
    {
        int32_t nKeyColumn = 0; // non-zero: rows are indexed by this field's value
    };

    explicit CZuIOClass(const CZuIdentified& ident);
    CZuIOClass(const CZuIOClass& src) = default;

    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // A new, empty open type for a type-valued field of the records.
    virtual std::unique_ptr<CZuDTDOpen> NewOpenTypeDTD() const;

    // Appends a field: a member of kind optional (1) or mandatory (0) whose descriptor is the
    // field type, and its key-column flag.
    void AddField(const CZuIdentified& ident, CZuIOCFT* fieldType, int32_t optional, int32_t keyColumn);
    int32_t GetFieldCount() const { return static_cast<int32_t>(m_fieldDescrs.GetSize()); }
    int32_t IsKeyColumn(int32_t field) const
    {
        return field >= 0 && field < GetFieldCount() ? m_fieldDescrs[field].nKeyColumn : 0;
    }
    CZuIOCFT* GetFieldType(int32_t field) const;
    // The type of a reference to one field of the class (owned by the caller): a copy of the
    // fixed type of a value field, a new open type for a type field; its new constraint set is
    // bound to this class and the field. Null for a name that is no field of those kinds.
    std::unique_ptr<CZuDTD> MakeFieldRefDTD(const char* fieldName) const;

protected:
    CArrayEx<CFTDescr> m_fieldDescrs;
};

// A record: a structure value of a record type whose members are the cells.
class CZuIO : public CZuDVStruct, public CZuIdentified
{
public:
    CZuIO(CZuIOClass* cls, const CZuIdentified& ident);
    // A name as a C string or a string-resource identifier below 0x10000.
    CZuIO(CZuIOClass* cls, const char* name);

    CZuIOClass* GetIOClass() const { return m_pIOClass; }
    // The cell of a field, or null when the record has none.
    CZuIOCFV* GetCell(int32_t field) const;
    // Stores a cell in a field (taken over; replaces the former cell).
    void SetCell(int32_t field, std::unique_ptr<CZuIOCFV> cell);

protected:
    CZuIOClass* m_pIOClass;
};

// A record set: an array value of records.
class CZuIOSet : public CZuDVArray, public CZuIdentified, public CZuExtensible
{
public:
    // Value index of one column: cell value hash to row position.
    struct CColumnDescr
    {
        std::unique_ptr<std::unordered_multimap<uint64_t, int32_t>> pIndex;
    };

    CZuIOSet(CZuIOClass* cls, const char* name);

    CZuIOClass* GetIOClass() const { return m_pIOClass; }
    int32_t GetRowCount() const { return GetSize(); }
    CZuIO* GetRow(int32_t row) const;

    // Indexes the record's key columns and appends it as the next row; the set takes the
    // record over. A record of an incompatible type raises DISP_E_TYPEMISMATCH.
    void AddRecord(std::unique_ptr<CZuIO> record);
    // Extension marker of the set, positions counted in rows.
    void AddExtMarker(const CZuIdentified& ident);

    // The first row from firstRow on whose cells in the columns match the values; -1 when none.
    int32_t FindRow(const int32_t* columns, const CZuDV* const* vals, int32_t count, int32_t firstRow) const;
    // The record whose cell in the column holds the value, or null.
    CZuIO* FindRowByKey(int32_t column, const CZuDV* val) const;

protected:
    // The value a column's index is keyed by: a fixed-value cell's value, else the cell.
    static const CZuDV* KeyOf(const CZuIOCFV* cell);
    int32_t FindByIndex(int32_t column, const CZuDV* val, int32_t firstRow) const;

    CZuIOClass* m_pIOClass;
    CZuDTDArray* m_pSetDTD; // the set's own array descriptor; it lives until the program ends
    std::vector<CColumnDescr> m_columns;
};
