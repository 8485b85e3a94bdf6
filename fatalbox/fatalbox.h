#pragma once
// The fatal path of the text screen: the red error box with the message, the
// entry in the error log "RODODI.OUT" and exit 90 (80 for a fatal error raised
// while the first one is being shown). The out-of-memory notice waits for a
// key first, except on the headless display.

// Makes fatalf and memfail take this path from now on. Programs that show the
// text screen call it first thing, before anything can fail.
void usefatalbox();
