// The program's dialog templates; registered once per context at start.
#pragma once

void RegisterDialogTemplates();
