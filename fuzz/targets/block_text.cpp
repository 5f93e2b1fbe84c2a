// Block text files read from arbitrary bytes, in both styles. Octet 0 picks the open flags: bit 0
// the old style, bit 1 every block optional, bit 2 skipping unmatched blocks; the rest is the
// file. The reader runs the "Port Mapping" section, a table with enumerated columns and the
// settings blocks; a damaged file must end in the reader's error text, never in a crash, a hang
// or an allocation that the bytes do not back.
#include "decoding_settings/file/PortMappingSection.h"
#include "foundation/blocktext/BlockTextFile.h"
#include "fuzz/FuzzInputFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void ReadTable(CZuBlockTextFile& f)
{
    if (!f.BeginBlock("Table", "", 0, 0, true)) return;
    CArrayEx<CString> names;
    for (const char* n : {"Name  ", "Kind  ", "Code"})
        names.Add(n);
    CZuBlockTextFile::CVariantLists lists(2);
    for (const char* v : {"b", "a", "#Sorted"})
        lists[0].Add(v);
    for (const char* v : {"x", "y"})
        lists[1].Add(v);
    CZuBlockTextFile::CCodeLists codes(2);
    codes[1].Add(5);
    CArrayEx<bool> numeric;
    numeric.Add(false);
    numeric.Add(true);
    CArrayEx<int> index;
    for (int i : {-1, 0, 1})
        index.Add(i);
    f.TableHeader(names, nullptr, &lists, &index);
    CArrayEx<CString> cells;
    int rows = 0;
    while (f.TableRow(cells, names, &lists, &codes, &numeric, &index) && ++rows < 100000) {
    }
    f.TableEnd(&lists);
    f.EndBlock("Table");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const fuzzing::CFuzzInputFile input("blocktext");
    if (!input.Write(data + 1, size - 1)) return 0;
    const std::string& path = input.Path();
    UINT flags = 0;
    if (data[0] & 1) flags |= CZuBlockTextFile::modeOldStyle;
    if (data[0] & 2) flags |= CZuBlockTextFile::modeAllBlocksOptional;
    if (data[0] & 4) flags |= CZuBlockTextFile::modeSkipUnmatchedBlocks;
    try {
        CZuBlockTextFile f;
        f.Open(path.c_str(), flags);
        IPPortMapSet set;
        ZuSerializePortMapping(f, set);
        ReadTable(f);
        f.BeginBlock("Protocols");
        f.BeginBlock("TLS");
        CString keyLog;
        f.Field("Key log file", keyLog);
        f.EndBlock("TLS");
        if (f.GetFormatVersion() == 13) {
            BYTE scratch = 0;
            f.FlagField("Rx is Uplink", scratch);
        }
        f.EndBlock("Protocols");
        int32_t other = 0;
        f.IntField("OtherFlags", other, "", 0, 2147483647, "%d", true);
        CString rest;
        while (f.ReadLine(rest, false, false)) {
        }
    } catch (const CException&) {
    }
    return 0;
}
