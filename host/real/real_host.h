// The host of a real display: for the saver, the layer-shell host where the
// Wayland compositor offers layers (unless switched off), the SDL host
// everywhere else and for the dialogs.
#pragma once
#include <memory>
#include <string>

#include "host/host.h"

namespace qms::host {

std::unique_ptr<Host> createRealHost(Mode mode, bool layerShell, std::string& error);

}  // namespace qms::host
