// SPDX-License-Identifier: GPL-3.0-or-later
// The program's dialog templates; registered once per context at start.
#pragma once

void RegisterDialogTemplates();
