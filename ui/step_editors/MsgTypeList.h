// The report list of PCO and PDU type pairs in the Receive and Send editors: a row per
// generalized PDU type, further text columns and an image column that the owner defines before
// the list is made, and the fills from types or from PCOs.
#pragma once

#include "ui/step_editors/model/MsgTypeRows.h"
#include "ui/widgets/controls/ListCtrlEx.h"

#include <vector>

class CZuMsgTypeList : public CListCtrlEx
{
public:
    CZuMsgTypeList() = default;
    // Makes the control (as attaching it to its dialog item does) and builds the columns.
    bool Create(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    // Builds the columns from the owner's settings (read once) and removes all rows.
    void PreSubclassWindow();

    void FillFromTypes(const CZuGnrlzdPDUTypes& types, BOOL keepBlankRow,
                       const std::vector<std::vector<CString>>* rowTexts = nullptr,
                       const std::vector<int32_t>* images = nullptr, BOOL showNames = TRUE, int sizeColumns = -1,
                       const std::vector<CString>* suffixes = nullptr);
    // Each PCO as any PDU of it, with names shown.
    void FillFromPCOs(const CArrayEx<CZuPCO*>& pcos, BOOL keepBlankRow);

    // The owner's settings (before Create).
    CZuMsgTypeListLayout m_layout;
    CImageListEx m_ilItems;
    // The image list set for the rows; null for the list's own item images.
    wxImageList* m_pImageList = nullptr;

    // The column that shows the image column's texts and the row images, or -1.
    int GetImageColumnPosition() const { return m_nImagePosition; }

private:
    int m_nImagePosition = -1;
};
