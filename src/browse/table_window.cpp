#include "browse/table_window.h"

std::array<TableWindow, maxTableWindows> tableWindows;
int currentWindow = 0;
int lastWindow = 0;
WorkingCopy working;
