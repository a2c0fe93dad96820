// SPDX-License-Identifier: GPL-3.0-or-later
// Procedure instances. A 16-bit program wraps each procedure it hands to
// the system in a thunk that loads its instance's data segment; in one flat
// address space the procedure reaches its data as it is, so the instance is
// the procedure itself and there is nothing to free.
#include "win/kernel/kernel16.h"

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }

void FreeProcInstance(FARPROC) {}
