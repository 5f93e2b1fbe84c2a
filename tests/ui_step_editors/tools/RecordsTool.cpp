// Writes a variable set through the archive to the file named by argument 1 (argument 2 the
// number of variables) and prints, one line per variable, the fields that a reader of the file
// must find: flags, name, description, origin, definition source, indices and sources.
#include "datatypes/model/DTDKinds.h"
#include "operations/records/VariableRecords.h"
#include "platform/File.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const int n = std::atoi(argv[2]);
    std::deque<std::string> texts; // the identifiers keep pointers to their texts
    CZuEngineRecords::CUDVars vars;
    for (int i = 0; i < n; ++i) {
        CZuUDVar v;
        const std::string& name = texts.emplace_back("v" + std::to_string(i));
        // Long descriptions now and then, so both short and long text lengths occur.
        const std::string& desc = texts.emplace_back(i % 97 == 3 ? std::string(300 + i % 7, 'd') : "about " + name);
        v.m_ident = CZuIdentified(name.c_str(), nullptr, desc.c_str());
        v.m_pDTD = CZuDTDInteger::Default();
        v.m_dwFlags = static_cast<DWORD>(i % 5);
        v.m_nOrigin = i % 3 - 1;
        v.m_defSrc = CZuSDLDefSrc(i % 4 - 1);
        for (int k = 0; k < i % 3; ++k)
            v.m_indices.Add(i * 10 + k);
        for (int k = 0; k < i % 2; ++k)
            v.m_defSrcs.Add(CZuSDLDefSrc(k + i));
        vars.Add(v);
    }
    {
        CFile file(argv[1], CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ZuSerializeUDVars(ar, vars);
        ar.Close();
    }
    for (int i = 0; i < vars.GetCount(); ++i) {
        const CZuUDVar& v = vars.GetAt(i);
        std::printf("%u\t%s\t%s\t%d\t%d\t", static_cast<unsigned>(v.m_dwFlags & 0xFF), v.GetName().GetString(),
                    CString(v.m_ident.GetDescription()).GetString(), v.m_nOrigin, v.m_defSrc.m_nValue);
        for (int64_t k = 0; k < v.m_indices.GetSize(); ++k)
            std::printf("%s%d", k ? "," : "", v.m_indices[k]);
        std::printf("\t");
        for (int64_t k = 0; k < v.m_defSrcs.GetSize(); ++k)
            std::printf("%s%d", k ? "," : "", v.m_defSrcs[k].m_nValue);
        std::printf("\n");
    }
    return 0;
}
