// SPDX-License-Identifier: GPL-3.0-or-later
// The host of a real display: for the saver, the layer-shell host where the
// Wayland compositor offers layers (unless switched off), the SDL host
// everywhere else and for the dialogs.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"

namespace qms::host {

// nullptr with the reason in `error` when none can start; `noDisplay` says
// that the reason is that there is no display to show on. `scale`: the
// configure mode's windows at that scale, whatever the desktop says.
std::unique_ptr<Host> createRealHost(Mode mode, bool layerShell, std::optional<int> scale, std::string& error,
                                     bool& noDisplay);

}  // namespace qms::host
