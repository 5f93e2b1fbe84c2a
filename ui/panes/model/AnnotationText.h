// The texts of the annotation pane, apart from any toolkit: for the item selected in the object
// browser, the "Description", "Doc reference" and "What's this" pages as runs of attributed text
// (bold, colour, underline, start indent, space after) and the item's own icons as pictures.
#pragma once

#include "ui/panes/model/ObjectBrowserItems.h"

#include <array>
#include <vector>

// Colour references (0x00BBGGRR): names green, notation navy.
constexpr DWORD kZuAnnotGreen = 0x007000;
constexpr DWORD kZuAnnotNavy = 0x7F0000;

// The pages in creation and tab order, and their titles.
enum ZuAnnotPage
{
    ZU_ANNOT_DESCRIPTION,
    ZU_ANNOT_DOCREF,
    ZU_ANNOT_WHATSTHIS,
    ZU_ANNOT_PAGE_COUNT
};
extern const char* const kZuAnnotPageTitles[ZU_ANNOT_PAGE_COUNT];

// One appended run: its text and attributes, or (picture >= 0) one of the item's images drawn
// on the page background: the state image (pictureOfState) or the normal image.
struct CZuAnnotRun
{
    CString text;
    bool bold = false;
    DWORD colour = 0; // 0: the automatic colour
    bool underline = false;
    int startIndent = 0; // twips
    int spaceAfter = 0;  // twips
    int picture = -1;
    bool pictureOfState = false;
};

struct CZuAnnotation
{
    std::array<std::vector<CZuAnnotRun>, ZU_ANNOT_PAGE_COUNT> pages;
    // The plain text of a page (runs joined, pictures as nothing).
    CString Text(int page) const;
};

// What the pane knows of the item besides its payload: whether it lies in a tree (hints and the
// icon legend are given only then) and its state image and image.
struct CZuAnnotItem
{
    bool inTree = false;
    int stateImage = 0;
    int image = -1;
};

// The program kind stored by a build: the low four bits of the engine's flags, 2 when they are 0.
int ZuAnnotationProgramKind(DWORD engineFlags);

// Builds the three pages for a payload (none: three empty pages).
CZuAnnotation ZuBuildAnnotation(const CDTBItemData* payload, const CZuAnnotItem& item);

// The notation line of a one-piece constraint description: the width prefix and the enumerated
// suffix dropped, a leading "= " dropped, as navy runs with MIN, MAX, SIZE and FROM in bold.
std::vector<CZuAnnotRun> ZuConstraintNotationRuns(const CString& description);
