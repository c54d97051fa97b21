#pragma once
// What vizode-batch does differently on Linux and on Windows, in one place: how an
// interrupt reaches the run, how the C library's heap is set, whether the messages go to
// a terminal, and where the fonts are found. Everything else in the tool is the same on
// both.

namespace vizode::batch {

// From now on an interrupt stops a run (runBatch) after the files in flight: their
// temporary files are gone, the files handled keep their outputs, an earlier table stays,
// one line says how far the run came, and the exit status is 128 + the signal.
// On Linux SIGINT and SIGTERM; on Windows Ctrl-C, Ctrl-Break and closing the console
// window, all three as SIGINT.
void installInterruptHandlers();

// The signal that asked the run to stop (SIGINT or SIGTERM); 0 while none has.
int interruptSignal();

// Sets the C library's heap to keep freed memory for the next file instead of giving it
// back to the system after every file (pictures, PDF buffers): each file would otherwise
// fault in its pages afresh. Call once, before the first file. Nothing on Windows, whose
// heap has no such settings.
void keepFreedMemory();

// Where the offscreen platform finds its fonts: nothing to choose on Linux (fontconfig
// finds them); on Windows the system's Fonts folder or the package's own. Call before
// the application object is made.
void chooseTheFontFolder();

// Whether the standard error stream is a terminal (the progress line is shown only there).
bool errorsGoToATerminal();

} // namespace vizode::batch
