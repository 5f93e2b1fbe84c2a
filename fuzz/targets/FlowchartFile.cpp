// Flowchart files, clipboard fragments and undo snapshots read from arbitrary bytes. Octet 0
// picks the form: bit 0 the undo snapshot (included definitions and models follow the sheets),
// bit 1 a clipboard fragment, bit 2 the file's own operation, action and packet records (else the
// flowchart tests' stand-ins); with bit 2, bit 3 takes the step layer's action records (the form
// files are written in) in place of the file's first action records. A damaged stream must end in an archive or file
// error, never in a crash, a hang or an allocation that the bytes do not back.
#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/file/ActionRecords.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/ModelArchive.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "tests/flowchart/support/ModelFileSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zutest::FlowchartFileForms* forms = new zutest::FlowchartFileForms();
    (void)forms;
    if (size < 1) return 0;
    ZuSetSDLUndoSnapshot((data[0] & 1) != 0);
    const bool own = (data[0] & 4) != 0;
    ZuSDLActionArchiveHooks standIns;
    ZuCompiledArchiveHooks standInRecords;
    if (own) {
        standIns = ZuSetSDLActionArchiveHooks((data[0] & 8) ? ZuStepRecordHooks()
                                                            : ZuSDLActionArchiveHooks{&ZuSerializeMSActionProcess,
                                                                                      &ZuSerializeMSActionReceive,
                                                                                      &ZuSerializeMSActionSend});
        standInRecords = ZuSetCompiledArchiveHooks(ZuCompiledArchiveHooks());
    }
    CMemFile file(data + 1, size - 1);
    try {
        CArchive ar(&file, CArchive::load);
        if (data[0] & 2) {
            CZuSDLFragment f;
            f.Serialize(ar);
        } else {
            CZuSDL model;
            model.Serialize(ar);
        }
    } catch (const CException&) {
    }
    if (own) {
        ZuSetCompiledArchiveHooks(standInRecords);
        ZuSetSDLActionArchiveHooks(standIns);
    }
    ZuSetSDLUndoSnapshot(false);
    return 0;
}
