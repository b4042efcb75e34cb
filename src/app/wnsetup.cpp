// wnsetup: the setup program's one application object. Everything else is in the app
// library; the start-up code (WinMain, and on the simulated machine sim_main's main)
// finds the object through AfxGetApp().
#include "app/setupapp.h"

CSetupApp theApp;
