#include "app/core/FrameTexts.h"

#include <string>

CString ZuMakeFrameCaption(const CString& path, const CString& title, bool modified, const CString& frameTitle)
{
    CString caption;
    if (path.IsEmpty()) {
        caption = title;
    } else {
        const std::string p = path.GetString();
        const size_t slash = p.find_last_of("/\\");
        caption = (slash == std::string::npos ? p : p.substr(slash + 1)).c_str();
    }
    if (modified) caption += " *";
    CString frame = frameTitle;
    frame.Trim();
    caption += " [";
    caption += frame;
    caption += "]";
    return caption;
}

CString ZuSaveLogProposal(const CString& path, const CString& title)
{
    std::string name = (path.IsEmpty() ? title : path).GetString();
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) name.erase(dot);
    return CString(name.c_str());
}

int32_t ZuNextFocusCandidate(int32_t count, int32_t matched)
{
    if (count <= 0 || matched == -2) return -1;
    if (matched < 0) return count > 1 ? 1 : 0;
    return (matched + 1) % count;
}

EZuEscapeAction ZuEscapeAction(const CZuEscapeState& s)
{
    if (s.menuOpen) return EZuEscapeAction::PassOn;
    if (s.searching) return EZuEscapeAction::InterruptSearch;
    if (!s.outputShown) return EZuEscapeAction::PassOn;
    if (!s.focusInOutput) return EZuEscapeAction::HideOutput;
    return s.hasSheet ? EZuEscapeAction::FocusSheet : EZuEscapeAction::PassOn;
}
