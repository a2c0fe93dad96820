// SPDX-License-Identifier: GPL-3.0-or-later
// The pen extensions' module. Of its entries the program looks up only the
// application registration, which is traced and otherwise does nothing:
// there is no pen input to route. The rest of the pen interface is left out.
#pragma once

namespace qms::win::pen {

// Exports the module's entries to KERNEL in the current context, where
// GetProcAddress finds them while the host says the extensions are loaded.
void setUp();

}  // namespace qms::win::pen
