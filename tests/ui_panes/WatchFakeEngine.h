// An engine for the Watch pane's tests: its instances, whether a run is active, and the values
// of variables by instance and name; Write sets a value as the script does (the written bit).
#pragma once

#include "ui/panes/model/WatchCore.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/ValueCasts.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace panestest {

class CFakeWatchEngine : public IZuWatchSource
{
public:
    bool IsFlowchart() override { return true; }
    bool IsRunActive() override { return running; }
    std::vector<int32_t> Instances() override { return instances; }
    CZuDV* ReadVariable(int32_t instance, const CString& name) override
    {
        auto it = values.find({instance, name.GetString()});
        return it == values.end() ? nullptr : it->second.get();
    }
    void Write(int32_t instance, const char* name, int64_t x)
    {
        auto& slot = values[{instance, name}];
        if (!slot) slot.reset(u8.CreateDV(0, nullptr, -1).release());
        ZuAsIntegerDV(slot.get())->SetVal(x);
        slot->AddFlags(kZuValueWritten);
    }
    bool running = false;
    std::vector<int32_t> instances;
    std::map<std::pair<int32_t, std::string>, std::unique_ptr<CZuDV>> values;
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
};

} // namespace panestest
