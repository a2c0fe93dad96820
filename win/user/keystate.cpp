// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the shift keys and mouse buttons, as input last left it.
#include "win/user/user.h"

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

INT GetKeyState(INT vk) {
    auto& s = state();
    bool down = false;
    switch (vk) {
        case VK_SHIFT: down = s.shiftDown; break;
        case VK_CONTROL: down = s.ctrlDown; break;
        case VK_MENU: down = s.altDown; break;
        case VK_LBUTTON: down = s.buttonDown[0]; break;
        case VK_RBUTTON: down = s.buttonDown[1]; break;
        case VK_MBUTTON: down = s.buttonDown[2]; break;
        default: break;
    }
    return down ? INT(-128) : INT(0);
}
