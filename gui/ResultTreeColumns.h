#pragma once
// How the window shows each column of the rows: widget and action names (which the stored
// layout and the column menu are keyed on), band, caption alignment and first-start look.
#include "app/TreeRows.h"

struct TTreeColumnLook {
    const char* Name;   // "ctlDataSwitchPort", ...
    const char* Action; // "actShowSwitchPort", ...
    int Band;           // 0 "Switch information", 1 "Device information"
    TCellAlign CaptionAlign;
    bool VisibleAtFirstStart;
    int DesignWidth; // pixels; 0 means the toolkit's default width
};

const TTreeColumnLook& ColumnLook(TTreeColumn column);
// "Switch information", "Device information"; "" for any other band.
const char* BandCaption(int band);
