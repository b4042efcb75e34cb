// distsource.h : where the files of the distribution are looked for. Each caller has its
// own order of places, and this is the one place that knows them:
//
//   distFixedSteps  the layer's own files, which lie beside the setup program on its
//                   diskette: the current folder, then the root of each drive a: to z:
//   distDiskettes   the items of the groups: the source folder, then the sibling folder
//                   named for the diskette (DISK02 beside DISK01: a set of diskettes
//                   copied to a hard disk), which the caller then takes as its source
//
//     CStringArray folders;
//     GetDistributionFolders(distDiskettes, strSource, nDiskette, folders);
//
// The folders are full folder paths without a trailing backslash ("a:", "C:\SETUP\DISK02").
#pragma once

#include "afx/afx.h"
#include "afx/afxcoll.h"

enum DistributionOrder { distFixedSteps, distDiskettes };

// The candidate folders of an order, first to last. A place that cannot be named in a
// path buffer of MAX_PATH (a current folder too long for it) is left out, so a path is
// never cut into another one. lpszSourceFolder and nDiskette are used by distDiskettes
// only; its sibling is there only when the source folder's name ends in a number
// (the last two characters taken as decimal, "DISK01"), as that folder's diskette.
void GetDistributionFolders(DistributionOrder order, LPCTSTR lpszSourceFolder, int nDiskette,
                            CStringArray& folders);
