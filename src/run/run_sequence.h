// The program's top level: from the command line to the exit status.
#pragma once

// Runs the whole sequence and returns the exit status of an orderly end;
// fatal failures and Ctrl-Break end the program from inside.
int RunZarnTop(int argc, char** argv);
