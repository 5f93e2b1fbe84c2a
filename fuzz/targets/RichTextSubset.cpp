// The readers of outside text in the widget library: the RTF subset of the information windows
// (and the plain-text link detection), and the profile texts of the don't-show-again list and of
// a window placement. Octet 0 picks the reader; the rest is the text.
#include "ui/widgets/model/RichTextSubset.h"
#include "ui/widgets/model/MessageRules.h"
#include "ui/widgets/model/WindowPlacement.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: {
        const CRichDocument doc = ZuReadRtfSubset(text);
        size_t total = 0;
        for (const auto& paragraph : doc.paragraphs)
            for (const CRichRun& run : paragraph)
                total += run.text.size();
        // The text never outgrows the input.
        if (total > text.size()) std::abort();
        break;
    }
    case 1: {
        const CRichDocument doc = ZuPlainTextDocument(text, true);
        for (const auto& paragraph : doc.paragraphs)
            for (const CRichRun& run : paragraph)
                if (!run.link.empty()) (void)ZuIsOpenableLink(run.link.c_str());
        break;
    }
    case 2: {
        const std::string list = text.c_str();
        (void)ZuDontShowAgainContains(list.c_str(), 1234);
        // A list written by the program reads back what it holds.
        const CString longer = ZuDontShowAgainAppend(list.c_str(), 77);
        if (list.size() + 4 < size_t(kZuMaxDontShowAgainText) && !ZuDontShowAgainContains(longer, 77)) std::abort();
        break;
    }
    default: {
        const std::string placement = text.c_str();
        if (auto parsed = ZuParsePlacementText(placement.c_str())) {
            const CString again = ZuFormatPlacementText(*parsed);
            auto reparsed = ZuParsePlacementText(again);
            if (!reparsed || !(*reparsed == *parsed)) std::abort();
        }
        break;
    }
    }
    return 0;
}
