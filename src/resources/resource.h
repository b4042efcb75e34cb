// Resource ids of the setup program: dialog templates (a wizard page's id is its
// template id), controls, icons, the bitmap and the string table. Read by setup.rc and
// by the program's code.
#ifndef WNSETUP_RESOURCE_H
#define WNSETUP_RESOURCE_H

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// ---- Dialog templates -------------------------------------------------------------------

// Wizard pages.
#define IDD_WELCOME 102
#define IDD_COPY 108
#define IDD_READINFO 114
#define IDD_COMPLETE 115
#define IDD_NOTCOMPLETE 116
#define IDD_CONDITIONS 1537
#define IDD_REMOVEWELCOME 1545
#define IDD_REMOVE 1546
#define IDD_REMOVED 1547
#define IDD_REGISTER 1549
#define IDD_UNREGISTER 1550
#define IDD_RESTART 1558

// The Back / Next / Cancel bar below the pages that have one.
#define IDD_BUTTONBAR 129

// Billboards shown while copying.
#define IDD_BILLBOARD_REGCARD 117
#define IDD_BILLBOARD_SEARCH 118
#define IDD_BILLBOARD_PICTURE 120

// Other dialogs.
#define IDD_INSERTDISK 113
#define IDD_CHANGEFOLDER 138
#define IDD_ERROR 1544

// ---- Controls ---------------------------------------------------------------------------

#define IDC_PAGEICON 1000
#define IDC_ITEMNAME 1008
#define IDC_ITEMPROGRESS 1009
#define IDC_GAUGE 1010
#define IDC_CONDITIONS 1029
#define IDC_RESTART 1035
#define IDC_DONTRESTART 1036

// Button bar (Cancel is IDCANCEL).
#define IDC_NEXT 1020
#define IDC_BACK 1027
#define IDC_BARHELP 9

// Expandable dialogs: the fold button and the fold marker.
#define IDC_MORE 119
#define IDC_FOLDMARKER 123

// Insert-diskette dialog (OK and Cancel are IDOK and IDCANCEL).
#define IDC_BROWSE 3
#define IDC_SKIPFILE 5
#define IDC_LOCATION 1001
#define IDC_PROMPT 1026
#define IDC_EXPLANATION 1033

// Error report dialog.
#define IDC_ERRORNAME 140
#define IDC_MESSAGE 141
#define IDC_ERRORICON 142
#define IDC_ERRORINFO 144
#define IDC_DESCRIPTION 152
#define IDC_ERRORHELP 998

// Folder chooser: our controls and those of the common file dialog's template.
#define IDC_PATH 1002
#define IDC_PATHTEXT 1034
#define IDC_CHX1 1040
#define IDC_STC1 1088
#define IDC_STC2 1089
#define IDC_LST1 1120
#define IDC_LST2 1121
#define IDC_CMB1 1136
#define IDC_CMB2 1137
#define IDC_EDT1 1152

// ---- Icons and bitmaps ------------------------------------------------------------------

#define IDI_SETUP 4
#define IDI_PRODUCT 103
#define IDI_DISKETTE 130
#define IDI_CONDITIONS 132
#define IDI_COPY 133
#define IDI_READINFO 134
#define IDI_RESTART 135
#define IDI_NOTDONE 137
#define IDI_REGCARD 138
#define IDI_REGISTER 142

#define IDB_BILLBOARD 148

// ---- Strings ----------------------------------------------------------------------------

#define IDS_TITLE 4
#define IDS_CONFIRMCANCEL 5
#define IDS_GROUPNAME 6
#define IDS_CANNOTCONTINUE 9
#define IDS_PROFILE_TITLE 10
#define IDS_PROFILE_TEXT 13
#define IDS_CONTINUEOPERATION 14
#define IDS_CANCELOPERATION 15
#define IDS_CANNOTINSTALL 17
// The application's file name. The string table has no string 21: the program loads it
// and gets an empty name.
#define IDS_APPFILENAME 21
#define IDS_PRODUCTNAME 22
#define IDS_SHUTDOWNFAILED 23
#define IDS_EMPTYPATH 27
#define IDS_INSERTDISK 28

// Titles and descriptions of the extended exceptions.
#define IDS_XERR_UNKNOWN 24576
#define IDS_XERR_UNKNOWN_TEXT 24577
#define IDS_XERR_MEMORY 24578
#define IDS_XERR_MEMORY_TEXT 24579
#define IDS_XERR_FILE 24580
#define IDS_XERR_FILE_TEXT 24581
#define IDS_XERR_ARCHIVE 24582
#define IDS_XERR_ARCHIVE_TEXT 24583
#define IDS_XERR_RESOURCE 24584
#define IDS_XERR_RESOURCE_TEXT 24585
#define IDS_XERR_USER 24586
#define IDS_XERR_USER_TEXT 24587
#define IDS_XERR_NOTSUPPORTED 24588
#define IDS_XERR_NOTSUPPORTED_TEXT 24589
#define IDS_XERR_FILENOTFOUND 24590
#define IDS_XERR_FILENOTFOUND_TEXT 24591
#define IDS_XERR_BADPATH 24592
#define IDS_XERR_BADPATH_TEXT 24593
#define IDS_XERR_TOOMANYOPEN 24594
#define IDS_XERR_TOOMANYOPEN_TEXT 24595
#define IDS_XERR_ACCESSDENIED 24596
#define IDS_XERR_ACCESSDENIED_TEXT 24597
#define IDS_XERR_INVALIDFILE 24598
#define IDS_XERR_REMOVECURRENTDIR 24599
#define IDS_XERR_DIRECTORYFULL 24600
#define IDS_XERR_DIRECTORYFULL_TEXT 24601
#define IDS_XERR_BADSEEK 24602
#define IDS_XERR_HARDIO 24603
#define IDS_XERR_HARDIO_TEXT 24604
#define IDS_XERR_SHARING 24605
#define IDS_XERR_SHARING_TEXT 24606
#define IDS_XERR_LOCKING 24607
#define IDS_XERR_LOCKING_TEXT 24608
#define IDS_XERR_DISKFULL 24609
#define IDS_XERR_DISKFULL_TEXT 24610
#define IDS_XERR_ENDOFFILE 24611
#define IDS_XERR_METHOD 27648
#define IDS_XERR_METHOD_TEXT 27649
#define IDS_XERR_NOTARCHIVE 27650
#define IDS_XERR_NOTARCHIVE_TEXT 27651
#define IDS_XERR_NOENTRY 27652
#define IDS_XERR_NOENTRY_TEXT 27653
#define IDS_XERR_BADTABLE 27654
#define IDS_XERR_BADTABLE_TEXT 27655
#define IDS_XERR_CRC 27656
#define IDS_XERR_CRC_TEXT 27657
#define IDS_XERR_ZLIB 27658
#define IDS_XERR_ZLIB_TEXT 27659
#define IDS_XERR_ZSTREAM 27660
#define IDS_XERR_ZDATA 27661
#define IDS_XERR_ZBUFFER 27662

// Application name, status report texts and install conditions.
#define IDS_APPNAME 57344
#define IDS_MIF_SUCCESS 57345
#define IDS_MIF_FAILED 57346
#define IDS_COND_NOTNT 57347
#define IDS_COND_NOVERSION 57348
#define IDS_COND_NOSCSI 57349

#endif // WNSETUP_RESOURCE_H
