// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the window tree to the dump channel.
#pragma once

namespace qms::win::user {

void dumpWindowTree();

}  // namespace qms::win::user
