// uninstall.h : the removal of what an installation recorded: the installed files of each
// group and the destination folders they were put in.
//
// The installation record ("myapp.log") has one section per group, named by the group's
// key, with one entry for each file the copy engine installed:
//
//   [<group key>]
//   <file name> = <destination id> | <moved flag> | <replaced flag>
//
// The file's path is its destination's folder with the key as file name. Files of the
// system folder (destination -3) are shared: removing one only lowers its count under
// SharedDLLs, and the file stays. Every other recorded file is deleted.
//
// Nothing here reports a failure: a file or folder that cannot be removed stays, and the
// removal goes on.
#pragma once

#include "afx/afx.h"
#include "engine/pathname.h"

class CDestinationMap;
class CGroup;
class CGroupMap;

// RemoveFilesOfGroup for every group of *pGroups, in the map's order.
void RemoveGroupFiles(const CGroupMap* pGroups, const CPathName& recordFile,
                      const CDestinationMap* pDestinations);

// The entries of the group's section of the record, in file order: field 0 of each
// value is the 16-bit destination id (the two flags are not needed); RemoveInstalledFile
// for each. A missing section removes nothing.
void RemoveFilesOfGroup(const CGroup* pGroup, const CPathName& recordFile,
                        const CDestinationMap* pDestinations);

// Removes one recorded file after the waiting messages have been dispatched. Skipped: a
// file name that is not a plain file name (a record must never reach outside its
// destination's folder), a destination id that *pDestinations does not have, and a
// destination without a folder on a drive. A file of the system folder has its shared
// count lowered and stays; any other is deleted, read-only or not.
void RemoveInstalledFile(LPCTSTR lpszFileName, int nDestination,
                         const CDestinationMap* pDestinations);

// Removes the folder of every destination with an id of 0 or more and a path, the
// deepest first (so a destination's folder inside another's goes before it); the
// Windows, system and temporary folders are never touched. Only an empty folder goes: one
// that still holds files or folders stays.
void RemoveDestinationFolders(const CDestinationMap* pDestinations);
