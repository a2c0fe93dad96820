// The settings store: the texts of the string table and the five settings.
#include "saver/scapp.h"

// Loads the key names and messages from the string table, then reads the five settings under those
// names into globals shared with the saver and its dialogs. GetIniEntries has to run before
// GetIniSettings, which takes both the file name and the keys from the loaded buffers.
char szIsPassword[22];
char szIniFile[13];
char szScreenSaver[22];
char szPassword[16];
char szSeq[16];
char szLoc[16];
char szMovieNo[16];
char szVolume[16];
char szDifferentPW[255];
char szChangePW[30];
char szBadOldPW[255];
char szHelpFile[13];
char szNoHelpMemory[255];

UINT seq;
UINT loc;
UINT volume;
UINT MovieNo;
INT password;

// LoadString cuts a text to the size given, zero included. Japanese texts take two bytes a
// character: the three of string 1012 need 7 of the 16 bytes in szSeq.
void GetIniEntries(void)
{
    LoadString(hMainInstance, 1000, szIsPassword, sizeof(szIsPassword));
    LoadString(hMainInstance, 1001, szIniFile, sizeof(szIniFile));
    LoadString(hMainInstance, 1002, szScreenSaver, sizeof(szScreenSaver));
    LoadString(hMainInstance, 1003, szPassword, sizeof(szPassword));
    LoadString(hMainInstance, 1012, szSeq, sizeof(szSeq));
    LoadString(hMainInstance, 1013, szLoc, sizeof(szLoc));
    LoadString(hMainInstance, 1015, szMovieNo, sizeof(szMovieNo));
    LoadString(hMainInstance, 1014, szVolume, sizeof(szVolume));
    LoadString(hMainInstance, 1004, szDifferentPW, sizeof(szDifferentPW));
    LoadString(hMainInstance, 1005, szChangePW, sizeof(szChangePW));
    LoadString(hMainInstance, 1006, szBadOldPW, sizeof(szBadOldPW));
    LoadString(hMainInstance, 1009, szHelpFile, sizeof(szHelpFile));
    LoadString(hMainInstance, 1008, szNoHelpMemory, sizeof(szNoHelpMemory));
}

void GetIniSettings(void)
{
    seq = GetPrivateProfileInt(szAppName, szSeq, 0, szIniFile);
    loc = GetPrivateProfileInt(szAppName, szLoc, 0, szIniFile);
    // A missing volume reads as 5, not 0; SetVolume limits larger values.
    volume = GetPrivateProfileInt(szAppName, szVolume, 5, szIniFile);
    MovieNo = GetPrivateProfileInt(szAppName, szMovieNo, 0, szIniFile);
    password = (INT)GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile);
}
