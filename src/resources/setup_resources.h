// The program's resources (setup.rc) on the simulated machine.
#ifndef WNSETUP_SETUP_RESOURCES_H
#define WNSETUP_SETUP_RESOURCES_H

// Makes the compiled setup.rc the program's resources, so that FindResourceA,
// LoadStringA, LoadIconA, LoadBitmapA and the dialog functions find them. The program's
// start-up calls it once before any resource is used. (A Windows build links the
// resources into the executable instead and needs no such call.)
void RegisterSetupResources();

#endif // WNSETUP_SETUP_RESOURCES_H
