#pragma once
// The one road to the record manager: rfcall passes the position block of
// rfcur, with the manager's operation codes, buffers and statuses.
#include <cstdint>

extern int16_t rfstatus;     // status of the last rfcall (0 success)
extern uint16_t rflength;    // data length the last rfcall returned

// Issues one operation on rfcur (a zeroed block when there is none) with the
// key length 255 and returns its status, also kept in rfstatus. The first
// call of the run checks that the engine is present and otherwise ends the
// program with "BTRIEVE must be running before this program can run!".
int16_t rfcall(int16_t op, void* data, void* key, int16_t keyno, uint16_t datalen);

// The engine rfcall reaches, with recmgr::call's arguments. Defaults to
// recmgr::call; a test may point it at a stand-in and set it back with
// rfengineset(nullptr).
using RfEngine = int (*)(int op, uint8_t* pos, void* data, uint16_t* datalen,
                         void* key, int keylen, int keynum);
// The presence test rfcall makes once per run (defaults to recmgr::present).
using RfPresent = int (*)();

// Replaces the engine (null restores recmgr::call).
void rfengineset(RfEngine engine);
// Replaces the presence test (null restores recmgr::present) and makes the
// next rfcall test presence again.
void rfpresentset(RfPresent present);
