#pragma once
// The headless display: the screen is only the cell buffer, keys come from
// standard input bytes (or from the queue below), and the lasting rows of the
// final screen are printed as plain UTF-8 text at exit. platform::start()
// chooses it when no terminal is attached; tests can choose it directly.
#include <string>

namespace platform {

// Starts the headless display whatever is attached (for unit tests): like
// start(), including the CP437 conversion of the arguments when argv is
// given. It reads no standard input (see headlessinput): once the queues are
// empty, readkey answers ESC.
void startheadless(int argc = 0, char** argv = nullptr);

// Queues key values that readkey() returns first, in order.
void queuekey(int key);

// Queues input bytes that readkey() decodes as if typed on standard input
// (UTF-8, ESC sequences such as "\x1b[A", CR/LF as Enter, 127 as Backspace).
void queuebytes(const std::string& bytes);

// Where keys are read once the queues are empty: fd 0 after start(), none
// after startheadless(); -1 means no input (readkey then answers ESC).
void headlessinput(int fd);

// Drops queued keys and bytes, and sets the bell count to 0.
void headlessreset();

// Number of bells since the start (or the last headlessreset).
int bells();

// The text of one screen row as UTF-8, trailing blanks removed.
std::string rowtext(int row);

// The lasting rows of the buffer as printed at exit: the rows from the first
// to the last row that holds a visible character, each as rowtext plus "\n",
// with the PC's blank 0xFF as a plain space.
std::string lastingtext();

// A drawing the layer above holds back (the console's window rows of a batch
// run no one sees): the headless display runs it before it shows the cells,
// prints their lasting rows, and in rowtext and lastingtext. Null for none.
void beforeshowing(void (*draw)());

// 1 when headless end-of-input has been reached (readkey then answers ESC).
int inputended();

}  // namespace platform
