// The flowchart document: the model of the open flowchart with the editing state beside it
// (selection, breakpoints, drag, rubber band, hover), its life cycle (new, open, save, close) and
// the report of load failures. Toolkit-free: the application and the sheet view are reached
// through hooks.
#pragma once

#include "flowchart/model/SDL.h"
#include "platform/Exceptions.h"

// Services of the application and of the sheet view that the document uses.
struct ZuDocSDLHooks
{
    // One-time protocol set-up of the process.
    void (*setupProtocols)() = nullptr;
    // The engine's program kind (0 flowchart).
    void (*setProgramKind)(int kind) = nullptr;
    // True while a script runs or is paused.
    bool (*isScriptRunning)() = nullptr;
    void (*stopScript)() = nullptr;
    // The running program's product name and version text.
    CString (*productName)() = nullptr;
    CString (*productVersion)() = nullptr;
    // The application's save routine (Save As when the document has no path yet).
    bool (*saveDocument)() = nullptr;
    // The sheet view: whether there is one, whether its window is visible, and its services.
    bool (*hasSheetView)() = nullptr;
    bool (*sheetViewVisible)() = nullptr;
    void (*updateFrameTitle)() = nullptr;
    void (*markSaved)() = nullptr;
    void (*idleUpdate)() = nullptr;
};
ZuDocSDLHooks ZuSetDocSDLHooks(const ZuDocSDLHooks& hooks);

// Framework message ids used by the document.
constexpr UINT ZU_IDS_FAILED_TO_OPEN = 61697;
constexpr UINT ZU_IDS_FAILED_TO_SAVE = 61698;
constexpr UINT ZU_IDS_SAVE_CHANGES = 61699;
constexpr UINT ZU_IDS_UNEXPECTED_FORMAT = 61728;
constexpr UINT ZU_IDS_FILE_NOT_FOUND = 61729;
constexpr UINT ZU_IDS_DISK_FULL = 61730;
constexpr UINT ZU_IDS_SHARING = 61731;

// The load failure message of a path (e may be null); the saved-by texts of the compiled part
// are used when either is set, else those kept by the document.
CString ZuFormatLoadError(const char* path, const CException* e, const CString& compiledProduct,
                          const CString& compiledVersion, const CString& fileProduct, const CString& fileVersion);

struct CZuPoint
{
    int32_t x = 0;
    int32_t y = 0;
};

class CZuDocSDL
{
public:
    CZuDocSDL();
    virtual ~CZuDocSDL() = default;

    bool OnNewDocument();
    bool OnOpenDocument(const char* path);
    bool OnSaveDocument(const char* path);
    bool SaveModified();
    bool DoFileSave();
    // Empties the model; the hover link, point and sheet are dropped with it.
    void DeleteContents();
    void Serialize(CArchive& ar);
    void ReportSaveLoadException(const char* path, const CException* e, bool saving, UINT defaultId);
    void SetModifiedFlag(bool modified = true);
    bool IsModified() const { return m_bModified; }
    void OnIdle();
    const CString& GetPathName() const { return m_strPathName; }
    // The Export command's step: writes the plain-text report of the flowchart into the path
    // (flowchart/report/); a failure is shown in an error message box and answers false.
    bool Export(const char* path);

    // Selection queries.
    CZuSDLCell* GetSelectedCell() const;
    int32_t GetSelectionCount() const { return m_Selection.GetSize(); }
    int32_t CountSelectedIn(const CZuSDLSheet& sheet) const;
    int32_t GetSelectionType() const;

    // The hover mark on a link byte: set for (sheet, column, row, which), or removed with sheet -1.
    void TrackLinkHover(int32_t sheet, int32_t col, int32_t row, int32_t which);

    int32_t m_DragMoved = 0;
    CZuPoint m_DragStartPoint;
    int32_t m_DragSheet = 0;
    CZuPoint m_DragAnchor;
    CZuPoint m_DragOffset;
    int32_t m_DragOverlap = 0;
    int32_t m_DragCopied = 0;
    int32_t m_DragEdges = 0;
    CZuTIDSet m_SelectionAtDragStart;
    CString m_FileProduct;
    CString m_FileVersion;
    CZuSDL m_SDL;
    CMapEx<int64_t, int64_t, int32_t, int32_t> m_Breakpoints; // keyed by sheet, column, row
    CZuPoint m_BandStart;
    CZuPoint m_BandEnd;
    int32_t m_BandRect[4] = {0, 0, 0, 0};
    CZuTIDSet m_Selection;
    int32_t m_UserPicked = 0;
    int32_t m_HoverOnCell = 0;
    int32_t m_HoverEdges = 0;
    int32_t m_HoverPlace = 0;
    CTID m_HoverCellTID;
    CZuPoint m_HoverPos;
    // The hover link as a sheet index and a byte offset in its link map (-1: none).
    int32_t m_HoverLinkSheet = -1;
    int32_t m_HoverLinkOffset = -1;
    CZuPoint m_HoverPoint{-1, -1};
    int32_t m_HoverPointSheet = -1;

private:
    bool m_bModified = false;
    CString m_strPathName;
};
