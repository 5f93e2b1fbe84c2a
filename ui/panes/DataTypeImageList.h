// The data-type image list: one small icon per kind of type descriptor, in the order the value
// rows of every tree expect, and the icon of a descriptor.
#pragma once

#include "ui/panes/model/ValueRows.h"
#include "ui/widgets/images/ImageListEx.h"

class CZuMsgSeqDataTypeImageList : public CImageListEx
{
public:
    // Appends the fifteen data-type icons (and their greyed forms where the list keeps them) and
    // stores each index.
    void LoadIcons();
    int GetImageIndex(const CZuDTD* type) const { return m_indexes.GetImageIndex(type); }
    const CZuDataTypeIconIndexes& Indexes() const { return m_indexes; }

private:
    CZuDataTypeIconIndexes m_indexes;
};

// Creates the list with 16 x 16 images, 32-bit colour with a mask, no images and a growth of 1;
// with loadIcons it then loads the data-type icons.
BOOL CreateDataTypeImageList(CZuMsgSeqDataTypeImageList& list, bool loadIcons);

// Registers the pane icons (drawn by icons/make_icons.py) with the program's icon table once.
void ZuRegisterPaneIcons();
