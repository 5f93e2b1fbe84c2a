#include "ui/flowchart_editor/model/TextLayout.h"

#include "ui/flowchart_editor/model/Painter.h"

namespace {

std::string CutToFit(const std::string& word, int32_t width, const std::function<int32_t(const std::string&)>& measure)
{
    std::string cut = word;
    while (!cut.empty() && measure(cut + "...") > width)
        cut.pop_back();
    return cut + "...";
}

} // namespace

std::vector<std::string> ZuWrapText(const std::string& text, int32_t width,
                                    const std::function<int32_t(const std::string&)>& measure, bool wordEllipsis)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string para = text.substr(start, end - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string line;
        size_t i = 0;
        bool any = false;
        while (i < para.size()) {
            size_t j = para.find(' ', i);
            if (j == std::string::npos) j = para.size();
            std::string word = para.substr(i, j - i);
            i = j + 1;
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (measure(candidate) <= width || line.empty()) {
                if (line.empty() && measure(word) > width && wordEllipsis) word = CutToFit(word, width, measure);
                line = line.empty() ? word : candidate;
                any = true;
                continue;
            }
            lines.push_back(line);
            line = measure(word) > width && wordEllipsis ? CutToFit(word, width, measure) : word;
        }
        if (any || para.empty()) lines.push_back(line);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> ZuLayoutLines(const std::string& text, int32_t width, uint32_t flags,
                                       const std::function<int32_t(const std::string&)>& measure)
{
    if (!(flags & ZU_TEXT_WORDBREAK)) return {text};
    return ZuWrapText(text, width, measure, (flags & ZU_TEXT_WORD_ELLIPSIS) != 0);
}

std::string ZuJoinLines(const std::vector<std::string>& lines)
{
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i)
        joined += (i ? "\n" : "") + lines[i];
    return joined;
}

ZuIPoint ZuLinePosition(const ZuIRect& r, uint32_t flags, int32_t lineWidth, int32_t index, int32_t lineHeight)
{
    int32_t x = r.left;
    if ((flags & 3) == ZU_TEXT_CENTER)
        x = r.left + (r.Width() - lineWidth) / 2;
    else if ((flags & 3) == ZU_TEXT_RIGHT)
        x = r.right - lineWidth;
    return {x, r.top + index * lineHeight};
}
