// The password check of the saver's end.
#include "scrnsave/skeleton.h"

INT fnGetPassword(HWND hwnd)
{
    return 1;
}
