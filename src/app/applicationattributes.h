#pragma once

// Attributes the application object reads when it is made: call before the
// QApplication exists, in the program and in whatever starts it like the
// program does.
void setapplicationattributes();
