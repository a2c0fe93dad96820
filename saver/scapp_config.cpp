// The configure dialog: playback order, placement, volume and password
// protection, read from "control.ini" when it opens and written back on OK.
#include "res/qmsaver.h"
#include "saver/scapp.h"
#include "scrnsave/password.h"

static HWND hSetPassword;
static HWND hIDOK;

// Adds the list item of string `idText` (the program's fixed texts are
// strings of the interface language).
static void AddListItem(HWND hDlg, INT nId, UINT idText)
{
    char szItem[40];

    LoadString(hMainInstance, idText, szItem, sizeof(szItem));
    SendDlgItemMessage(hDlg, nId, CB_ADDSTRING, 0, PtrToLParam(szItem));
}

// The list's selection as a setting; a list without a selection keeps the setting.
static void ReadListSelection(HWND hDlg, INT nId, UINT* pSetting)
{
    LONG lSel;

    lSel = SendDlgItemMessage(hDlg, nId, CB_GETCURSEL, 0, 0);
    if (lSel != CB_ERR)
        *pSetting = (UINT)lSel;
}

// The volume bar shows every volume above 7 at its right end, where the saver
// plays it; the bar's position is signed, so 32768 and above would go left.
static void ShowVolume(HWND hBar)
{
    SetScrollPos(hBar, SB_CTL, volume > 7 ? 7 : volume, TRUE);
}

BOOL ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp)
{
    FARPROC lpfnChange;
    char szCaption[80];

    switch (msg) {
    case WM_INITDIALOG:
        GetIniEntries();
        GetIniSettings();

        AddListItem(hDlg, IDC_ORDER, IDS_INORDER);
        AddListItem(hDlg, IDC_ORDER, IDS_RANDOM);
        SendDlgItemMessage(hDlg, IDC_ORDER, CB_SETCURSEL, seq, 0);

        AddListItem(hDlg, IDC_PLACEMENT, IDS_CENTRE);
        AddListItem(hDlg, IDC_PLACEMENT, IDS_QUARTER);
        AddListItem(hDlg, IDC_PLACEMENT, IDS_DOUBLE);
        AddListItem(hDlg, IDC_PLACEMENT, IDS_WHOLESCREEN);
        SendDlgItemMessage(hDlg, IDC_PLACEMENT, CB_SETCURSEL, loc, 0);

        SendDlgItemMessage(hDlg, IDC_PWPROTECT, BM_SETCHECK, password, 0);
        /* The flag follows the box from here on: any stored value other than
           0 shows ticked and counts as 1, so that a click clears it. */
        password = IsDlgButtonChecked(hDlg, IDC_PWPROTECT);

        hSetPassword = GetDlgItem(hDlg, IDC_SETPASSWORD);
        EnableWindow(hSetPassword, password != 0);

        hIDOK = GetDlgItem(hDlg, IDOK);

        SetScrollRange(GetDlgItem(hDlg, IDC_VOLUME), SB_CTL, 0, 7, TRUE);
        ShowVolume(GetDlgItem(hDlg, IDC_VOLUME));
        return TRUE;

    case WM_COMMAND:
        switch (wp) {
        case IDOK:
            password = IsDlgButtonChecked(hDlg, IDC_PWPROTECT);
            // The five settings reach the file together or not at all; a
            // failure is told and the dialog stays open.
            BeginProfileWrites(szIniFile);
            WriteProfileInt(szAppName, szSeq, seq);
            WriteProfileInt(szAppName, szLoc, loc);
            WriteProfileInt(szAppName, szVolume, volume);
            WriteProfileInt(szAppName, szMovieNo, MovieNo);
            WriteProfileInt(szAppName, szIsPassword, password);
            if (!EndProfileWrites(szIniFile)) {
                GetWindowText(hDlg, szCaption, sizeof(szCaption));
                ShowWriteError(hDlg, szCaption);
                return TRUE;
            }
            EndDialog(hDlg, TRUE);
            return TRUE;

        case IDCANCEL:
            EndDialog(hDlg, FALSE);
            return TRUE;

        case IDC_PWPROTECT:
            password ^= 1;
            CheckDlgButton(hDlg, IDC_PWPROTECT, password);
            EnableWindow(hSetPassword, password != 0);
            return FALSE;

        case IDC_SETPASSWORD:
            lpfnChange = MakeProcInstance((FARPROC)DLGCHANGEPASSWORD, hMainInstance);
            if (!lpfnChange)
                return FALSE;
            DialogBox(hMainInstance, MAKEINTRESOURCE(2000), hDlg, (DLGPROC)lpfnChange);
            FreeProcInstance(lpfnChange);
            SendMessage(hDlg, WM_NEXTDLGCTL, hIDOK, TRUE);
            return FALSE;

        case IDC_PLACEMENT:
            ReadListSelection(hDlg, IDC_PLACEMENT, &loc);
            return FALSE;

        case IDC_ORDER:
            ReadListSelection(hDlg, IDC_ORDER, &seq);
            return FALSE;
        }
        return FALSE;

    case WM_HSCROLL:
        switch (wp) {
        case SB_LINEUP:
        case SB_PAGEUP:
            if (volume > 0)
                volume--;
            break;
        case SB_LINEDOWN:
        case SB_PAGEDOWN:
            if (volume < 7)
                volume++;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            volume = LOWORD(lp);
            break;
        }
        ShowVolume((HWND)HIWORD(lp));
        return FALSE;
    }
    return FALSE;
}
