// SPDX-License-Identifier: GPL-3.0-or-later
// The system's metrics: the screen's size and the look's own sizes.
#include "win/gdi/look.h"
#include "win/kernel/modules.h"
#include "win/user/user.h"

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

INT GetSystemMetrics(INT index) {
    auto& h = ctx().host();
    switch (index) {
        case SM_CXSCREEN: return INT(h.screenWidth());
        case SM_CYSCREEN: return INT(h.screenHeight());
        case SM_CYCAPTION: return gdi::kCaptionHeight;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return gdi::kDialogFrame;
        case SM_CXICON:
        case SM_CYICON: return gdi::kIconSize;
        case SM_CXHSCROLL:
        case SM_CYHSCROLL: return gdi::kScrollArrow;
        case SM_PENWINDOWS: {
            INT pen = INT(kernel::penModule());
            ctx().trace().printf("pen", "GetSystemMetrics SM_PENWINDOWS = 0x%04X", WORD(pen));
            return pen;
        }
        case SM_DBCSENABLED: return 1;
        default: return 0;
    }
}
