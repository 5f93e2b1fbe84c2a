// The fixture of the flowchart tests that run on the engine's test stack: its registry is the
// current one for the test, and the kernel's step seams are reset afterwards.
#pragma once

#include "../engine/EngineTestStack.h"
#include "engine/step/StepSeams.h"
#include "stack/provider/ProviderState.h"

#include <gtest/gtest.h>

class CStackRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldRegistry = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
    }
    void TearDown() override
    {
        ZuResetStepSeams();
        ZuSetCurrentRegistry(m_oldRegistry);
    }
    CZuDataTypeRegistry* m_oldRegistry = nullptr;
};
