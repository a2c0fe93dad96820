// The program's resources, held as data and registered at start.
#pragma once

// ---- String table (strings.cpp) ---------------------------------------------
// Registers strings 1000-1015 with the Windows layer; call once per context
// before the first LoadString.
void RegisterStringTable();
