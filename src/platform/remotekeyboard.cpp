#include "platform/remotekeyboard.h"

// The keyboard lent by the desktop is an interface; this file gives its
// signals their home.
