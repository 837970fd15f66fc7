// Descriptors 0 to 2 open on something, before anything else is opened.
#pragma once

// Opens each of standard input, output and error that is closed on
// /dev/null, so no file the program opens later takes its number and
// receives what is meant for the terminal. Runs by itself before main in
// every program that links it; calling it again costs three fcntl calls.
void OpenStandardDescriptors();
