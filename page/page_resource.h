// The property page's dialog and its controls, shared by the module's resource script
// and the page's code.
#pragma once

#define IDD_MOLVANE_PAGE 100
// The dialog's size in dialog units, as the resource script gives it.
#define MOLVANE_PAGE_WIDTH 250
#define MOLVANE_PAGE_HEIGHT 200

#define IDC_KIND 1001
#define IDC_DURATION 1002
#define IDC_FPS 1003
#define IDC_WIDTH 1004
#define IDC_HEIGHT 1005
#define IDC_DEPTH 1006
#define IDC_EASING 1007
#define IDC_SOFTNESS 1008
#define IDC_SMOOTH 1009
#define IDC_FROM_PICTURE 1010
#define IDC_TO_PICTURE 1011
#define IDC_FROM_NAME 1012
#define IDC_TO_NAME 1013
#define IDC_STATUS 1014
